#include "app/history_log.h"

#include <FL/fl_utf8.h>

#include <cstdio>
#include <ctime>

#include "engine/store/files.h"
#include "engine/text/display.h"

namespace rv {

std::string trimmed_history(const std::string& text) {
  const size_t lf = text.find('\n', text.size() / 2);
  return lf == std::string::npos ? std::string() : text.substr(lf + 1);
}

void append_history_line(const std::string& path, const std::string& stamp,
                         const std::string& message) {
  create_parent_folders(path);
  const int64_t size = file_size(path);
  if (size > history_limit) {
    // Only a log read whole is trimmed: an unreadable one is left as it is, so a
    // passing fault never costs the history.
    std::string text;
    if (read_file(path, text) && int64_t(text.size()) == size)
      write_file(path, trimmed_history(text));
  }
  FILE* f = fl_fopen(path.c_str(), "ab");
  if (!f) return;
  std::fprintf(f, "%s  %s\n", stamp.c_str(), message.c_str());
  std::fclose(f);
}

std::string history_stamp(int64_t t) {
  const std::tm tm = local_time(t);
  char buffer[32];
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm) == 0) return {};
  return buffer;
}

}  // namespace rv

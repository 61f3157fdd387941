#include "app/history_log.h"

#include <ctime>

#include "engine/store/files.h"
#include "engine/text/display.h"

namespace rv {

std::string trimmed_history(const std::string& text) {
  const size_t lf = text.find('\n', text.size() / 2);
  return lf == std::string::npos ? std::string() : text.substr(lf + 1);
}

bool append_history_line(const std::string& path, const std::string& stamp,
                         const std::string& message) {
  create_parent_folders(path);
  // The size of the log itself: a link at its name is never read through, and the
  // append below puts the program's own log in its place.
  const int64_t size = regular_file_size(path);
  if (size > history_limit) {
    // Only a log read whole is trimmed: an unreadable one is left as it is, so a
    // passing fault never costs the history. A trim that fails loses nothing either.
    std::string text;
    if (read_file(path, text) && int64_t(text.size()) == size)
      write_file(path, trimmed_history(text));
  }
  return append_file(path, stamp + "  " + message + "\n");
}

std::string history_stamp(int64_t t) {
  const std::tm tm = local_time(t);
  char buffer[32];
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm) == 0) return {};
  return buffer;
}

}  // namespace rv

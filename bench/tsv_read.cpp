// Reads a large settings.tsv or downloaded.tsv the way the window does at start
// (rv::read_file, then the reader) and prints the time and the peak memory the reading
// added on top of the process that made the file.
//
//   tsv_read_bench settings|downloaded tabs|lines|rows [MB]     default 50 MB
//
// tabs: one line of tabs; lines: empty lines only; rows: ordinary entries (inst lines
// of the settings, entries of the stored-file list).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/store/downloaded.h"
#include "engine/store/files.h"
#include "engine/store/settings.h"

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string file_text(const std::string& kind, const std::string& shape, size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  if (shape == "tabs") {
    text = kind == "settings" ? "base" : "k\t/p";
    text.append(bytes - text.size() - 1, '\t');
    text += '\n';
  } else if (shape == "lines") {
    text.assign(bytes, '\n');
  } else {
    for (long i = 0; text.size() < bytes; ++i) {
      const std::string n = std::to_string(i);
      if (kind == "settings")
        text += "inst\t" + n + "\terp-empresa-" + n + "\t17.0\trunning\t1\t5\t\t/home/ana/b/erp-empresa-" +
                n + "/erp-empresa-" + n + ".zip\t1780000000\t123456789\terp-empresa-" + n +
                ".zip\t2026-11-23T03:00:12+01:00\t123456789\t0\t0\n";
      else
        text += "erp-empresa-" + std::to_string(i % 50) + "\t/home/ana/Documents/Vantory backups/erp-empresa-" +
                std::to_string(i % 50) + "/" + n + ".zip\t" + std::to_string(1780000000 + i) + "\t123456789\n";
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  const std::string shape = argc > 2 ? argv[2] : "";
  const long mb = argc > 3 ? std::atol(argv[3]) : 50;
  if ((kind != "settings" && kind != "downloaded") ||
      (shape != "tabs" && shape != "lines" && shape != "rows") || mb <= 0) {
    std::fprintf(stderr, "usage: tsv_read_bench settings|downloaded tabs|lines|rows [MB]\n");
    return 2;
  }
  char folder[] = "/tmp/tsv_read_bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/" + kind + ".tsv";
  {
    const std::string text = file_text(kind, shape, static_cast<size_t>(mb) << 20);
    if (!rv::write_file(path, text)) return 1;
  }
  const long before = peak_kib();
  const auto start = std::chrono::steady_clock::now();
  std::string text;
  size_t items = 0;
  if (rv::read_file(path, text)) {
    if (kind == "settings") {
      rv::Settings settings;
      std::vector<rv::Row> rows;
      rv::parse_settings(text, settings, rows);
      items = rows.size();
    } else {
      items = rv::parse_downloaded(text).size();
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %s %ld MB: %zu entries, %.3f s, peak memory +%ld MiB (file %zu MiB)\n",
              kind.c_str(), shape.c_str(), mb, items, seconds, (peak_kib() - before) / 1024,
              text.size() >> 20);
  unlink(path.c_str());
  rmdir(folder);
  return 0;
}

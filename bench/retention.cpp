// Times rv::prune_downloaded on a large stored-file list against a direct transcription
// of the pairwise rule (every entry compared with every other), checks that both give
// the same list and the same removed paths, and prints both times, their ratio and the
// peak memory.
//
//   retention_bench [entries] [rows]      defaults: 100000 entries over 50 rows
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/store/downloaded.h"
#include "files/pairwise_prune.h"

namespace {

template <typename F>
double seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long entries = argc > 1 ? std::atol(argv[1]) : 100000;
  const long rows = argc > 2 ? std::atol(argv[2]) : 50;
  if (entries <= 0 || rows <= 0) {
    std::fprintf(stderr, "usage: retention_bench [entries] [rows]\n");
    return 2;
  }
  // Every row backed up hourly, round the rows, oldest first, as the window adds them;
  // the folder keys look like the window's ("server/database" or an instance name).
  std::vector<rv::Downloaded> list;
  list.reserve(static_cast<size_t>(entries));
  const int64_t start = 1780000000;
  for (long i = 0; i < entries; ++i) {
    const long row = i % rows;
    const int64_t t = start + (i / rows) * 3600;
    rv::Downloaded d;
    d.key = row % 3 == 0 ? "oficina-" + std::to_string(row) + "/erp_produccion"
                         : "erp-empresa-" + std::to_string(row);
    d.path = "/home/ana/Documents/Vantory backups/" + d.key + "/" + std::to_string(t) + ".dump";
    d.stored_at = t;
    d.size = 1000 + i;
    list.push_back(d);
  }
  const int64_t now = start + (entries / rows) * 3600;
  const int32_t days = 30;

  std::vector<rv::Downloaded> linear = list, pairwise = list;
  std::vector<std::string> linear_removed, pairwise_removed;
  const double linear_s = seconds([&] { linear_removed = rv::prune_downloaded(linear, now, days); });
  const double pairwise_s =
      seconds([&] { pairwise_removed = pairwise_prune(pairwise, now, days); });

  const bool equal = linear_removed == pairwise_removed && same_entries(linear, pairwise);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("entries %ld, rows %ld, kept %zu, removed %zu (days %d)\n", entries, rows,
              linear.size(), linear_removed.size(), days);
  std::printf("linear prune:   %.6f s\n", linear_s);
  std::printf("pairwise rule:  %.6f s\n", pairwise_s);
  std::printf("ratio:          %.1fx faster\n", linear_s > 0 ? pairwise_s / linear_s : 0.0);
  std::printf("results equal:  %s\n", equal ? "yes" : "NO");
  std::printf("peak memory:    %ld KiB\n", usage.ru_maxrss);
  return equal ? 0 : 1;
}

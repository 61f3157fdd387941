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

#include "engine/downloaded.h"

namespace {

std::vector<std::string> pairwise_prune(std::vector<rv::Downloaded>& list, int64_t now,
                                        int32_t days) {
  std::vector<std::string> removed;
  if (days <= 0) return removed;
  const int64_t window = static_cast<int64_t>(days) * 86400;
  std::vector<rv::Downloaded> kept;
  for (size_t i = 0; i < list.size(); ++i) {
    bool newest = true;
    for (size_t j = 0; j < list.size() && newest; ++j) {
      if (j == i || list[j].key != list[i].key) continue;
      if (list[j].stored_at > list[i].stored_at ||
          (list[j].stored_at == list[i].stored_at && j > i))
        newest = false;
    }
    if (newest || now - list[i].stored_at <= window) kept.push_back(list[i]);
    else removed.push_back(list[i].path);
  }
  list = kept;
  return removed;
}

bool same(const std::vector<rv::Downloaded>& a, const std::vector<rv::Downloaded>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].path != b[i].path || a[i].stored_at != b[i].stored_at ||
        a[i].size != b[i].size)
      return false;
  return true;
}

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

  const bool equal = linear_removed == pairwise_removed && same(linear, pairwise);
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

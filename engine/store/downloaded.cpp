#include "engine/store/downloaded.h"

#include <string_view>
#include <unordered_map>

#include "engine/store/tsv.h"
#include "engine/text/text.h"

namespace rv {

std::string downloaded_text(const std::vector<Downloaded>& list) {
  std::string out;
  for (const Downloaded& d : list) {
    out += one_line(d.key);
    out += '\t';
    out += one_line(d.path);
    out += '\t';
    out += std::to_string(d.stored_at);
    out += '\t';
    out += std::to_string(d.size);
    out += '\n';
  }
  return out;
}

std::vector<Downloaded> parse_downloaded(const std::string& text) {
  std::vector<Downloaded> list;
  for_each_tsv_line<4>(text, [&](const std::string_view* f, size_t count) {
    if (count < 4 || f[1].empty()) return;
    Downloaded d;
    d.key = f[0];
    d.path = f[1];
    d.stored_at = to_int(std::string(f[2]));
    d.size = to_int(std::string(f[3]));
    list.push_back(std::move(d));
  });
  return list;
}

void add_downloaded(std::vector<Downloaded>& list, const Downloaded& entry) {
  std::vector<Downloaded> kept;
  kept.reserve(list.size() + 1);
  for (Downloaded& d : list)
    if (d.path != entry.path) kept.push_back(std::move(d));
  kept.push_back(entry);
  list.swap(kept);
}

std::vector<Downloaded> prune_downloaded_entries(std::vector<Downloaded>& list, int64_t now,
                                                 int32_t days) {
  std::vector<Downloaded> removed;
  if (days <= 0) return removed;
  const uint64_t window = static_cast<uint64_t>(days) * 86400u;
  // The newest entry of a key is the one with the greatest time, the last in the list
  // among equal times: one pass that keeps the later index on ties finds it. This runs
  // on the main thread after every stored file, where a pairwise comparison of tens of
  // thousands of entries would freeze the window.
  std::unordered_map<std::string_view, size_t> newest;
  newest.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const auto [at, inserted] = newest.emplace(list[i].key, i);
    if (!inserted && list[i].stored_at >= list[at->second].stored_at) at->second = i;
  }
  std::vector<bool> keep(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const int64_t t = list[i].stored_at;
    // now - t computed without overflow; a time in the future is within the window.
    const bool recent = t >= now || static_cast<uint64_t>(now) - static_cast<uint64_t>(t) <= window;
    keep[i] = recent || newest.find(list[i].key)->second == i;
  }
  std::vector<Downloaded> kept;
  kept.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i]) {
      kept.push_back(std::move(list[i]));
    } else {
      removed.push_back(std::move(list[i]));
    }
  }
  list.swap(kept);
  return removed;
}

std::vector<std::string> prune_downloaded(std::vector<Downloaded>& list, int64_t now,
                                          int32_t days) {
  std::vector<std::string> paths;
  for (Downloaded& d : prune_downloaded_entries(list, now, days))
    paths.push_back(std::move(d.path));
  return paths;
}

}  // namespace rv

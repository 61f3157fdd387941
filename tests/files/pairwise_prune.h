// The retention rule transcribed literally (every entry against every other), as the
// reference the linear rv::prune_downloaded must agree with; shared by the tests and the
// retention bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/downloaded.h"

inline std::vector<std::string> pairwise_prune(std::vector<rv::Downloaded>& list, int64_t now,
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

// Field-by-field equality of two stored-file lists.
inline bool same_entries(const std::vector<rv::Downloaded>& a,
                         const std::vector<rv::Downloaded>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].path != b[i].path || a[i].stored_at != b[i].stored_at ||
        a[i].size != b[i].size)
      return false;
  return true;
}

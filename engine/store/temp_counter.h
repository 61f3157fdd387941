// Keeps the names of temporary files apart when several runs make them at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace rv {

// Process-wide counter; take a number with temp_counter().fetch_add(1).
inline std::atomic<int32_t>& temp_counter() {
  static std::atomic<int32_t> counter{0};
  return counter;
}

}  // namespace rv

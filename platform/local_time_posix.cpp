/*
 * Converts between seconds since 1970 and local calendar fields with the C library, holding no
 * state.
 */
#include "platform/local_time.h"

#include <time.h>

#include <limits>

namespace rv::platform {

bool local_tm(int64_t t, std::tm& out) {
  // A narrower time_t would change the value in the cast below.
  if (t < std::numeric_limits<time_t>::min() || t > std::numeric_limits<time_t>::max())
    return false;
  const time_t value = static_cast<time_t>(t);
  return localtime_r(&value, &out) != nullptr;
}

int64_t make_local(std::tm tm) {
  tm.tm_isdst = -1;
  const time_t value = mktime(&tm);
  return static_cast<int64_t>(value);
}

}  // namespace rv::platform

// Local time through the platform's time-zone rules (TZ, daylight saving).
#pragma once

#include <cstdint>
#include <ctime>

namespace rv::platform {

// The broken-down local time of t (seconds since 1970); false when it cannot be
// converted.
bool local_tm(int64_t t, std::tm& out);

// The time of a broken-down local time, daylight saving left to the rules
// (tm_isdst = -1); out-of-range fields are normalised. -1 on failure.
int64_t make_local(std::tm tm);

}  // namespace rv::platform

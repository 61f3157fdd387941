// Schedule arithmetic: the frequencies a user can choose and the next due time.
#pragma once

#include <cstdint>

namespace rv {

// Hours between scheduled runs, by position in the window's frequency list.
inline constexpr int32_t every_choices[8] = {1, 2, 3, 4, 6, 12, 24, 168};
// Days a stored file stays, by position in the window's retention list; 0 keeps all.
inline constexpr int32_t days_choices[7] = {1, 2, 3, 7, 14, 30, 0};

// The position of `every` in every_choices; 6 (every day) when it is not there.
int every_index(int32_t every);

// The first slot strictly after t: minute 0 of a local hour h with (h - hour) mod 24
// divisible by the step (every, within 1..24), and for every == 168 also on weekday
// wday (Monday = 0). Local hours are stepped through, so daylight-saving changes are
// honoured; a slot whose hour a spring-forward change skips runs at the first time
// that exists after it. t + 86400 when no slot lies within 192 hours.
int64_t next_run(int64_t t, int32_t every, int32_t hour, int32_t wday);

}  // namespace rv

#include "engine/store/schedule.h"

#include <ctime>

#include "platform/local_time.h"

namespace rv {

int every_index(int32_t every) {
  for (int i = 0; i < 8; ++i)
    if (every_choices[i] == every) return i;
  return 6;
}

int64_t next_run(int64_t t, int32_t every, int32_t hour, int32_t wday) {
  std::tm base{};
  if (!platform::local_tm(t, base)) return t + 86400;
  base.tm_min = 0;
  base.tm_sec = 0;
  const int64_t step = every <= 0 ? 1 : every > 24 ? 24 : every;
  // 193 local wall-clock hours from the start of t's hour: enough for a weekly slot
  // also across a daylight-saving change. The test looks at the local time of the
  // instant each candidate converts to, so hours skipped or repeated by a change are
  // judged by where they really land.
  for (int i = 0; i <= 192; ++i) {
    std::tm candidate = base;
    candidate.tm_hour += i;
    const int64_t r = platform::make_local(candidate);
    if (r <= t) continue;
    std::tm lt{};
    if (!platform::local_tm(r, lt)) continue;
    if (lt.tm_min != 0) continue;
    int64_t offset = (static_cast<int64_t>(lt.tm_hour) - hour) % 24;
    if (offset < 0) offset += 24;
    if (offset % step != 0) continue;
    if (every == 168 && (lt.tm_wday + 6) % 7 != wday) continue;
    return r;
  }
  return t + 86400;
}

}  // namespace rv

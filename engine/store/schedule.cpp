#include "engine/store/schedule.h"

#include <ctime>

#include "platform/local_time.h"

namespace rv {
namespace {

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Minutes since 1970-01-01 00:00 of a local wall-clock reading, counted as if the day
// had no zone and no daylight saving (proleptic Gregorian calendar).
int64_t wall_minutes(const std::tm& tm) {
  const int64_t month = tm.tm_mon;  // 0..11 in a converted time
  const int64_t y = tm.tm_year + 1900LL - (month < 2);
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month < 2 ? 10 : -2)) + 2) / 5 + tm.tm_mday - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return (days * 24 + tm.tm_hour) * 60 + tm.tm_min;
}

// The instant of the first local minute after `want` (a wall time that does not
// exist) that does exist: the end of the gap a spring-forward change leaves. `from`
// is a converted local time at or before `want`; -1 when none is found within a day.
int64_t first_existing_after(const std::tm& from, int64_t want) {
  const int64_t start = wall_minutes(from);
  for (int64_t minute = want - start + 1; minute <= want - start + 24 * 60; ++minute) {
    std::tm probe = from;
    probe.tm_min += static_cast<int>(minute);
    const int64_t r = platform::make_local(probe);
    std::tm lt{};
    if (platform::local_tm(r, lt) && wall_minutes(lt) == start + minute) return r;
  }
  return -1;
}

}  // namespace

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
    std::tm lt{};
    const bool converted = platform::local_tm(r, lt);
    // A slot at an hour a spring-forward change skips would otherwise be lost (the
    // conversion lands an hour off, which fails the hour test): it runs at the first
    // time that exists after it.
    const int64_t want = wall_minutes(base) + i * 60LL;
    if (!converted || wall_minutes(lt) != want) {
      const bool on_hour = floor_mod(floor_div(want, 60) - hour, 24) % step == 0;
      // Monday = 0; 1970-01-01 was a Thursday.
      const bool on_weekday = every != 168 || floor_mod(floor_div(want, 24 * 60) + 3, 7) == wday;
      if (on_hour && on_weekday) {
        const int64_t first = first_existing_after(base, want);
        if (first > t) return first;
        continue;
      }
    }
    if (r <= t || !converted) continue;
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

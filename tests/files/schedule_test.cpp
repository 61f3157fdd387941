// rv::next_run and rv::every_index, under fixed time zones.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/store/schedule.h"
#include "engine/text/text.h"
#include "platform/local_time.h"
#include "support/local_clock.h"
#include "support/scoped_env.h"

namespace {

// "day hh:mm" of a time in the zone in force.
std::string when(int64_t t) {
  std::tm tm{};
  if (!rv::platform::local_tm(t, tm)) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%d %02d:%02d", tm.tm_mday, tm.tm_hour, tm.tm_min);
  return text;
}

TEST(Schedule, EveryIndex) {
  EXPECT_EQ(rv::every_index(1), 0);
  EXPECT_EQ(rv::every_index(12), 5);
  EXPECT_EQ(rv::every_index(24), 6);
  EXPECT_EQ(rv::every_index(168), 7);
  for (int32_t other : {5, 0, 25, -1, 48}) EXPECT_EQ(rv::every_index(other), 6) << other;
}

TEST(Schedule, TableFromAnOrdinaryMonday) {
  ScopedEnv tz("TZ", std::string("Europe/Madrid"));
  const int64_t t = local_at(2026, 11, 23, 10, 30);  // Monday
  struct Case {
    int32_t every, hour, wday;
    const char* result;
  };
  const Case cases[] = {
      {24, 3, 0, "24 03:00"},  {24, 23, 0, "23 23:00"}, {12, 3, 0, "23 15:00"},
      {6, 3, 0, "23 15:00"},   {6, 11, 0, "23 11:00"},  {1, 3, 0, "23 11:00"},
      {2, 3, 0, "23 11:00"},   {2, 4, 0, "23 12:00"},   {3, 3, 0, "23 12:00"},
      {4, 3, 0, "23 11:00"},   {168, 3, 0, "30 03:00"}, {168, 3, 2, "25 03:00"},
      {168, 12, 0, "23 12:00"},
      // Out-of-range values: a step below 1 is 1, above 24 is 24 (weekday only at 168).
      {0, 3, 0, "23 11:00"},   {-5, 3, 0, "23 11:00"},  {48, 3, 5, "24 03:00"},
      {24, 27, 0, "24 03:00"}, {24, -21, 0, "24 03:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(when(rv::next_run(t, c.every, c.hour, c.wday)), c.result)
        << c.every << " " << c.hour << " " << c.wday;

  const int64_t hourly = rv::next_run(t, 1, 3, 0);
  EXPECT_EQ(when(rv::next_run(hourly, 1, 3, 0)), "23 12:00");  // on a slot: the next one
  const int64_t daily = rv::next_run(t, 24, 3, 0);
  const int64_t after = rv::next_run(daily, 24, 3, 0);
  EXPECT_GE(after - daily, 82800);
  EXPECT_LE(after - daily, 90000);
  EXPECT_EQ(rv::next_run(t, 168, 3, 7), t + 86400);  // no such weekday
  EXPECT_EQ(rv::next_run(t, 168, 3, -1), t + 86400);
}

// Consecutive daily slots across a change are 23 or 25 hours apart, and a weekly slot
// keeps its local hour.
TEST(Schedule, DaylightSavingDays) {
  struct Zone {
    const char* tz;
    int spring_month, spring_day, fall_month, fall_day;
  };
  const Zone zones[] = {{"Europe/Madrid", 3, 29, 10, 25}, {"America/New_York", 3, 8, 11, 1}};
  for (const Zone& z : zones) {
    ScopedEnv tz("TZ", std::string(z.tz));
    SCOPED_TRACE(z.tz);
    const struct {
      int month, day;
      int64_t gap;
    } changes[] = {{z.spring_month, z.spring_day, 23 * 3600}, {z.fall_month, z.fall_day, 25 * 3600}};
    for (const auto& change : changes) {
      const int64_t eve = local_at(2026, change.month, change.day - 2, 12, 0);
      const int64_t first = rv::next_run(eve, 24, 3, 0);
      const int64_t second = rv::next_run(first, 24, 3, 0);
      EXPECT_EQ(second - first, change.gap);
      EXPECT_EQ(when(second), std::to_string(change.day) + " 03:00");
      EXPECT_EQ(rv::next_run(second, 24, 3, 0) - second, 24 * 3600);

      // Hourly through the change: every slot at minute 0, one real hour after the last;
      // the hour a fall-back repeats is one candidate, so there the gap is two hours.
      int64_t slot = rv::next_run(eve, 1, 0, 0);
      int long_gaps = 0;
      for (int i = 0; i < 48; ++i) {
        const int64_t next = rv::next_run(slot, 1, 0, 0);
        ASSERT_TRUE(next - slot == 3600 || next - slot == 7200) << when(slot);
        if (next - slot == 7200) ++long_gaps;
        ASSERT_EQ(when(next).substr(when(next).size() - 2), "00");
        slot = next;
      }
      EXPECT_EQ(long_gaps, change.gap > 86400 ? 1 : 0);

      // Weekly, Sunday at 04:00, from the Sunday before the change.
      const int64_t week_before = local_at(2026, change.month, change.day - 7, 4, 0);
      const int64_t weekly = rv::next_run(week_before, 168, 4, 6);
      EXPECT_EQ(when(weekly), std::to_string(change.day) + " 04:00");
      EXPECT_EQ(weekly - week_before, 7 * 86400 + (change.gap - 86400));

      // Every 6 hours from anchor 1 lands on 01, 07, 13, 19 local also on the change day.
      int64_t six = local_at(2026, change.month, change.day - 1, 20, 0);
      std::string seen;
      for (int i = 0; i < 4; ++i) {
        six = rv::next_run(six, 6, 1, 0);
        seen += when(six) + ";";
      }
      const std::string d = std::to_string(change.day);
      EXPECT_EQ(seen, d + " 01:00;" + d + " 07:00;" + d + " 13:00;" + d + " 19:00;");
    }
  }
}

// A daily or weekly slot whose hour a spring-forward change skips runs at the first
// time that exists after it (03:00), so that day is not lost; the hours around it keep
// their places.
TEST(Schedule, AMissingDailyOrWeeklyHourRunsAtTheFirstTimeAfterIt) {
  const struct {
    const char* tz;
    int month, day;  // a Sunday whose 02:00 to 03:00 does not exist
  } zones[] = {{"Europe/Madrid", 3, 29}, {"America/New_York", 3, 8}};
  for (const auto& z : zones) {
    ScopedEnv tz("TZ", std::string(z.tz));
    SCOPED_TRACE(z.tz);
    const std::string d = std::to_string(z.day), next_day = std::to_string(z.day + 1),
                      eve = std::to_string(z.day - 1);
    const int64_t eve_noon = local_at(2026, z.month, z.day - 1, 12, 0);
    const int64_t night = local_at(2026, z.month, z.day, 1, 30);
    const int64_t jump = local_at(2026, z.month, z.day, 3, 0);  // the first instant after 01:59:59
    ASSERT_EQ(jump - local_at(2026, z.month, z.day, 1, 0), 3600);
    struct Case {
      int64_t t;
      int32_t every, hour, wday;
      std::string result;
    };
    const Case cases[] = {
        {eve_noon, 24, 2, 0, d + " 03:00"},       {night, 24, 2, 0, d + " 03:00"},
        {jump - 1, 24, 2, 0, d + " 03:00"},       {jump, 24, 2, 0, next_day + " 02:00"},
        {eve_noon, 48, 2, 0, d + " 03:00"},       {eve_noon, 168, 2, 6, d + " 03:00"},
        {night, 168, 2, 6, d + " 03:00"},         {jump, 168, 2, 6, when(local_at(2026, z.month, z.day + 7, 2, 0))},
        // The weekday still decides: Monday's 02:00 exists.
        {eve_noon, 168, 2, 0, next_day + " 02:00"},
        // The hours around it as before.
        {eve_noon, 24, 1, 0, d + " 01:00"},       {eve_noon, 24, 3, 0, d + " 03:00"},
        {night, 24, 1, 0, next_day + " 01:00"},   {eve_noon, 168, 3, 6, d + " 03:00"},
        {local_at(2026, z.month, z.day - 2, 12, 0), 24, 2, 0, eve + " 02:00"},
        // Shorter steps alike, also where the skipped 02:00 is a slot but not the anchor.
        {local_at(2026, z.month, z.day, 0, 30), 12, 2, 0, d + " 03:00"},
        {local_at(2026, z.month, z.day, 0, 30), 2, 0, 0, d + " 03:00"},
        {jump, 2, 0, 0, d + " 04:00"},
        {night, 1, 0, 0, d + " 03:00"},
    };
    for (const Case& c : cases)
      EXPECT_EQ(when(rv::next_run(c.t, c.every, c.hour, c.wday)), c.result)
          << when(c.t) << " every " << c.every << " hour " << c.hour << " wday " << c.wday;

    // Run at the first time after the missing hour, the next day's slot is 23 hours on.
    const int64_t first = rv::next_run(eve_noon, 24, 2, 0);
    EXPECT_EQ(first, jump);
    EXPECT_EQ(rv::next_run(first, 24, 2, 0) - first, 23 * 3600);
  }
}

// Sub-daily steps: the slot at the skipped 02:00 runs at 03:00, and every other slot
// of the day stays on the grid of the anchor hour.
TEST(Schedule, AMissingSubDailySlotRunsAtTheFirstTimeAfterIt) {
  const struct {
    const char* tz;
    int month, day;  // a Sunday whose 02:00 to 03:00 does not exist
  } zones[] = {{"Europe/Madrid", 3, 28}, {"America/New_York", 3, 14}};
  const struct {
    int32_t every;
    const char* slots;  // "+" marks the next day
  } steps[] = {
      {1, "00:00 01:00 03:00 04:00"},    {2, "00:00 03:00 04:00 06:00"},
      {3, "03:00 05:00 08:00 11:00"},    {4, "03:00 06:00 10:00 14:00"},
      {6, "03:00 08:00 14:00 20:00"},    {8, "03:00 10:00 18:00 +02:00"},
      {12, "03:00 14:00 +02:00 +14:00"},
  };
  for (const auto& z : zones) {
    ScopedEnv tz("TZ", std::string(z.tz));
    SCOPED_TRACE(z.tz);
    for (const auto& step : steps) {
      std::string want;
      for (const std::string& slot : rv::split(step.slots, ' '))
        want += (slot[0] == '+' ? std::to_string(z.day + 1) + " " + slot.substr(1)
                                : std::to_string(z.day) + " " + slot) +
                ";";
      // Anchored at 02:00, from 23:00 the evening before.
      int64_t t = local_at(2027, z.month, z.day - 1, 23, 0);
      std::string seen;
      for (int i = 0; i < 4; ++i) {
        t = rv::next_run(t, step.every, 2, 0);
        seen += when(t) + ";";
      }
      EXPECT_EQ(seen, want) << "every " << step.every;
    }
  }
}

}  // namespace

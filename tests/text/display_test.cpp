// Display texts in both builds: sizes, decimals, dates, weekdays, relative times
// (in a fixed local time zone with daylight saving) and row states.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/text/display.h"
#include "engine/text/texts.h"
#include "platform/local_time.h"
#include "support/build_language.h"
#include "support/local_clock.h"
#include "support/scoped_env.h"

namespace {

// Central European time with its daylight-saving rules, written out so that no zone
// database is needed, for the length of one test.
class LocalZone : public testing::Test {
 protected:
  // A POSIX zone rule: the offset's sign is inverted, so CET-1 is UTC+1. CEST runs from the last
  // Sunday of March at 02:00, the default hour, to the last Sunday of October at 03:00. The test
  // framework builds a new fixture for each test, so ScopedEnv sets TZ and calls tzset() before
  // the body and restores both afterwards.
  ScopedEnv zone_{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
};

// Ties the text table to spanish(), the helper by which the other tests choose their expected
// text. If the two disagreed, the failures further down would be about the language and not about
// the function under test.
TEST(Display, TextTablesMatchTheBuild) {
  ASSERT_TRUE(rv::texts().lang == "es" || rv::texts().lang == "en");
  EXPECT_EQ(rv::texts().decimal_separator, spanish() ? ',' : '.');
}

// The second argument is the number of decimals. The separator follows the build's language, the
// value is rounded (1234567.891 with one decimal ends in 9) and thousands are not grouped.
TEST(Display, DecimalText) {
  EXPECT_EQ(rv::decimal_text(0.5, 1), spanish() ? "0,5" : "0.5");
  EXPECT_EQ(rv::decimal_text(3, 0), "3");
  EXPECT_EQ(rv::decimal_text(-1.25, 2), spanish() ? "-1,25" : "-1.25");
  EXPECT_EQ(rv::decimal_text(1234567.891, 1), spanish() ? "1234567,9" : "1234567.9");
  // At most 63 characters however large the value.
  EXPECT_EQ(rv::decimal_text(1e300, 0).size(), 63u);
}

// Units step by 1024 and negative sizes read as 0 B. From KB up, a value below 10 gets one decimal
// and a larger one gets none.
TEST(Display, SizeText) {
  struct Case {
    int64_t bytes;
    const char* es;
    const char* en;
  };
  const int64_t tb = 1024LL * 1024 * 1024 * 1024;
  // Unit and decimals are both settled before rounding. 10230 bytes is 9.99 KB, below 10, so it
  // keeps a decimal and prints as 10.0; 1024 * 1024 - 100 bytes is 1023.9 KB, still under a MB, so
  // it prints as 1024 KB. TB is the last unit, so INT64_MAX, about 2^63 bytes, is 2^23 = 8388608
  // TB.
  const std::vector<Case> cases = {
      {-5, "0 B", "0 B"},
      {INT64_MIN, "0 B", "0 B"},
      {0, "0 B", "0 B"},
      {512, "512 B", "512 B"},
      {1023, "1023 B", "1023 B"},
      {1024, "1,0 KB", "1.0 KB"},
      {1536, "1,5 KB", "1.5 KB"},
      {10230, "10,0 KB", "10.0 KB"},  // decimals chosen before rounding
      {10240, "10 KB", "10 KB"},
      {1024 * 1024 - 100, "1024 KB", "1024 KB"},
      {1024 * 1024, "1,0 MB", "1.0 MB"},
      {5368709120LL, "5,0 GB", "5.0 GB"},
      {tb, "1,0 TB", "1.0 TB"},
      {2048 * tb, "2048 TB", "2048 TB"},
      {INT64_MAX, "8388608 TB", "8388608 TB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(rv::size_text(c.bytes), spanish() ? c.es : c.en);
  }
}

// date_text() moves characters by position and does no date arithmetic: the +01:00 offset is
// dropped, not applied. Text that is shorter than 16 bytes or lacks a dash at index 4 or 7 comes
// back unchanged.
TEST(Display, DateText) {
  struct Case {
    std::string in, out;
  };
  // The letters in the last case show which positions are used: 8-9, 5-6 and 0-3 make the date,
  // then 11-15 are copied whole as the time. Index 10 may hold a T, a space or anything else.
  const std::vector<Case> cases = {
      {"2026-11-23T03:10:05.123+01:00", "23/11/2026 03:10"},
      {"2026-11-23 03:10", "23/11/2026 03:10"},
      {"2026-11-23T03:1", "2026-11-23T03:1"},  // 15 bytes: too short
      {"2026-11-23", "2026-11-23"},
      {"2026/11/23 03:10:00", "2026/11/23 03:10:00"},
      {"", ""},
      // Only the two dashes are checked.
      {"abcd-ef-ghijklmnop", "gh/ef/abcd jklmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rv::date_text(c.in), c.out);
  }
}

// Index 0 is Monday, whereas tm_wday in std::tm counts from Sunday, so a tm_wday value can't be
// passed straight in. The second argument picks the short form.
TEST(Display, WeekdayNames) {
  const std::vector<std::string> long_es = {"lunes",   "martes", "miércoles", "jueves",
                                            "viernes", "sábado", "domingo"};
  const std::vector<std::string> short_es = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
  const std::vector<std::string> long_en = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
  const std::vector<std::string> short_en = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rv::weekday_name(i, false), spanish() ? long_es[i] : long_en[i]);
    EXPECT_EQ(rv::weekday_name(i, true), spanish() ? short_es[i] : short_en[i]);
  }
  // 6 is the last valid index. The values just outside either end give an empty string instead of
  // reading past the table.
  EXPECT_EQ(rv::weekday_name(6, true), spanish() ? "dom" : "Sun");
  EXPECT_EQ(rv::weekday_name(7, false), "");
  EXPECT_EQ(rv::weekday_name(-1, true), "");
}

// The hour and minute are padded to two digits but the day of the month is not: the 5th reads "5
// 23:59".
TEST_F(LocalZone, ClockAndDayTime) {
  const std::tm tm = rv::local_time(local_at(2026, 11, 24, 3, 0));
  EXPECT_EQ(tm.tm_mday, 24);
  EXPECT_EQ(rv::clock_text(tm), "03:00");
  EXPECT_EQ(rv::day_time_text(local_at(2026, 11, 24, 3, 0)), "24 03:00");
  EXPECT_EQ(rv::day_time_text(local_at(2026, 12, 5, 23, 59)), "5 23:59");
  // 1970-01-01 00:00 UTC is 01:00 in this zone.
  EXPECT_EQ(rv::day_time_text(0), "1 01:00");
}

// Checks local_at(), which the other tests in this zone use to build their inputs, against literal
// epoch seconds, so a mistake in it can't cancel itself out there.
TEST_F(LocalZone, MakeLocalNormalisesAndKeepsDaylightSaving) {
  // 25 July 2026 12:00 is summer time (UTC+2).
  EXPECT_EQ(local_at(2026, 7, 25, 12, 0), 1784973600);
  // November is winter time (UTC+1).
  EXPECT_EQ(local_at(2026, 11, 23, 10, 30), 1795426200);
  // Out-of-range fields roll over: 32 December is 1 January.
  EXPECT_EQ(local_at(2026, 12, 32, 3, 0), local_at(2027, 1, 1, 3, 0));
  // The reverse conversion: 10:00 UTC in July must come back as 12:00 with the daylight-saving
  // flag set. The ASSERT stops the test before the fields of an unfilled tm are read.
  std::tm tm{};
  ASSERT_TRUE(rv::platform::local_tm(1784973600, tm));
  EXPECT_EQ(tm.tm_hour, 12);
  EXPECT_EQ(tm.tm_isdst, 1);
}

// when_text() compares calendar days, not elapsed hours. With now at 10:30 on the 23rd, 23:59 on
// the 22nd is yesterday and 03:00 on the 24th is tomorrow. Zero and negative times mean never.
TEST_F(LocalZone, WhenText) {
  const int64_t now = local_at(2026, 11, 23, 10, 30);  // Monday
  struct Case {
    int64_t t;
    const char* es;
    const char* en;
  };
  // Two days away or more gives weekday, day/month and time, in the past and the future alike. 23
  // November 2025 has the same day and month as now but must not read as today, so the year counts
  // in the comparison even though it isn't printed.
  const std::vector<Case> cases = {
      {0, "nunca", "never"},
      {-1, "nunca", "never"},
      {now + 3600, "hoy 11:30", "today 11:30"},
      {now, "hoy 10:30", "today 10:30"},
      {local_at(2026, 11, 23, 0, 0), "hoy 00:00", "today 00:00"},
      {local_at(2026, 11, 24, 3, 0), "mañana 03:00", "tomorrow 03:00"},
      {local_at(2026, 11, 22, 23, 59), "ayer 23:59", "yesterday 23:59"},
      {local_at(2026, 11, 28, 9, 5), "sáb 28/11 09:05", "Sat 28/11 09:05"},
      {local_at(2026, 11, 25, 3, 0), "mié 25/11 03:00", "Wed 25/11 03:00"},
      {local_at(2026, 11, 21, 8, 0), "sáb 21/11 08:00", "Sat 21/11 08:00"},
      {local_at(2025, 11, 23, 10, 30), "dom 23/11 10:30", "Sun 23/11 10:30"},
      {local_at(2026, 7, 5, 18, 45), "dom 05/07 18:45", "Sun 05/07 18:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(rv::when_text(c.t, now), spanish() ? c.es : c.en);
  }
}

// Yesterday and tomorrow are used within one calendar year. Across the boundary the neighbouring
// day gets the full date, in both directions, while a later hour on 31 December itself still reads
// as today.
TEST_F(LocalZone, WhenTextNeverCrossesNewYear) {
  const int64_t new_year_eve = local_at(2026, 12, 31, 22, 0);  // Thursday
  EXPECT_EQ(rv::when_text(local_at(2027, 1, 1, 3, 0), new_year_eve),
            spanish() ? "vie 01/01 03:00" : "Fri 01/01 03:00");
  EXPECT_EQ(rv::when_text(local_at(2026, 12, 31, 23, 0), new_year_eve),
            spanish() ? "hoy 23:00" : "today 23:00");
  EXPECT_EQ(rv::when_text(new_year_eve, local_at(2027, 1, 1, 1, 0)),
            spanish() ? "jue 31/12 22:00" : "Thu 31/12 22:00");
}

TEST_F(LocalZone, WhenTextUsesLocalTimeAndDaylightSaving) {
  // 23:30 UTC on Monday is already Tuesday 00:30 here.
  const int64_t now = local_at(2026, 11, 23, 10, 30);
  // In UTC both times fall on the 23rd, so a comparison of UTC days would answer today.
  EXPECT_EQ(rv::when_text(1795476600, now), spanish() ? "mañana 00:30" : "tomorrow 00:30");
  // Summer time starts on 29 March 2026 at 02:00: an hour after 01:30 reads 03:30.
  const int64_t before = local_at(2026, 3, 29, 1, 30);
  EXPECT_EQ(rv::when_text(before + 3600, before), spanish() ? "hoy 03:30" : "today 03:30");
}

// state_text() goes by the row's state first. The stored time counts for the saved, idle and
// present rows here, while a failed row shows its failure even with stored_at set.
TEST_F(LocalZone, StateText) {
  const int64_t now = local_at(2026, 11, 23, 10, 30);
  struct Case {
    int32_t state;
    int64_t total, done, stored_at;
    const char* es;
    const char* en;
  };
  // A download with a positive total shows a percentage: 93 of 200 is 46.5 and prints as 46. With
  // a total of zero or less it shows the bytes done as a size. The INT64_MAX case needs floating
  // point, since multiplying by 100 would overflow 64 bits; the double nearest to INT64_MAX is
  // 2^63, hence the final 800.
  const std::vector<Case> cases = {
      {rv::queued, 0, 0, 0, "En cola", "Queued"},
      {rv::creating, 0, 0, 0, "respaldando en el panel", "backing up on the panel"},
      {rv::searching, 0, 0, 0, "buscando", "looking"},
      {rv::downloading, 200, 93, 0, "46 %", "46 %"},
      {rv::downloading, 100, 250, 0, "250 %", "250 %"},  // not limited to 100
      {rv::downloading, 100, 0, 0, "0 %", "0 %"},
      {rv::downloading, 0, 2048, 0, "2,0 KB", "2.0 KB"},
      {rv::downloading, -1, 5, 0, "5 B", "5 B"},
      {rv::downloading, 1, INT64_MAX, 0, "922337203685477580800 %", "922337203685477580800 %"},
      {rv::failed, 0, 0, now, "No se ha podido bajar", "Could not be downloaded"},
      {rv::saved, 0, 0, 0, "sin bajar", "not downloaded"},
      {rv::idle, 0, 0, 0, "sin bajar", "not downloaded"},
      {rv::present, 0, 0, now - 3600, "hoy 09:30", "today 09:30"},
      {rv::saved, 0, 0, local_at(2026, 11, 22, 3, 0), "ayer 03:00", "yesterday 03:00"},
      {rv::idle, 0, 0, local_at(2026, 11, 20, 3, 0), "vie 20/11 03:00", "Fri 20/11 03:00"},
  };
  for (const Case& c : cases) {
    // Several cases share a state, so the trace adds the bytes done to tell them apart.
    SCOPED_TRACE(testing::Message() << "state " << c.state << " done " << c.done);
    rv::Row row;
    row.state = c.state;
    row.download_total = c.total;
    row.download_done = c.done;
    row.stored_at = c.stored_at;
    EXPECT_EQ(rv::state_text(row, now), spanish() ? c.es : c.en);
  }
}

}  // namespace

// The engine self-test as the real executable runs it: each build against its own
// texts, in time zones without a clock change in the week of the fixtures; and a build
// with one expectation broken, which must report exactly that check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/build_language.h"
#include "support/temp_folder.h"
#include "ui/child.h"

namespace {

const std::string own = rv::texts().lang;

// The build's own language, so that the start is not handed to the sibling build.
std::vector<std::string> selftest_env(const std::string& home, const std::string& zone) {
  std::vector<std::string> env = uitest::child_env(home, "");
  uitest::set_var(env, "LC_MESSAGES", spanish() ? "es_ES.UTF-8" : "en_US.UTF-8");
  uitest::set_var(env, "TZ", zone);
  uitest::set_var(env, "QEL_VXQBK_SELFTEST", "1");
  return env;
}

TEST(EngineSelftest, EveryCheckPassesInZonesWithoutAClockChangeThatWeek) {
  // Zones east and west of Greenwich, one in summer time, one with a half-hour offset.
  for (const char* zone : {"Europe/Madrid", "Asia/Tokyo", "America/New_York",
                           "Pacific/Auckland", "Asia/Kolkata", "UTC"}) {
    SCOPED_TRACE(zone);
    TempFolder home("selftest");
    const uitest::Outcome o =
        uitest::run(uitest::executable(own), selftest_env(home.path(), zone));
    EXPECT_EQ(o.out, "selftest ok\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    // It reads and writes no file: the data folder stays as it was.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
  }
}

TEST(EngineSelftest, ABrokenExpectationPrintsItsSpanishLabelOnceAndEndsWith1) {
  TempFolder home("selftest");
  const uitest::Outcome o =
      uitest::run(TIDEWELL_SELFTEST_BROKEN_EXE, selftest_env(home.path(), "Asia/Tokyo"));
  EXPECT_EQ(o.out, "FAIL tamaños\n");
  EXPECT_EQ(o.status, 1);
}

}  // namespace

// A child with a time limit: killed once it runs past it, whether it still writes to a
// captured stream, has closed its streams, or writes nowhere; what it wrote before is
// kept. One within its limit ends as usual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/processes.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ChildTimeLimit, APastItsLimitIsKilledAndOneWithinItEndsAsUsual) {
  struct Case {
    std::string what;
    std::vector<std::string> argv;
    rv::platform::Output out;
    bool timed_out;
    std::string out_text;
  };
  const Case cases[] = {
      {"writes nowhere", {"sleep", "30"}, rv::platform::Output::discard, true, ""},
      {"keeps its output open", {"sh", "-c", "echo begun; exec sleep 30"},
       rv::platform::Output::capture, true, "begun\n"},
      {"closed its output", {"sh", "-c", "exec >&-; exec sleep 30"},
       rv::platform::Output::capture, true, ""},
      {"ends in time", {"sh", "-c", "echo done"}, rv::platform::Output::capture, false, "done\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rv::platform::Child child;
    child.argv = c.argv;
    child.out = c.out;
    child.time_limit = 0.5;
    const auto start = Clock::now();
    const rv::platform::ChildResult r = rv::platform::run_child(child);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.timed_out, c.timed_out);
    EXPECT_EQ(r.exit_code, c.timed_out ? 128 + 9 : 0);
    EXPECT_EQ(r.out, c.out_text);
    EXPECT_LT(took, 10.0);
    if (c.timed_out) {
      EXPECT_GE(took, 0.45);
    }
    EXPECT_TRUE(children_of(getpid()).empty());
  }
}

}  // namespace

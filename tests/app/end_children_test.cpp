// Ending the children of run_child for a program about to exit: every child running on
// any thread ends (SIGTERM, SIGKILL for one that ignores it), is reaped before the call
// returns, and nothing is started afterwards. The call is once for a process, so the
// whole story is one test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/processes.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(EndChildren, EveryRunningChildEndsIsReapedAndNoneStartsAfter) {
  TempFolder scratch("end-children");
  const std::string deaf_ready = scratch.path() + "/deaf-ready";
  struct Case {
    std::vector<std::string> argv;
    rv::platform::Output out;
    std::string input;
    int code;  // its exit code once ended
  };
  const std::vector<Case> cases = {
      {{"sleep", "60"}, rv::platform::Output::discard, "", 128 + 15},
      {{"sh", "-c", "echo started; exec sleep 60"}, rv::platform::Output::capture, "", 128 + 15},
      // Given more input than a pipe holds, never read: run_child waits to feed it.
      {{"sleep", "61"}, rv::platform::Output::capture, std::string(1 << 20, 'x'), 128 + 15},
      // Deaf to SIGTERM: killed once the grace has passed. It says when its handler is in
      // place by making a file, since its output is read only at its end.
      {{"python3", "-c",
        "import signal,sys,time\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
        "open(sys.argv[1], 'w').close()\ntime.sleep(60)",
        deaf_ready},
       rv::platform::Output::capture, "", 128 + 9},
  };
  std::vector<rv::platform::ChildResult> results(cases.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] {
      rv::platform::Child child;
      child.argv = cases[i].argv;
      child.out = cases[i].out;
      child.input = cases[i].input;
      results[i] = rv::platform::run_child(child);
    });
  }
  // All started, and python's handler in place; a loaded machine may take seconds.
  const auto until = Clock::now() + std::chrono::seconds(30);
  while ((children_of(getpid()).size() < cases.size() || !std::filesystem::exists(deaf_ready)) &&
         Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(children_of(getpid()).size(), cases.size());
  ASSERT_TRUE(std::filesystem::exists(deaf_ready));

  const auto start = Clock::now();
  rv::platform::end_children(0.5);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LT(took, 2.5);  // the grace, the second's wait for the reaping, a loaded machine's delay
  EXPECT_GE(took, 0.5);  // the deaf one held it for the grace
  EXPECT_TRUE(children_of(getpid()).empty());  // gone, none left as a zombie
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].argv[0]);
    EXPECT_TRUE(results[i].started);
    EXPECT_EQ(results[i].exit_code, cases[i].code);
  }

  // Afterwards a worker that goes on gets nothing started.
  rv::platform::Child late;
  late.argv = {"true"};
  const rv::platform::ChildResult after = rv::platform::run_child(late);
  EXPECT_FALSE(after.started);
  EXPECT_EQ(after.exit_code, -1);
  EXPECT_TRUE(children_of(getpid()).empty());
}

}  // namespace

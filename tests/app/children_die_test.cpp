// The children of run_child die with the program however it ends, killed included,
// while a child that the program starts for the desktop (run by start_child alone)
// stays: the program is killed from outside, so each case runs in a forked copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/spawn_posix.h"
#include "support/file_text.h"
#include "support/processes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Still there and not a zombie.
bool running(long pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") != 0;
}

// The first running child of `parent` named `name` within 10 s; 0 when none came.
long child_named(long parent, const std::string& name) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    for (const ChildProcess& p : children_of(parent))
      if (p.name == name && p.state != "Z") return p.pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

bool gone_within(long pid, double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (running(pid) && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !running(pid);
}

// Forks a copy of the test that runs `start` (which starts a "sleep"), kills the copy
// with `how` once the sleep runs, and returns the sleep's id; 0 when it never ran.
long sleep_of_killed_program(int how, void (*start)()) {
  const pid_t program = fork();
  if (program < 0) return 0;
  if (program == 0) {
    start();
    pause();
    _exit(0);
  }
  const long sleeper = child_named(program, "sleep");
  kill(program, how);
  int status = 0;
  waitpid(program, &status, 0);
  return sleeper;
}

TEST(ChildrenDie, ARunsChildStartedOnAWorkerThreadEndsWhenTheProgramIsKilled) {
  for (int how : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(how);
    const long sleeper = sleep_of_killed_program(how, [] {
      // As the window runs a download: on a worker thread, the main thread elsewhere.
      std::thread([] {
        rv::platform::Child child;
        child.argv = {"sleep", "61"};
        rv::platform::run_child(child);
      }).detach();
    });
    ASSERT_NE(sleeper, 0);
    EXPECT_TRUE(gone_within(sleeper, 3));
    if (running(sleeper)) kill(static_cast<pid_t>(sleeper), SIGKILL);
  }
}

TEST(ChildrenDie, AChildStartedForTheDesktopOutlivesTheProgram) {
  const long sleeper = sleep_of_killed_program(SIGKILL, [] {
    rv::platform::ChildSpec spec;
    spec.argv = {"sleep", "62"};
    rv::platform::start_child(spec);
  });
  ASSERT_NE(sleeper, 0);
  EXPECT_FALSE(gone_within(sleeper, 1));
  kill(static_cast<pid_t>(sleeper), SIGKILL);
}

}  // namespace

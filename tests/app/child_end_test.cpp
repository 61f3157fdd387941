// A call of run_child ends when its child ends, while what the child started still holds
// its streams (as ssh's ProxyCommand holds ssh's standard error), with all that the
// child wrote; and a child killed (its time limit, its output limit, the quit) takes
// what it started along, but not what set itself apart in a session of its own. Every
// child here carries an environment entry of the test's own, and so does whatever it
// starts, so that /proc finds each wherever it went.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/file_text.h"
#include "support/processes.h"

namespace {

using Clock = std::chrono::steady_clock;
using rv::platform::Output;

// Taken before any copy of the test is forked, so a copy's children carry it too.
const std::string kMark = "TIDEWELL_CHILD_END_TEST=" + std::to_string(getpid()) + "-" +
                          std::to_string(Clock::now().time_since_epoch().count());

rv::platform::Child marked(const std::string& script) {
  rv::platform::Child child;
  child.argv = {"sh", "-c", script};
  child.inherit_env = false;
  child.env = rv::platform::environment();
  child.env.push_back(kMark);
  return child;
}

std::vector<long> marked_running() { return processes_with_env(kMark); }

size_t marked_named(const std::string& name) {
  size_t count = 0;
  for (long pid : marked_running())
    if (read_text("/proc/" + std::to_string(pid) + "/comm") == name + "\n") ++count;
  return count;
}

// Whether `done` came true within the time, asked every few milliseconds.
bool within(double seconds, const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Ends what a case left, so it never reaches the next.
void end_marked() {
  for (long pid : marked_running()) kill(static_cast<pid_t>(pid), SIGKILL);
  within(10, [] { return marked_running().empty(); });
}

// The marked processes left once what was ended has gone (10 s at most on a loaded
// machine); they are ended then.
size_t marked_left_settling(size_t expected) {
  within(10, [&] { return marked_running().size() <= expected; });
  const size_t left = marked_running().size();
  end_marked();
  return left;
}

// The exit status of a forked copy of the test; -1 when it did not exit by itself within
// 30 s (it is then killed).
int copy_status(pid_t copy) {
  if (copy < 0) return -1;
  int status = 0;
  pid_t got = 0;
  within(30, [&] { return (got = waitpid(copy, &status, WNOHANG)) != 0; });
  if (got == 0) {
    kill(copy, SIGKILL);
    waitpid(copy, &status, 0);
    return -1;
  }
  return got == copy && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ChildEnd, TheCallEndsWithTheChildWhileWhatItStartedHoldsItsStreams) {
  struct Case {
    std::string what, script;
    Output out, err;
    std::string input;
    double time_limit;  // 0: none
    int code;
    std::optional<std::string> out_text;  // nullopt: not looked at
    std::string err_text;
  };
  const Case cases[] = {
      {"its output held", "sleep 30 & echo hi", Output::capture, Output::discard, "", 3, 0, "hi\n",
       ""},
      {"its standard error held, no time limit", "sleep 4 & echo no >&2; exit 3", Output::discard,
       Output::capture, "", 0, 3, "", "no\n"},
      {"both streams as one", "sleep 30 & echo out; echo err >&2", Output::capture,
       Output::with_stdout, "", 3, 0, "out\nerr\n", ""},
      // A write blocks while the pipe is full: it all comes through, up to the last part.
      {"more than a pipe holds, up to its end", "sleep 30 & head -c 1048576 /dev/zero | tr '\\0' z",
       Output::capture, Output::discard, "", 3, 0, std::string(1 << 20, 'z'), ""},
      // This program is stopped from before the child's last words to after its end, so
      // they are all still in the pipe when the call sees that end.
      {"its last words while nothing read",
       "state() { grep -q \"^State:[[:space:]]*$2\" /proc/$1/status; }; sleep 30 & "
       "(until state $$ Z; do sleep 0.01; done; kill -CONT $PPID) & "
       "kill -STOP $PPID; until state $PPID '[tT]'; do sleep 0.01; done; echo last words",
       Output::capture, Output::discard, "", 3, 0, "last words\n", ""},
      {"its input fed", "sleep 30 & exec cat", Output::capture, Output::discard, "typed\n", 3, 0,
       "typed\n", ""},
      {"what it started writes on", "(while :; do echo more; done) & echo hi >&2", Output::capture,
       Output::capture, "", 3, 0, std::nullopt, "hi\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rv::platform::Child child = marked(c.script);
    child.out = c.out;
    child.err = c.err;
    child.input = c.input;
    child.time_limit = c.time_limit;
    const auto start = Clock::now();
    const rv::platform::ChildResult r = rv::platform::run_child(child);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(took, 1.5);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(r.over_limit);
    EXPECT_EQ(r.exit_code, c.code);
    if (c.out_text) {
      EXPECT_EQ(r.out, *c.out_text);
    }
    EXPECT_EQ(r.err, c.err_text);
    EXPECT_TRUE(children_of(getpid()).empty());  // reaped
    end_marked();
  }
}

// pidfd_open refused as a kernel before 5.3 or a seccomp filter refuses it. The filter
// stays through exec; it looks at the call's number alone, which is this system call's
// on every architecture.
void refuse_pidfd_open() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0 ||
      syscall(SYS_pidfd_open, getpid(), 0) != -1 || errno != ENOSYS)
    _exit(90);
}

TEST(ChildEnd, TheSameWhereTheSystemGivesNoDescriptorForAProcesssEnd) {
  std::fflush(nullptr);
  const pid_t copy = fork();
  if (copy == 0) {
    refuse_pidfd_open();
    execl("/proc/self/exe", "child_end",
          "--gtest_filter=ChildEnd.TheCallEndsWithTheChildWhileWhatItStartedHoldsItsStreams",
          static_cast<char*>(nullptr));
    _exit(91);
  }
  EXPECT_EQ(copy_status(copy), 0);
}

// In a copy of the test, since end_children is once for a process: the child runs on a
// worker thread, as the window runs it, and the quit comes once both its sleeps are in
// place. The copy's status is the child's exit code; 1 when the sleeps never came.
int code_at_quit(const rv::platform::Child& child) {
  std::fflush(nullptr);
  const pid_t copy = fork();
  if (copy == 0) {
    rv::platform::ChildResult r;
    std::thread worker([&] { r = rv::platform::run_child(child); });
    const bool ready = within(10, [] { return marked_named("sleep") == 2; });
    rv::platform::end_children(1.0);
    worker.join();
    _exit(ready && r.started ? r.exit_code : 1);
  }
  return copy_status(copy);
}

TEST(ChildEnd, AChildKilledTakesWhatItStartedAlong) {
  enum class How { time_limit, output_limit, quit };
  struct Case {
    std::string what;
    // Says "started" once what it starts is under way.
    std::string script;
    How how;
    size_t stays;  // what set itself apart
    int code;
  };
  const std::string apart = "setsid sh -c 'echo started; exec sleep 30' & exec sleep 30";
  const Case cases[] = {
      {"its time limit", "sleep 30 & echo started; exec sleep 30", How::time_limit, 0, 128 + 9},
      {"its output limit", "sleep 30 & echo started; exec yes", How::output_limit, 0, 128 + 9},
      {"the quit", "sleep 30 & echo started; exec sleep 30", How::quit, 0, 128 + 15},
      {"the quit, what it started deaf to SIGTERM",
       "(trap '' TERM; exec sleep 30) & echo started; exec sleep 30", How::quit, 0, 128 + 15},
      {"its time limit, one in a session of its own", apart, How::time_limit, 1, 128 + 9},
      {"the quit, one in a session of its own", apart, How::quit, 1, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rv::platform::Child child = marked(c.script);
    child.out = Output::capture;
    if (c.how == How::quit) {
      EXPECT_EQ(code_at_quit(child), c.code);
    } else {
      if (c.how == How::time_limit) child.time_limit = 1.5;
      if (c.how == How::output_limit) child.capture_limit = 4096;
      const rv::platform::ChildResult r = rv::platform::run_child(child);
      EXPECT_EQ(r.timed_out, c.how == How::time_limit);
      EXPECT_EQ(r.over_limit, c.how == How::output_limit);
      EXPECT_EQ(r.exit_code, c.code);
      EXPECT_EQ(r.out.compare(0, 8, "started\n"), 0) << r.out.substr(0, 100);
    }
    EXPECT_EQ(marked_left_settling(c.stays), c.stays);
  }
}

// The quit while calls start, run, are killed at their limits and are reaped on many
// threads, so that it meets each of them at any point: every call returns and no group
// is left.
TEST(ChildEnd, TheQuitAmidCallsOnManyThreadsLeavesNoGroupBehind) {
  std::fflush(nullptr);
  const pid_t copy = fork();
  if (copy == 0) {
    std::atomic<int> calls{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
      workers.emplace_back([&calls, i] {
        for (;;) {
          rv::platform::Child child = marked("sleep 30 & exec sleep 30");
          child.time_limit = 0.02 + 0.01 * i;
          if (!rv::platform::run_child(child).started) return;
          ++calls;
        }
      });
    }
    const bool busy = within(20, [&] { return calls >= 40; });
    rv::platform::end_children(0.5);
    for (std::thread& t : workers) t.join();
    _exit(busy && children_of(getpid()).empty() ? 0 : 1);
  }
  EXPECT_EQ(copy_status(copy), 0);
  EXPECT_EQ(marked_left_settling(0), 0u);
}

}  // namespace

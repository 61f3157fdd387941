#include "platform/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

#include "platform/child_exchange_posix.h"
#include "platform/posix_io.h"
#include "platform/spawn_posix.h"

extern char** environ;

namespace rv::platform {
namespace {

using posix_io::Fd;

// A write to a pipe whose reader has gone must come back as EPIPE, not end the program.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (!open_pipe(fds)) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

Fd new_output_file(const std::string& path) {
  ::unlink(path.c_str());
  return posix_io::create_new_file(path, 0600);
}

// The children of run_child, each the leader of a process group of its own (see
// become_child). A leader's id, and so its group's, cannot pass to another process until
// the leader is reaped, so a group is signalled only while its leader is in `groups`,
// under the lock, and the leader leaves it just before it is reaped.
struct Children {
  std::mutex lock;
  std::condition_variable changed;
  std::set<long> groups;   // leaders not yet reaped
  std::set<long> running;  // of those, the ones whose end has not been seen
  int unreaped = 0;
  bool closing = false;  // end_children was called: nothing more is started
  bool swept = false;    // end_children has killed what was left of every group
};

// Never destroyed: exit runs with worker threads still waiting on their children.
Children& children() {
  static Children* c = new Children;
  return *c;
}

long start_registered(const ChildSpec& spec) {
  Children& c = children();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.closing) return -1;
  const long pid = start_child(spec);
  if (pid > 0) {
    c.groups.insert(pid);
    c.running.insert(pid);
    ++c.unreaped;
  }
  return pid;
}

// The child and whatever it started that is still in its group; only by the thread that
// reaps it, before the reaping.
void kill_group(long pid) { ::kill(-static_cast<pid_t>(pid), SIGKILL); }

// Waits for the child's end without reaping it; false when the deadline came first.
bool ended_by(long pid, const std::optional<Clock::time_point>& deadline) {
  for (;;) {
    siginfo_t info{};
    const int options = WEXITED | WNOWAIT | (deadline ? WNOHANG : 0);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, options) < 0) {
      if (errno == EINTR) continue;
      return true;  // nothing to wait for: reaping tells the rest
    }
    if (!deadline || info.si_pid != 0) return true;
    if (Clock::now() >= *deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int reap_registered(long pid) {
  Children& c = children();
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::unique_lock<std::mutex> hold(c.lock);
    c.running.erase(pid);
    c.changed.notify_all();
    // At the quit an ended leader stays unreaped until end_children has ended the rest
    // of its group.
    c.changed.wait(hold, [&] { return !c.closing || c.swept; });
    c.groups.erase(pid);
  }
  const int code = wait_child(pid);
  {
    std::lock_guard<std::mutex> hold(c.lock);
    --c.unreaped;
  }
  c.changed.notify_all();
  return code;
}

}  // namespace

void end_children(double grace_seconds) {
  Children& c = children();
  std::unique_lock<std::mutex> hold(c.lock);
  c.closing = true;
  for (long pid : c.groups) ::kill(-static_cast<pid_t>(pid), SIGTERM);
  const auto grace = std::chrono::milliseconds(static_cast<long>(grace_seconds * 1000));
  c.changed.wait_for(hold, grace, [&] { return c.running.empty(); });
  // Every group, whether its leader still runs or has ended and waits to be reaped: what
  // a leader started goes with it.
  for (long pid : c.groups) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  c.swept = true;
  c.changed.notify_all();
  c.changed.wait_for(hold, std::chrono::seconds(1), [&] { return c.unreaped == 0; });
}

namespace {

// The files that argv[0] may name, in the order tried: itself when it holds a slash,
// else its name in each folder of PATH (as execvp searches it).
std::vector<std::string> exec_candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
    out.push_back(folder.empty() ? name : folder + "/" + name);
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Closes every descriptor from `from` on except `keep` (`from` or above).
void close_from(int from, int keep) {
  const bool below = keep == from || ::close_range(static_cast<unsigned>(from),
                                                   static_cast<unsigned>(keep - 1), 0) == 0;
  if (below && ::close_range(static_cast<unsigned>(keep + 1), ~0U, 0) == 0) return;
  rlimit limit{};
  const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                      ? static_cast<int>(limit.rlim_cur)
                      : 65536;
  for (int fd = from; fd < top; ++fd)
    if (fd != keep) ::close(fd);
}

// The forked child, up to its program: only system calls from here on, since the fork
// copied one thread of a program whose other threads may hold any lock. Reports the
// errno of a failed start through `report` (close-on-exec: it closes as the program
// starts).
[[noreturn]] void become_child(const int (&fds)[3], bool ends_with_program, pid_t parent,
                               const std::vector<char*>& paths, char* const* argv,
                               char* const* envp, int report) {
  int error = 0;
  // The program ends with this one however this one ends, killed included. The signal
  // follows the thread that forked: run_child's caller waits in it for the child's end,
  // so that thread outlives the child. A parent gone before the call is seen here.
  if (ends_with_program && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
    ::_exit(127);
  // A session of its own, and so a group of its own: ending it ends what it started too,
  // except what sets itself apart on purpose (a daemon's own session). Without a
  // controlling terminal, an ssh asks through its askpass, never on the terminal the
  // program was started from.
  if (ends_with_program && ::setsid() < 0) error = errno;
  for (int target = 0; target < 3 && error == 0; ++target) {
    int fd = fds[target];
    if (fd < 0 && (fd = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY)) < 0) {
      error = errno;
    } else if (fd == target) {
      ::fcntl(fd, F_SETFD, 0);
    } else if (::dup2(fd, target) < 0) {
      error = errno;
    } else if (fds[target] < 0) {
      ::close(fd);
    }
  }
  if (error == 0) {
    // Nothing above the three standard descriptors reaches the program, so a child
    // started on another thread never holds this child's pipes open.
    close_from(3, report);
    // The program starts with default signal handling, SIGPIPE included.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &plain, nullptr);
    for (char* path : paths) {
      if (!path) break;
      ::execve(path, argv, envp);
      error = errno;
      if (error != ENOENT && error != ENOTDIR && error != EACCES) break;
    }
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

long start_child(const ChildSpec& spec) {
  ignore_sigpipe_once();
  if (spec.argv.empty()) return -1;
  // All that the forked child needs is made before the fork: it may not allocate.
  const std::vector<std::string> candidates = exec_candidates(spec.argv[0]);
  const std::vector<char*> paths = c_strings(candidates);
  const std::vector<char*> argv = c_strings(spec.argv);
  std::vector<char*> envp;
  if (spec.own_env) envp = c_strings(spec.env);
  char* const* const env = spec.own_env ? envp.data() : environ;
  const int fds[3] = {spec.in, spec.out, spec.err};
  Fd report_read, report_write;
  if (!make_pipe(report_read, report_write)) return -1;
  // Above the standard descriptors, which the child replaces (a program started with
  // one of them closed would have the pipe there).
  if (report_write.get() < 3) report_write.reset(::fcntl(report_write.get(), F_DUPFD_CLOEXEC, 3));
  if (!report_write) return -1;

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0)
    become_child(fds, spec.ends_with_program, parent, paths, argv.data(), env, report_write.get());
  report_write.reset();
  if (pid < 0) return -1;
  // End of file: the program started. An errno: it did not, and the child has ended.
  int error = 0;
  if (posix_io::read_full(report_read.get(), reinterpret_cast<char*>(&error), sizeof error) ==
      static_cast<ssize_t>(sizeof error)) {
    wait_child(pid);
    return -1;
  }
  return static_cast<long>(pid);
}

int wait_child(long pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool open_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

ChildResult run_child(const Child& child) {
  ChildResult result;
  if (child.argv.empty()) return result;
  ignore_sigpipe_once();

  // The child's ends and files; closed here as soon as the child holds its copies, so
  // that its end of output is this program's end of file.
  Fd in_read, in_write, out_write, err_write, out_file, err_file;
  Capture captures[2] = {
      {Fd(), &result.out, child.capture_limit},
      {Fd(), &result.err, child.err_limit != 0 ? child.err_limit : child.capture_limit}};

  if (child.out == Output::file && !(out_file = new_output_file(child.out_path))) {
    result.refused = child.out_path;
    return result;
  }
  if (child.err == Output::file && !(err_file = new_output_file(child.err_path))) {
    result.refused = child.err_path;
    return result;
  }
  if (!child.input.empty() && !make_pipe(in_read, in_write)) return result;
  if (child.out == Output::capture && !make_pipe(captures[0].fd, out_write)) return result;
  if (child.err == Output::capture && !make_pipe(captures[1].fd, err_write)) return result;

  ChildSpec spec;
  spec.argv = child.argv;
  spec.own_env = !child.inherit_env;
  spec.env = child.env;
  spec.ends_with_program = true;
  spec.in = in_read.get();
  spec.out = child.out == Output::capture ? out_write.get()
             : child.out == Output::file  ? out_file.get()
                                          : -1;
  switch (child.err) {
    case Output::discard: spec.err = -1; break;
    case Output::capture: spec.err = err_write.get(); break;
    case Output::file: spec.err = err_file.get(); break;
    case Output::with_stdout: spec.err = spec.out; break;
  }
  const long pid = start_registered(spec);
  in_read.reset();
  out_write.reset();
  err_write.reset();
  out_file.reset();
  err_file.reset();
  if (pid < 0) return result;
  result.started = true;

  std::optional<Clock::time_point> deadline;
  if (child.time_limit > 0)
    deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(child.time_limit * 1000));
  Exchanged exchanged = Exchanged::closed;
  try {
    exchanged = exchange(pid, in_write, child.input, captures, deadline);
  } catch (const std::bad_alloc&) {
    // No room for what it writes: as past the limit, and the child is still reaped.
    exchanged = Exchanged::over_limit;
  }
  if (exchanged == Exchanged::over_limit) {
    result.over_limit = true;
    result.err_over_limit = captures[1].over;
    kill_group(pid);
  }
  in_write.reset();
  captures[0].fd.reset();
  captures[1].fd.reset();
  if (exchanged == Exchanged::timed_out || !ended_by(pid, deadline)) {
    result.timed_out = true;
    kill_group(pid);
  }
  result.exit_code = reap_registered(pid);
  return result;
}

bool write_standard_output(const std::string& text) {
  ignore_sigpipe_once();
  return posix_io::write_all(STDOUT_FILENO, text.data(), text.size());
}

std::vector<std::string> environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

void set_env_entry(std::vector<std::string>& env, const std::string& name,
                   const std::string& value) {
  const std::string prefix = name + "=";
  for (auto& entry : env) {
    if (entry.compare(0, prefix.size(), prefix) == 0) {
      entry = prefix + value;
      return;
    }
  }
  env.push_back(prefix + value);
}

void remove_env_entry(std::vector<std::string>& env, const std::string& name) {
  const std::string prefix = name + "=";
  std::vector<std::string> kept;
  for (auto& entry : env)
    if (entry.compare(0, prefix.size(), prefix) != 0) kept.push_back(std::move(entry));
  env = std::move(kept);
}

bool process_running(long pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  // EPERM: there, but another user's. Only ESRCH says it is gone.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace rv::platform

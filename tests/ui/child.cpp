/*
 * Starts the built programs with a filtered environment and gathers what they print and how they
 * end. run() sees one child through to its end, reading both pipes and reaping under a single
 * deadline, while Running keeps a child whose state the test polls. Both send the environment
 * through for_child first and share reap() for the bounded wait. In Running, status_ stays -3
 * until some call reaps the child, and that call must store the result, because a process can be
 * reaped only once.
 */
#include "child.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "platform/spawn_posix.h"

namespace uitest {

using Clock = std::chrono::steady_clock;

std::string executable(const std::string& lang) {
  return std::string(TIDEWELL_BINARY_DIR) + (lang == "en" ? "/app/Tidewell-en" : "/app/Tidewell");
}

std::string no_display_line(const std::string& lang, const std::string& variable) {
  return variable + (lang == "en" ? ": no X display (DISPLAY) to draw the window on\n"
                                  : ": no hay pantalla X (DISPLAY) en la que dibujar la ventana\n");
}

void set_var(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  rv::platform::set_env_entry(env, name, value);
}

std::vector<std::string> child_env(const std::string& home, const std::string& display) {
  std::vector<std::string> env;
  // Inherited language entries have to go, not merely be overridden: for_child takes any LC_ALL or
  // LC_MESSAGES it finds as the test's own choice and would then leave the build's language unset.
  for (const std::string& entry : rv::platform::environment()) {
    if (entry.rfind("QEL_VXQBK_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
        entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LC_MESSAGES=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  set_var(env, "APPDATA", home);
  set_var(env, "HOME", home);
  set_var(env, "USERPROFILE", home);
  set_var(env, "XDG_RUNTIME_DIR", home);
  if (!display.empty()) set_var(env, "DISPLAY", display);
  return env;
}

void set_system_language(std::vector<std::string>& env, const std::string& locale) {
  set_var(env, "LANG", locale);
  // Even with no value the entry still begins with "LC_MESSAGES=", which is what makes for_child
  // return the environment untouched.
  set_var(env, "LC_MESSAGES", "");
}

namespace {

// The child's environment as started: its own build's interface language unless the
// test named one (LC_ALL or LC_MESSAGES present).
std::vector<std::string> for_child(const std::string& exe, std::vector<std::string> env) {
  for (const std::string& entry : env)
    if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LC_MESSAGES=", 0) == 0) return env;
  // "/app/Tidewell-en" ends in "-en" and gets en_US.UTF-8; any other name gets es_ES.UTF-8. The
  // length test comes first because size() - 3 would wrap around on a shorter name.
  const bool english = exe.size() >= 3 && exe.compare(exe.size() - 3, 3, "-en") == 0;
  set_var(env, "LC_MESSAGES", english ? "en_US.UTF-8" : "es_ES.UTF-8");
  return env;
}

// Reaps pid within the time; -2 on a time-out.
int reap(long pid, Clock::time_point until) {
  for (;;) {
    int raw = 0;
    // Asking before looking at the clock means a child that has already ended is reaped even when
    // the deadline has passed. Exit code 3 comes back as 3, death by SIGKILL (9) as 137.
    const pid_t done = waitpid(pid_t(pid), &raw, WNOHANG);
    if (done == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (done < 0) return -1;
    if (Clock::now() >= until) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
}

}  // namespace

Outcome run(const std::string& exe, const std::vector<std::string>& env, double seconds) {
  Outcome outcome;
  int out[2], err[2];
  if (!rv::platform::open_pipe(out)) return outcome;
  if (!rv::platform::open_pipe(err)) return outcome;
  rv::platform::ChildSpec child;
  child.argv = {exe};
  child.own_env = true;
  child.env = for_child(exe, env);
  child.out = out[1];
  child.err = err[1];
  const long pid = rv::platform::start_child(child);
  // The parent's copies of the write ends must be closed, or read() would never report end of file
  // and the loop below would run until the deadline.
  close(out[1]);
  close(err[1]);
  const auto until = after(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  while (pid > 0 && open_count > 0 && Clock::now() < until) {
    // Both pipes are watched together, so a child that fills one is not stuck while the other is
    // read; the 100 ms slice lets the deadline be checked again.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? outcome.out : outcome.err).append(buffer, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (pid <= 0) return outcome;
  outcome.status = reap(pid, until);
  if (outcome.status == -2) {
    kill(pid_t(pid), SIGKILL);
    // This second reap only removes the zombie; its result is dropped so that the status stays -2.
    reap(pid, after(5));
  }
  return outcome;
}

Running::Running(const std::string& exe, const std::vector<std::string>& env,
                 const std::vector<std::string>& args) {
  int err[2];
  if (!rv::platform::open_pipe(err)) return;
  rv::platform::ChildSpec child;
  child.argv = {exe};
  child.argv.insert(child.argv.end(), args.begin(), args.end());
  child.own_env = true;
  child.env = for_child(exe, env);
  child.err = err[1];
  pid_ = rv::platform::start_child(child);
  close(err[1]);
  err_fd_ = err[0];
}

Running::~Running() {
  // alive() reaps a child that has ended, so the signal goes only to a pid still held by this
  // child.
  if (alive()) {
    kill(pid_t(pid_), SIGKILL);
    wait(5);
  }
  if (err_fd_ >= 0) close(err_fd_);
}

void Running::pump(int timeout_ms) {
  if (err_fd_ < 0) return;
  pollfd p{err_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  const ssize_t n = read(err_fd_, buffer, sizeof buffer);
  if (n > 0) {
    err_.append(buffer, size_t(n));
  } else {
    close(err_fd_);
    err_fd_ = -1;
  }
}

bool Running::alive() {
  // More than a query: the first call after the child's end reaps it and records the status that
  // wait() later returns.
  if (pid_ <= 0 || status_ != -3) return false;
  int raw = 0;
  const pid_t done = waitpid(pid_t(pid_), &raw, WNOHANG);
  if (done == 0) return true;
  if (done != pid_) {
    status_ = -1;
  } else {
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  return false;
}

bool Running::wait_err(const std::string& text, double seconds) {
  const auto until = after(seconds);
  while (err_.find(text) == std::string::npos && Clock::now() < until) pump(50);
  return err_.find(text) != std::string::npos;
}

int Running::wait(double seconds) {
  if (status_ != -3) return status_;
  if (pid_ <= 0) return -1;
  const int s = reap(pid_, after(seconds));
  // A time-out is not stored, so a later wait() can still collect the real status.
  if (s != -2) status_ = s;
  // Collects what the child wrote before it ended, up to end of file. The count bounds this, since
  // a process started by the child may still hold the pipe open.
  for (int i = 0; i < 200 && err_fd_ >= 0 && s != -2; ++i) pump(10);
  return s;
}

void Running::terminate() {
  if (alive()) kill(pid_t(pid_), SIGTERM);
}

}  // namespace uitest

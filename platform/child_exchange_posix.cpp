#include "platform/child_exchange_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace rv::platform {
namespace {

using posix_io::Fd;

// Where the kernel gives no descriptor for a process's end, how often the loop looks
// whether the child has ended.
constexpr int kEndCheckMs = 20;

// A descriptor that turns readable when the process ends (Linux 5.3 on); none where the
// kernel lacks it or a seccomp filter refuses it.
Fd open_end_watch(long pid) {
#ifdef SYS_pidfd_open
  return Fd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
#else
  (void)pid;
  return Fd();
#endif
}

bool has_ended(long pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;  // nothing to wait for: reaping tells the rest
  }
  return info.si_pid != 0;
}

// Milliseconds left until the deadline for poll: -1 for none, never below 0.
int poll_wait(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 60000));
}

bool past(const std::optional<Clock::time_point>& deadline) {
  return deadline && Clock::now() >= *deadline;
}

// Appends what was read; false once the stream has passed its limit.
bool keep(Capture& c, const char* data, size_t size) {
  c.text->append(data, size);
  if (c.limit == 0 || c.text->size() <= c.limit) return true;
  c.text->resize(c.limit);
  c.over = true;
  return false;
}

// Reads what each stream holds at the child's end, and no more: another holder that
// keeps writing never keeps the call going.
Exchanged read_what_is_held(Capture (&captures)[2], char (&block)[65536]) {
  for (Capture& c : captures) {
    int held = 0;
    if (!c.fd || ::ioctl(c.fd.get(), FIONREAD, &held) < 0) continue;
    // Only this program reads the stream, so a read of no more than it holds never blocks.
    for (size_t left = static_cast<size_t>(std::max(held, 0)); left > 0;) {
      const ssize_t n = posix_io::read_some(c.fd.get(), block, std::min(left, sizeof block));
      if (n <= 0) break;
      left -= static_cast<size_t>(n);
      if (!keep(c, block, static_cast<size_t>(n))) return Exchanged::over_limit;
    }
  }
  return Exchanged::ended;
}

}  // namespace

Exchanged exchange(long pid, Fd& input_fd, const std::string& input, Capture (&captures)[2],
                   const std::optional<Clock::time_point>& deadline) {
  size_t written = 0;
  if (input_fd) ::fcntl(input_fd.get(), F_SETFL, ::fcntl(input_fd.get(), F_GETFL) | O_NONBLOCK);
  const Fd end_watch = open_end_watch(pid);
  char block[65536];
  for (;;) {
    pollfd fds[4];
    int count = 0;
    if (input_fd) fds[count++] = {input_fd.get(), POLLOUT, 0};
    for (Capture& c : captures)
      if (c.fd) fds[count++] = {c.fd.get(), POLLIN, 0};
    if (count == 0) return Exchanged::closed;
    if (past(deadline)) return Exchanged::timed_out;
    int wait = poll_wait(deadline);
    if (end_watch)
      fds[count++] = {end_watch.get(), POLLIN, 0};
    else if (wait < 0 || wait > kEndCheckMs)
      wait = kEndCheckMs;
    const int ready = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (ready < 0 && errno != EINTR) return Exchanged::closed;  // the child's end still comes
    if (end_watch ? fds[count - 1].revents != 0 : has_ended(pid))
      return read_what_is_held(captures, block);
    for (int i = 0; ready > 0 && i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (input_fd && fds[i].fd == input_fd.get()) {
        const ssize_t n = ::write(input_fd.get(), input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // A failed write means the child has stopped reading; its output tells why.
        if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size())
          input_fd.reset();
        continue;
      }
      for (Capture& c : captures) {
        if (!c.fd || fds[i].fd != c.fd.get()) continue;
        const ssize_t n = posix_io::read_some(c.fd.get(), block, sizeof block);
        if (n <= 0) {
          c.fd.reset();
          continue;
        }
        if (!keep(c, block, static_cast<size_t>(n))) return Exchanged::over_limit;
      }
    }
  }
}

}  // namespace rv::platform

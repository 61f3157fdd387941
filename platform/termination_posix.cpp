#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/posix_io.h"

namespace rv::platform {
namespace {

// The handler's only act: one byte into a pipe that a thread reads (write is safe in a
// handler; nothing else the program does is).
int write_end = -1;

void on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request still to be handled.
  [[maybe_unused]] const ssize_t n = ::write(write_end, &byte, 1);
  errno = saved;
}

}  // namespace

void catch_termination(void (*on_request)()) {
  static std::once_flag once;
  std::call_once(once, [on_request] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    write_end = fds[1];
    const int read_end = fds[0];
    std::thread([read_end, on_request] {
      char byte;
      while (posix_io::read_some(read_end, &byte, 1) == 1) on_request();
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
  });
}

}  // namespace rv::platform

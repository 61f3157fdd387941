#include "platform/wake_pipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

namespace rv::platform {
namespace {

// The descriptors open now, less the one that lists them.
std::set<int> open_descriptors() {
  std::set<int> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return fds;
  while (const dirent* e = ::readdir(d)) {
    const int fd = std::atoi(e->d_name);
    if (e->d_name[0] != '.' && fd != ::dirfd(d)) fds.insert(fd);
  }
  ::closedir(d);
  return fds;
}

}  // namespace

void with_nonblocking_pipe_reads(const std::function<void()>& opens_pipes) {
  const std::set<int> before = open_descriptors();
  opens_pipes();
  for (const int fd : open_descriptors()) {
    struct stat st;
    if (before.count(fd) || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
    const int flags = ::fcntl(fd, F_GETFL);
    // Only the reading end: FLTK opens the writing end non-blocking itself.
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
}

}  // namespace rv::platform

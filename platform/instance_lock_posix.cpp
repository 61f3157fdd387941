#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {
namespace {

int held = -1;  // the lock file's descriptor while this process holds the lock

// flock needs no write access: a lock file that is there but cannot be written (a
// read-only mount, a folder or file the user may not write) is locked through a
// descriptor opened for reading, or each start on that data folder would go on as the
// only copy. On failure errno is the first open's: why the file could not be written.
int open_lock_file(const std::string& path) {
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
  const int error = errno;
  const int read_only = open(path.c_str(), O_RDONLY | flags);
  if (read_only < 0) errno = error;
  return read_only;
}

}  // namespace

LockResult take_instance_lock(const std::string& path) {
  if (held >= 0) return {LockOutcome::taken, ""};
  // Whoever else may write in the folder can create this name first: as a link
  // (O_NOFOLLOW refuses it), as a FIFO or device (O_NONBLOCK keeps the open from waiting;
  // the type check refuses it) or as a file of their own, which they could lock to keep
  // us out.
  const int fd = open_lock_file(path);
  if (fd < 0) {
    const int error = errno;
    // Another user's file may refuse us outright (its mode, or the kernel's rule for
    // sticky folders): say whose it is rather than "permission denied".
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) return {LockOutcome::not_regular, ""};
      if (info.st_uid != geteuid()) return {LockOutcome::not_owned, ""};
    }
    return {LockOutcome::failed, strerror(error)};
  }
  struct stat info;
  LockResult result;
  if (fstat(fd, &info) != 0) {
    result = {LockOutcome::failed, strerror(errno)};
  } else if (!S_ISREG(info.st_mode)) {
    result = {LockOutcome::not_regular, ""};
  } else if (info.st_uid != geteuid()) {
    result = {LockOutcome::not_owned, ""};
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? LockResult{LockOutcome::held, ""}
                                  : LockResult{LockOutcome::failed, strerror(errno)};
  } else {
    held = fd;
    return {LockOutcome::taken, ""};
  }
  close(fd);
  return result;
}

void release_instance_lock() {
  if (held < 0) return;
  close(held);
  held = -1;
}

}  // namespace rv::platform

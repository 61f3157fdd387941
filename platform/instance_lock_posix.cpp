#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace rv::platform {
namespace {

int held = -1;  // the lock file's descriptor while this process holds the lock

}  // namespace

std::string instance_lock_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/VelmoraStudio.VantoryBackups";
  return "/tmp/VelmoraStudio.VantoryBackups-" + std::to_string(getuid());
}

bool take_instance_lock() {
  if (held >= 0) return true;
  // O_NOFOLLOW: in /tmp another user could plant a link under this name.
  const int fd = open(instance_lock_path().c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  held = fd;
  return true;
}

void release_instance_lock() {
  if (held < 0) return;
  close(held);
  held = -1;
}

}  // namespace rv::platform

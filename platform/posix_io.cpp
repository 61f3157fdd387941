#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace rv::platform::posix_io {
namespace {

std::atomic<unsigned> temp_serial{0};

}  // namespace

bool Fd::reset(int fd) {
  bool ok = true;
  if (fd_ >= 0) ok = ::close(fd_) == 0;
  fd_ = fd;
  return ok;
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t read_some(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t read_full(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read_some(fd, buffer + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folder_of(const std::string& path) {
  const size_t at = path.find_last_of('/');
  if (at == std::string::npos) return ".";
  if (at == 0) return "/";
  return path.substr(0, at);
}

Fd create_new_file(const std::string& path, int mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               mode >= 0 ? static_cast<mode_t>(mode) : 0666));
  // The umask may have taken bits the caller asked for; a stated mode is the mode.
  if (fd && mode >= 0 && ::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
    fd.reset();
    ::unlink(path.c_str());
  }
  return fd;
}

void sync_folder_of(const std::string& path) {
  Fd dir(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The data are safe already; a folder that cannot be flushed is not a failed write.
  if (dir) ::fsync(dir.get());
}

bool put_file(const std::string& path, const char* data, size_t size, int mode, Put how,
              size_t write_limit) {
  // The temporary name starts from the target's, so it stays in the same folder (a
  // rename across file systems would not be atomic).
  std::string temp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(temp_serial.fetch_add(1));
    fd = create_new_file(temp, mode);
    if (!fd && errno != EEXIST) return false;
  }
  if (!fd) return false;
  const size_t allowed = size < write_limit ? size : write_limit;
  bool ok = write_all(fd.get(), data, allowed) && allowed == size;
  if (ok && ::fsync(fd.get()) != 0) ok = false;
  if (!fd.reset()) ok = false;
  if (ok && how == Put::replace) {
    ok = ::rename(temp.c_str(), path.c_str()) == 0;
  } else if (ok) {
    // A file already there is another writer's; it stays, and so does its content.
    ok = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  }
  if (!ok || how == Put::only_if_absent) ::unlink(temp.c_str());
  if (ok) sync_folder_of(path);
  return ok;
}

}  // namespace rv::platform::posix_io

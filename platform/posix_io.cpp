#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

#include "platform/file_system.h"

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
  // rename across file systems would not be atomic); temp_file_writer reads it back.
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

namespace rv::platform {

long temp_file_writer(const std::string& name) {
  static const std::string mark = ".tmp-";
  const size_t at = name.rfind(mark);
  if (at == std::string::npos || at == 0) return 0;
  const size_t first = at + mark.size(), dash = name.find('-', first);
  if (dash == std::string::npos) return 0;
  // As std::to_string writes them: digits, no sign and no leading zero.
  const auto number = [&name](size_t from, size_t to) {
    return from < to && to - from <= 10 && (name[from] != '0' || to - from == 1) &&
           name.find_first_not_of("0123456789", from) >= to;
  };
  if (!number(first, dash) || !number(dash + 1, name.size())) return 0;
  const long long pid = std::stoll(name.substr(first, dash - first));
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<long>(pid) : 0;
}

}  // namespace rv::platform

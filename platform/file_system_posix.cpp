#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/write_fault.h"

namespace rv::platform {
namespace {

std::atomic<int64_t> write_fault{-1};
std::atomic<unsigned> temp_serial{0};

std::string folder_of(const std::string& path) {
  const size_t at = path.find_last_of('/');
  if (at == std::string::npos) return ".";
  if (at == 0) return "/";
  return path.substr(0, at);
}

// Writes every byte, honouring the test fault; false when not all of them went out.
bool write_bytes(int fd, const std::string& data) {
  size_t limit = data.size();
  const int64_t fault = write_fault.load();
  if (fault >= 0 && static_cast<uint64_t>(fault) < limit) limit = static_cast<size_t>(fault);
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::write(fd, data.data() + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return done == data.size();
}

}  // namespace

void set_write_fault(int64_t bytes) { write_fault.store(bytes < 0 ? -1 : bytes); }

int64_t file_size(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string exe_path() {
  std::vector<char> buffer(512);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "";
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

bool replace_file(const std::string& path, const std::string& data, bool owner_only) {
  // The temporary name starts from the target's, so it stays in the same folder (a
  // rename across file systems would not be atomic).
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(temp_serial.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                owner_only ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  struct stat old;
  if (owner_only) {
    ok = ::fchmod(fd, 0600) == 0;
  } else if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The replacement keeps the permissions of the file it replaces.
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  if (ok) ok = write_bytes(fd, data);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; the data are already safe, so a failure here is
  // not a failed write.
  const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace rv::platform

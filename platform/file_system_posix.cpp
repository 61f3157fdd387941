#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix_io.h"
#include "platform/write_fault.h"

namespace rv::platform {
namespace {

std::atomic<int64_t> write_fault{-1};

size_t write_limit() {
  const int64_t fault = write_fault.load();
  return fault >= 0 ? static_cast<size_t>(fault) : static_cast<size_t>(-1);
}

ReadResult read_failure(int error) {
  if (error == ENOENT || error == ENOTDIR) return {ReadOutcome::missing, ""};
  if (error == EACCES || error == EPERM) return {ReadOutcome::denied, ""};
  if (error == EISDIR) return {ReadOutcome::folder, ""};
  return {ReadOutcome::failed, std::strerror(error)};
}

// Opens the file for appending, made anew when missing or when a link stands at its name
// (`created` then says so).
posix_io::Fd open_for_append(const std::string& path, bool& created) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    posix_io::Fd fd = posix_io::create_new_file(path, 0600);
    created = static_cast<bool>(fd);
    if (fd || errno != EEXIST) return fd;
    // O_NONBLOCK: a FIFO at the name refuses at once instead of waiting for a reader.
    fd.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd) return fd;
    struct stat st;
    if (errno != ELOOP || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
        ::unlink(path.c_str()) != 0)
      return fd;
  }
  return posix_io::Fd();
}

}  // namespace

void set_write_fault(int64_t bytes) { write_fault.store(bytes < 0 ? -1 : bytes); }

int64_t file_size(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t regular_file_size(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

ReadResult read_whole_file(const std::string& path, std::string& out) {
  posix_io::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return read_failure(errno);
  std::string text;
  char block[8192];
  for (;;) {
    const ssize_t n = posix_io::read_some(fd.get(), block, sizeof block);
    if (n < 0) return read_failure(errno);
    if (n == 0) break;
    text.append(block, static_cast<size_t>(n));
  }
  out = std::move(text);
  return {ReadOutcome::read, ""};
}

bool make_folder(const std::string& path) {
  // Backups and secrets live below the folders the program makes: only their owner
  // may look in. A folder that exists already keeps its mode.
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

Room room_at_end(const std::string& path) {
  const posix_io::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Room::refused;
  if (posix_io::write_all(fd.get(), "", 1)) return Room::more;
  return errno == ENOSPC || errno == EDQUOT ? Room::full : Room::refused;
}

bool rename_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool file_identity(const std::string& path, FileIdentity& out) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  out = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

bool is_real_folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  // The data folder's files are the user's alone from the start, whatever the umask.
  int mode = 0600;
  struct stat old;
  if (!owner_only && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    mode = static_cast<int>(old.st_mode & 07777);  // the replacement keeps the old mode
  return posix_io::put_file(path, data.data(), data.size(), mode, posix_io::Put::replace,
                            write_limit());
}

std::string last_failure() { return std::strerror(errno); }

bool append_file(const std::string& path, const std::string& data) {
  bool created = false;
  posix_io::Fd fd = open_for_append(path, created);
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const size_t allowed = std::min(data.size(), write_limit());
  bool ok = posix_io::write_all(fd.get(), data.data(), allowed) && allowed == data.size();
  if (!ok) {
    // Half a line would stay at the end for good: the file goes back to what it held,
    // or away when it was made for this line.
    const int ignored = created ? ::unlink(path.c_str()) : ::ftruncate(fd.get(), st.st_size);
    (void)ignored;
  }
  return fd.reset() && ok;
}

}  // namespace rv::platform

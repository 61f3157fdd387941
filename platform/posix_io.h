// The POSIX layer's own I/O steps, private to platform/: every loop that must survive
// signals and short transfers, and the one safe way to put a whole file in place.
//
// Contract: a call either finishes its whole job or reports failure; a signal (EINTR) or
// a short read or write never counts as either. No call leaves a temporary file behind.
// Every descriptor opened here is close-on-exec.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace rv::platform::posix_io {

// Owns one descriptor and closes it at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (if any) and holds `fd`; false when the close failed.
  bool reset(int fd = -1);

 private:
  int fd_;
};

// Writes every byte. False on an error (errno tells which); EPIPE comes back here, as
// SIGPIPE is ignored by the program.
bool write_all(int fd, const char* data, size_t size);

// One read of at most `size` bytes: the count, 0 at end of file, -1 on an error.
ssize_t read_some(int fd, char* buffer, size_t size);

// Reads until `size` bytes or end of file: the count read, or -1 on an error.
ssize_t read_full(int fd, char* buffer, size_t size);

// folder + "/" + name, with no doubled separator.
std::string join_path(const std::string& folder, const std::string& name);
// The folder a path lies in: "." for a bare name, "/" for the root's children.
std::string folder_of(const std::string& path);

// Creates a file that did not exist, opened for writing. Never through a link planted at
// the path (O_EXCL|O_NOFOLLOW). With a mode >= 0 the file gets exactly that mode from
// the start, whatever the umask; with -1, 0666 less the umask.
Fd create_new_file(const std::string& path, int mode);

// Flushes the folder a path lies in, so a rename or link in it survives a crash.
void sync_folder_of(const std::string& path);

enum class Put { replace, only_if_absent };

// Puts `data` at `path` whole: written to a new temporary file beside it (mode as for
// create_new_file), flushed to the disk, then renamed over `path` (replace) or linked
// there only when nothing is there yet (only_if_absent; true also when another writer
// got there first), and the folder flushed. The old file stays whole until the new one
// is complete. `write_limit` stops the write after that many bytes (a test seam for a
// full disk). False, and no temporary file left, when a step fails.
bool put_file(const std::string& path, const char* data, size_t size, int mode, Put how,
              size_t write_limit = static_cast<size_t>(-1));

}  // namespace rv::platform::posix_io

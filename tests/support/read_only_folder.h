// A folder made read-only while the value lives: a read-only bind mount for root, who
// writes through any mode; for an ordinary user its mode (0500). Writable again when it goes.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& path) : folder_(path) {
    if (::geteuid() == 0) {
      mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                 ::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                         nullptr) == 0;
    } else {
      ::chmod(folder_.c_str(), 0500);
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    ::chmod(folder_.c_str(), 0700);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool ok() const { return ::geteuid() != 0 || mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// A folder made read-only under a running program: a read-only bind mount for root, who
// writes through any mode; for an ordinary user its mode. Writable again when it goes.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct ReadOnlyFolder {
  std::string folder;
  bool mounted = false;
  explicit ReadOnlyFolder(const std::string& path) : folder(path) {
    if (::geteuid() == 0) {
      mounted = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0;
    } else {
      ::chmod(folder.c_str(), 0500);
    }
  }
  ~ReadOnlyFolder() {
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    ::chmod(folder.c_str(), 0700);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool ok() const { return ::geteuid() != 0 || mounted; }
};

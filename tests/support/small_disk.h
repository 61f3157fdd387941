// A tmpfs of a few KiB mounted on a folder while the value lives: a backup folder on a
// disk that fills up. Mounting needs root.
#pragma once

#include <string>

#include "support/run_child.h"

class SmallDisk {
 public:
  // `size` as mount's tmpfs option takes it, e.g. "16k".
  SmallDisk(const std::string& folder, const std::string& size)
      : folder_(folder),
        mounted_(run_child({"mount", "-t", "tmpfs", "-o", "size=" + size + ",mode=0700", "tmpfs",
                            folder}) == 0) {}
  ~SmallDisk() {
    if (mounted_) run_child({"umount", folder_});
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_;
};

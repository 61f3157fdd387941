// A folder's whole state as the tests compare it before and after a program ran.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/file_text.h"

// Every entry below the folder by its path there: its type and mode, size, modification
// time and, for a regular file, its bytes. A link is recorded, not followed.
inline std::map<std::string, std::string> folder_state(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    out[std::filesystem::relative(e.path(), folder).string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
        (S_ISREG(st.st_mode) ? read_text(e.path()) : "");
  }
  return out;
}

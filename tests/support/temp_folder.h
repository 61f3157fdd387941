// Fresh private folders under the temporary folder, removed with their contents at the
// end of the scope; a data folder that QEL_VXQBK_CONFIG points at while it lives, so no
// test touches the user's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/environment_names.h"
#include "support/scoped_env.h"

// A new folder <temp>/tidewell-<tag>-XXXXXX, mode 0700; "" when it cannot be made.
inline std::string make_temp_folder(const std::string& tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("tidewell-" + tag + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "test") : path_(make_temp_folder(tag)) {}
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class TempDataFolder : public TempFolder {
 public:
  TempDataFolder() : TempFolder("data"), env_(rv::env::config, path()) {}

 private:
  ScopedEnv env_;
};

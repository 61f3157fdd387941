// Test helpers: an environment variable set for one scope, and a fresh temporary data
// folder that QEL_VXQBK_CONFIG points at while it lives.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>

class ScopedEnv {
 public:
  // An empty optional unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
    tzset();
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
    tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class TempDataFolder {
 public:
  TempDataFolder() : path_(make()), env_("QEL_VXQBK_CONFIG", path_) {}
  ~TempDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  static std::string make() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tidewell-files-XXXXXX").string();
    return mkdtemp(&pattern[0]) ? pattern : std::string();
  }
  std::string path_;
  ScopedEnv env_;
};

// Small helpers shared by the SSH tests.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace sshtest {

// Points QEL_VXQBK_CONFIG at a fresh folder for the test's lifetime and restores the
// old value afterwards.
class DataFolder {
 public:
  DataFolder();
  ~DataFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool had_old_ = false;
};

// Sets an environment variable for the scope (unset when value is null), restoring it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

 private:
  std::string name_, old_;
  bool had_old_ = false;
};

// A fresh private folder /tmp/tidewell-<tag>-XXXXXX; "" when it cannot be made.
std::string temp_folder(const std::string& tag);

// A fresh folder under /tmp, removed with its contents at the end of the scope.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "ssh");
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The names in a folder, sorted; "" entries never.
std::vector<std::string> list_folder(const std::string& folder);
// Every file below the folder, recursively, as paths relative to it, sorted.
std::vector<std::string> list_tree(const std::string& folder);
// The names of run_ssh's temporary files (ssh-*) in a folder.
std::vector<std::string> ssh_temp_files(const std::string& folder);
std::string read_all(const std::string& path);
// Replaces the file with the text and gives it the mode; false when either failed.
bool write_text(const std::string& path, const std::string& text, int mode = 0644);
// Runs argv; stdout and stderr go to `out`; returns the exit code.
int run(const std::vector<std::string>& argv, std::string* out = nullptr);
// The local time as the dump job names its files: %Y%m%d_%H%M%S.
std::string stamp(std::time_t t);
// Whether the build is the Spanish one.
bool es();

}  // namespace sshtest

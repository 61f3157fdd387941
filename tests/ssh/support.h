// Small helpers of the SSH tests; the ones every area uses are in tests/support/.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/build_language.h"
#include "support/file_text.h"
#include "support/run_child.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace sshtest {

// A stand-in "ssh" (the shell script given) first on PATH while it lives.
class FakeSsh {
 public:
  explicit FakeSsh(const std::string& script)
      : path_("PATH", (bin_.path() + ":" + std::getenv("PATH")).c_str()) {
    write_text(bin_.path() + "/ssh", script, 0755);
  }
  const std::string& folder() const { return bin_.path(); }

 private:
  TempFolder bin_{"fakessh"};
  ScopedEnv path_;
};

// The script of a FakeSsh that is the real ssh reading `config` instead of the user's
// own configuration (which a test run as root must never touch).
inline std::string real_ssh_reading(const std::string& config) {
  return "#!/bin/sh\nexec /usr/bin/ssh -F '" + config + "' \"$@\"\n";
}

// The script of a FakeSsh that is the real ssh of a client without the options named (in
// lower case): one given with -o stops it before anything else, as such a client stops.
std::string ssh_lacking(const std::vector<std::string>& options);

// An ssh older than 8.5, which lacks each option the program passes only where known.
inline std::string older_ssh() {
  return ssh_lacking({"sessiontype", "forkafterauthentication", "logverbose"});
}

// The names in a folder, sorted; "" entries never.
std::vector<std::string> list_folder(const std::string& folder);
// Every file below the folder, recursively, as paths relative to it, sorted.
std::vector<std::string> list_tree(const std::string& folder);
// The names of run_ssh's temporary files (ssh-*) in a folder.
std::vector<std::string> ssh_temp_files(const std::string& folder);
// The permission bits of what the path names (not following a link); -1 when missing.
int mode_of(const std::string& path);
// True when the path is a symbolic link.
bool is_link(const std::string& path);
// The local time as the dump job names its files: %Y%m%d_%H%M%S.
std::string stamp(std::time_t t);

}  // namespace sshtest

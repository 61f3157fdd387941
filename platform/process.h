// Starting outside programs (curl, ssh) with their standard descriptors wired to
// pipes or files. No shell is involved: the argument list is the child's argv.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rv::platform {

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is searched on PATH
  bool own_env = false;           // false: the program's own environment
  std::vector<std::string> env;   // "NAME=value" entries, used when own_env
  int in = -1;                    // descriptors for the child's 0, 1 and 2;
  int out = -1;                   // -1 means /dev/null
  int err = -1;
};

// Starts the child. It gets exactly the three standard descriptors and nothing else.
// Returns its process id, or -1 when it could not be started (not on PATH, say).
long start_child(const ChildSpec& spec);

// Waits for the child without a time limit: its exit status, 128 plus the signal
// number when a signal ended it, or -1 when waiting failed.
int wait_child(long pid);

// A pipe whose two ends are close-on-exec. False when it cannot be made.
bool open_pipe(int fds[2]);

// Writes every byte, retrying short writes. False on an error (a reader that has
// gone gives EPIPE here, never SIGPIPE).
bool write_all(int fd, const char* data, size_t size);

// Appends what the descriptor yields, in 8 KiB blocks, until end of file or an error.
void read_all(int fd, std::string& out);

// The program's environment as "NAME=value" entries.
std::vector<std::string> environment();

// Sets NAME to value in `env`, replacing an entry of the same name.
void set_env_entry(std::vector<std::string>& env, const std::string& name,
                   const std::string& value);

}  // namespace rv::platform

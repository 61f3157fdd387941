// Descriptor-level child processes, POSIX only. The program itself runs children
// through process.h; this is for the tests' long-lived helpers (a fake server, a
// private X display, the program under test) that watch their children as they run.
#pragma once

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
  // Killed as soon as this program ends, however it ends, and started in a session of
  // its own (a process group of its own, no controlling terminal), so that what it starts
  // can be ended with it; for the program's own transfers (run_child). Off for what must
  // outlive it, such as what xdg-open starts.
  bool ends_with_program = false;
};

// Starts the child. It gets exactly the three standard descriptors and nothing else.
// Returns its process id, or -1 when it could not be started (not on PATH, say).
long start_child(const ChildSpec& spec);

// Waits for the child without a time limit: its exit status, 128 plus the signal
// number when a signal ended it, or -1 when waiting failed.
int wait_child(long pid);

// A pipe whose two ends are close-on-exec. False when it cannot be made.
bool open_pipe(int fds[2]);

}  // namespace rv::platform

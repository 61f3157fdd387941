// Running outside programs (curl, ssh) to their end. A caller describes the child and
// gets its exit code and what it wrote; it never handles a descriptor. No shell is
// involved: the argument list is the child's argv.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rv::platform {

// Where one of the child's output streams goes.
enum class Output {
  discard,      // the null device
  capture,      // into the result's text
  file,         // into a new file of the program's own (see Child::out_path)
  with_stdout,  // standard error only: wherever standard output goes, in the order written
};

struct Child {
  std::vector<std::string> argv;   // argv[0] is searched on PATH
  bool inherit_env = true;         // true: the program's own environment
  std::vector<std::string> env;    // "NAME=value" entries, used when !inherit_env
  std::string input;               // its standard input, then end of file; "": the null device
  Output out = Output::discard;
  std::string out_path;            // for Output::file
  Output err = Output::discard;
  std::string err_path;            // for Output::file
  // The most bytes kept of each captured stream; 0: no limit. A child that writes more
  // is killed at once and the result says so.
  size_t capture_limit = 0;
  // Standard error captured on its own: its limit instead, when not 0.
  size_t err_limit = 0;
  // Seconds the child may take, from its start to its end; 0: no limit. A child still
  // running then is killed and the result says so.
  double time_limit = 0;
};

// An output file is created anew: whatever stands at the path is removed first (a link
// itself, never what it points to), and the file is then created exclusively, never
// through a link, with mode 0600 whatever the umask. It stays when the child has ended.

struct ChildResult {
  bool started = false;          // false: not on PATH, an output file refused, no pipe
  // The exit status, 128 plus the signal number when a signal ended the child; -1 when
  // it was not started or its status could not be had.
  int exit_code = -1;
  std::string refused;          // the output file that could not be created; "" when
                                // none was refused (nothing is started after a refusal)
  bool over_limit = false;      // a captured stream passed its limit (or memory ran
                                // out holding it); the child was killed
  bool err_over_limit = false;  // it was standard error, captured on its own
  bool timed_out = false;       // it ran past its time limit; the child was killed
  std::string out;              // standard output, when captured (with standard error
                                // too for Output::with_stdout)
  std::string err;              // standard error, when captured on its own
};

// Starts the child, feeds its input, collects its captured output and waits for its
// end, within the child's time limit when it has one. The child gets exactly its three
// standard streams and no other descriptor of this program, so a child started on
// another thread at the same time never holds this one's pipes open. The call ends when
// the child ends, even while what it started still holds its streams (ssh's
// ProxyCommand): what they hold then is read, nothing later is waited for. The child
// runs as a process group of its own; one killed here (its time limit, its output
// limit) is killed with what is left of that group.
ChildResult run_child(const Child& child);

// Ends every child that run_child is running, on any thread, for a program about to
// exit, each with what it started that is still in its process group: SIGTERM to each
// group first, SIGKILL after `grace_seconds` (or once every child has ended) to what is
// left of each, and waits (a second more at most) until each child has been reaped.
// What set itself apart in a session of its own stays. From then on run_child starts
// nothing: a worker that goes on after this gets a child not started.
void end_children(double grace_seconds = 2.0);

// Writes the text to the program's own standard output, whole; false on an error.
bool write_standard_output(const std::string& text);

// The program's environment as "NAME=value" entries.
std::vector<std::string> environment();

// Sets NAME to value in `env`, replacing an entry of the same name.
void set_env_entry(std::vector<std::string>& env, const std::string& name,
                   const std::string& value);

// Removes every entry of NAME from `env`.
void remove_env_entry(std::vector<std::string>& env, const std::string& name);

// Whether a process with this id exists now, this user's or another's (a zombie too):
// an id reused by another program counts as running. False for 0 or below.
bool process_running(long pid);

}  // namespace rv::platform

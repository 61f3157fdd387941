// The SSH client: the outside OpenSSH program, run once per remote command, with the
// running executable itself answering ssh's password prompt (askpass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// What run_ssh keeps of ssh's output. A server that prints without end would otherwise
// fill the memory or the disk: past its limit a stream ends ssh.
constexpr size_t kSshOutputLimit = size_t{64} << 20;  // standard output, when collected
constexpr size_t kSshErrorLimit = size_t{1} << 20;    // standard error
constexpr size_t kSshErrorKept = 65536;               // of standard error, in `err`

struct SshResult {
  int32_t exit_code = -1;  // -1: ssh was not started; 255: it ran, its code was lost
  std::string out;         // standard output, when it was not sent to a file
  std::string err;         // standard error, at most its first kSshErrorKept bytes
  bool out_over_limit = false;  // standard output passed kSshOutputLimit: ssh was ended
};

// ssh's arguments for one server and remote command, without the program name. The
// destination and the command are always the last two, preceded by "--" so that no
// user or host text can be read as an option. The options newer than some clients are
// there only when the installed ssh knows them (ssh_knows): the first call of a run asks
// it, so none is made on the window's thread.
std::vector<std::string> ssh_args(const Server& server, const std::string& command);

// The program run_ssh starts, searched on PATH.
std::string ssh_program();

// Runs ssh with the remote command and waits for it. With an output path, standard
// output goes into that file (created anew: mode 0600, never through a link planted at
// the path) and `out` stays empty. The server's
// password must already be in `password` when it logs in with one.
SshResult run_ssh(const Server& server, const std::string& command,
                  const std::string& output_path);

// The askpass side: writes the password file's text, LF-ended, to standard output; the
// file is only read. Always returns 0.
int32_t askpass_reply(const std::string& path);

// Removes run_ssh's temporary files (ssh-<seconds>-<number>.pw, and the .err files that
// once held ssh's standard error) that a run ended without its clean-up (a crash, a
// kill) left in the data folder. For the start of the program, before any run: a
// running ssh's files are among them. Returns how many were removed.
int32_t remove_stale_ssh_files();

// POSIX single quoting: 'it'\''s'.
std::string shell_quote(const std::string& text);

// user@host, with ":port" when the port is not 22.
std::string server_address(const Server& server);

}  // namespace rv

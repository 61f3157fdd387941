// The user's message for a failed ssh run.
#pragma once

#include <string>

#include "engine/records.h"
#include "engine/ssh/ssh.h"

namespace rv {

// Recognises the usual failures of ssh, the login, sudo and the PostgreSQL tools from
// standard error; otherwise its last line or the exit code. Only for exit codes != 0.
std::string ssh_error_text(const SshResult& result, const Server& server);

}  // namespace rv

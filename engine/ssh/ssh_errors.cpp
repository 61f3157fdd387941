/*
 * Chooses one message for a failed run by looking for known phrases in the lowercased standard
 * error. The first match wins, so the order of the tests matters: a missing ssh, the host key, the
 * login, the network, sudo, then the PostgreSQL tools. Text that matches nothing is shown as its
 * last line, and without any text the exit code is shown.
 */
#include "engine/ssh/ssh_errors.h"

#include <initializer_list>

#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {
namespace {

// The needles must be in lower case, because the text searched has been lowered.
bool holds_any(const std::string& low, std::initializer_list<const char*> needles) {
  for (const char* needle : needles)
    if (low.find(needle) != std::string::npos) return true;
  return false;
}

std::string last_line(const std::string& err) {
  std::string line;
  // Blank lines never replace an earlier find: "a\nb\n\n" gives "b".
  for (const std::string& part : split(err, '\n')) {
    const std::string t = trim(part);
    if (!t.empty()) line = t;
  }
  return line;
}

std::string shortened(std::string line) {
  // The longer prefixes come first: with "psql: " ahead, "psql: error: x" would be cut to "error:
  // x" instead of "x".
  for (const char* prefix : {"pg_dump: error: ", "psql: error: ", "pg_dump: ", "psql: "})
    if (starts_with(line, prefix)) line.erase(0, std::char_traits<char>::length(prefix));
  if (line.size() > 200) line = line.substr(0, 200) + "…";
  return line;
}

}  // namespace

std::string ssh_error_text(const SshResult& result, const Server& server) {
  const Texts& t = texts();
  const std::string low = lower(result.err);
  const std::string line = last_line(result.err);
  // A run that never started but has text in err carries run_ssh's own message, which must get
  // through to the fallback below.
  if (result.exit_code == -1 && trim(result.err).empty()) return t.ssh_err_missing;
  if (holds_any(low, {"remote host identification has changed", "host key verification failed"}))
    return t.ssh_err_host_key;
  if (holds_any(low, {"permission denied (", "too many authentication failures"}))
    return server.use_password ? t.ssh_err_password : t.ssh_err_key;
  if (holds_any(low, {"could not resolve hostname", "connection refused", "timed out",
                      "no route to host", "network is unreachable", "connection closed by",
                      "connection reset"}))
    return format(t.ssh_err_connect, {starts_with(line, "ssh: ") ? line.substr(5) : line});
  if (holds_any(low, {"sudo: a password is required", "sudo: a terminal is required",
                      "not in the sudoers", "is not allowed to execute", "may not run sudo",
                      "sudo: command not found", "sudo: not found"}))
    return format(t.ssh_err_sudo, {server.user});
  // "sudo: psql: command not found" matches none of the sudo phrases above and is reported here as
  // missing PostgreSQL tools.
  if (holds_any(low, {"psql", "pg_dump"}) && holds_any(low, {"command not found", "not found"}))
    return t.ssh_err_no_postgres;
  if (!line.empty()) return shortened(line);
  return format(t.ssh_err_code, {std::to_string(result.exit_code)});
}

}  // namespace rv

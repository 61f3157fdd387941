#include "engine/ssh/known_hosts.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "engine/child_environment.h"
#include "engine/ssh/ssh.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "platform/process.h"

namespace rv {
namespace {

// ssh-keygen prints each key it finds with its line; a file this large is not ssh's.
constexpr size_t kFoundLimit = size_t{64} << 20;

// What `ssh -G` prints of a configuration is small; more is not ssh's answer.
constexpr size_t kConfigLimit = size_t{1} << 20;

void add_new(std::vector<std::string>& names, const std::string& name) {
  if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
    names.push_back(name);
}

// The value of one "keyword value" line of `ssh -G`'s output; "" when there is none.
std::string config_value(const std::string& config, const std::string& keyword) {
  for (const std::string& line : split(config, '\n'))
    if (starts_with(line, keyword + " ")) return trim(line.substr(keyword.size() + 1));
  return "";
}

// ssh's configuration for the server as a real call would have it: the same options and
// destination, with -G in front, so that it prints and connects nowhere.
std::string resolved_config(const Server& server) {
  platform::Child ssh;
  ssh.argv = {ssh_program(), "-G"};
  for (std::string& arg : ssh_args(server, "")) ssh.argv.push_back(std::move(arg));
  ssh.argv.pop_back();  // the remote command
  ssh.inherit_env = false;
  ssh.env = child_environment();
  ssh.out = platform::Output::capture;
  ssh.capture_limit = kConfigLimit;
  const platform::ChildResult done = platform::run_child(ssh);
  return done.started && !done.over_limit && done.exit_code == 0 ? done.out : "";
}

// A host field that ssh matches as a pattern; ssh itself records plain names only.
bool is_pattern(const std::string& line) {
  const size_t end = line.find_first_of(" \t");
  return line.substr(0, end).find_first_of("*?!") != std::string::npos;
}

// Adds the numbers of the lines that hold a plain key for the name. ssh-keygen -F finds
// hashed lines too and tells each as "# Host <name> found: line <n>", followed by the
// line's marker (REVOKED, CA) when it has one. It only reads the file. False when it
// could not tell.
bool find_key_lines(const std::string& path, const std::string& name, std::set<size_t>& lines) {
  platform::Child keygen;
  // getopt takes the word after -F as its value whatever it begins with, so a host
  // cannot act as an option.
  keygen.argv = {"ssh-keygen", "-F", name, "-f", path};
  keygen.inherit_env = false;
  keygen.env = child_environment();
  keygen.out = platform::Output::capture;
  keygen.capture_limit = kFoundLimit;
  const platform::ChildResult done = platform::run_child(keygen);
  if (!done.started || done.over_limit) return false;
  if (done.exit_code == 1) return true;  // no line for the name
  if (done.exit_code != 0) return false;
  const std::string prefix = "# Host " + name + " found: line ";
  for (const std::string& line : split(done.out, '\n')) {
    if (!starts_with(line, prefix)) continue;
    size_t at = prefix.size();
    size_t number = 0;
    bool digits = false;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
      number = number * 10 + size_t(line[at] - '0');
      digits = true;
    }
    if (digits && trim(line.substr(at)).empty()) lines.insert(number);
  }
  return true;
}

// The text without the numbered lines (counted from 1, each ended by LF) that ssh
// wrote; a pattern line stays.
std::string without_lines(const std::string& text, const std::set<size_t>& lines) {
  std::string kept;
  size_t number = 1;
  for (size_t at = 0; at < text.size(); ++number) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (!lines.count(number) || is_pattern(text.substr(at, next - at)))
      kept.append(text, at, next - at);
    at = next;
  }
  return kept;
}

}  // namespace

std::vector<std::string> known_host_names(const Server& server) {
  const std::string host = lower(server.host);
  std::vector<std::string> names = {"[" + host + "]:" + std::to_string(server.port)};
  // ssh writes the bare host for its default port.
  if (server.port == 22) names.push_back(host);
  return names;
}

std::vector<std::string> recorded_host_names(const Server& server) {
  std::vector<std::string> names;
  const std::string config = resolved_config(server);
  const std::string alias = config_value(config, "hostkeyalias");
  const std::string hostname = config_value(config, "hostname");
  if (!alias.empty()) {
    // ssh records the alias alone, without the port.
    add_new(names, alias);
  } else if (!hostname.empty()) {
    Server resolved = server;
    resolved.host = hostname;
    for (const std::string& name : known_host_names(resolved)) add_new(names, name);
  }
  for (const std::string& name : known_host_names(server)) add_new(names, name);
  return names;
}

bool same_address(const Server& a, const Server& b) {
  return a.port == b.port && lower(a.host) == lower(b.host);
}

bool forget_host_keys(const Server& gone, const std::vector<Server>& staying) {
  for (const Server& s : staying)
    if (same_address(s, gone)) return true;
  const std::string path = join_path(data_folder(), "known_hosts");
  if (regular_file_size(path) < 0) return true;  // none, or not one of ssh's making
  std::vector<std::string> names = recorded_host_names(gone);
  // Two servers may reach one host under different names (an alias and its address).
  for (const Server& s : staying)
    for (const std::string& name : recorded_host_names(s))
      names.erase(std::remove(names.begin(), names.end(), name), names.end());
  std::set<size_t> lines;
  for (const std::string& name : names)
    if (!find_key_lines(path, name, lines)) return false;
  if (lines.empty()) return true;
  // Read after the look-up: an ssh running meanwhile only appends, past those lines.
  std::string text;
  if (!read_file(path, text)) return false;
  const std::string kept = without_lines(text, lines);
  return kept == text || write_file(path, kept);
}

}  // namespace rv

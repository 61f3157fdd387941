#include "engine/ssh/known_hosts.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "engine/child_environment.h"
#include "engine/ssh/ssh.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace rv {
namespace {

// ssh-keygen prints each key it finds with its line; a file this large is not ssh's.
constexpr size_t kFoundLimit = size_t{64} << 20;

// What `ssh -G` prints of a configuration is small; more is not ssh's answer.
constexpr size_t kConfigLimit = size_t{1} << 20;

// Enough of ssh-keygen's complaint to tell why.
constexpr size_t kComplaintLimit = 4096;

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

// What the user's configuration makes of a server's host; both empty when ssh could
// not tell in time.
struct Resolved {
  std::string alias;     // HostKeyAlias
  std::string hostname;  // HostName
};

// ssh's configuration for the server as a real call would have it: the same options and
// destination, with -G in front, so that it prints and connects nowhere.
Resolved resolve(const Server& server) {
  platform::Child ssh;
  ssh.argv = {ssh_program(), "-G"};
  for (std::string& arg : ssh_args(server, "")) ssh.argv.push_back(std::move(arg));
  ssh.argv.pop_back();  // the remote command
  // A "Match exec" command sees this environment: never the program's secrets.
  ssh.inherit_env = false;
  ssh.env = child_environment();
  ssh.out = platform::Output::capture;
  ssh.capture_limit = kConfigLimit;
  ssh.time_limit = kResolveSeconds;
  const platform::ChildResult done = platform::run_child(ssh);
  if (!done.started || done.over_limit || done.timed_out || done.exit_code != 0) return {};
  return {config_value(done.out, "hostkeyalias"), config_value(done.out, "hostname")};
}

std::vector<std::string> names_of(const Server& server, const Resolved& resolved) {
  std::vector<std::string> names;
  if (!resolved.alias.empty()) {
    // ssh records the alias alone, without the port.
    add_new(names, resolved.alias);
  } else if (!resolved.hostname.empty()) {
    Server at = server;
    at.host = resolved.hostname;
    for (const std::string& name : known_host_names(at)) add_new(names, name);
  }
  for (const std::string& name : known_host_names(server)) add_new(names, name);
  return names;
}

// The names a staying server's key may be checked under: those it is recorded under,
// and the bare host, which ssh accepts for any port of that host.
std::vector<std::string> staying_names(const Server& server) {
  const Resolved resolved = resolve(server);
  std::vector<std::string> names = names_of(server, resolved);
  add_new(names, lower(resolved.hostname));
  add_new(names, lower(server.host));
  return names;
}

// The host field of a known_hosts line (after any leading blanks), and whether a marker
// (@revoked, @cert-authority) stands before it.
struct HostField {
  std::string hosts;
  bool marked = false;
};

HostField host_field(const std::string& line) {
  const char* const blanks = " \t";
  HostField field;
  size_t at = line.find_first_not_of(blanks);
  for (int word = 0; word < 2 && at != std::string::npos; ++word) {
    const size_t end = line.find_first_of(blanks, at);
    field.hosts = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (field.hosts.empty() || field.hosts[0] != '@') break;
    field.marked = true;
    at = end == std::string::npos ? end : line.find_first_not_of(blanks, end);
    field.hosts.clear();
  }
  return field;
}

// ssh itself writes plain names without a marker; anything else a person wrote.
bool written_by_a_person(const std::string& line) {
  const HostField field = host_field(line);
  return field.marked || field.hosts.find_first_of("*?!") != std::string::npos;
}

// Adds the numbers of the lines that hold a plain key for the name. ssh-keygen -F finds
// hashed lines too and tells each as "# Host <name> found: line <n>", followed by the
// line's marker (REVOKED, CA) when it has one. It only reads the file. "" when done,
// else why it could not tell.
std::string find_key_lines(const std::string& path, const std::string& name,
                           std::set<size_t>& lines) {
  platform::Child keygen;
  // getopt takes the word after -F as its value whatever it begins with, so a host
  // cannot act as an option.
  keygen.argv = {"ssh-keygen", "-F", name, "-f", path};
  keygen.inherit_env = false;
  keygen.env = child_environment();
  keygen.out = platform::Output::capture;
  keygen.capture_limit = kFoundLimit;
  keygen.err = platform::Output::capture;
  keygen.err_limit = kComplaintLimit;
  keygen.time_limit = kKeygenSeconds;
  const platform::ChildResult done = platform::run_child(keygen);
  const Texts& t = texts();
  if (!done.started) return t.keys_keygen_missing;
  if (done.timed_out) return t.keys_keygen_silent;
  if (done.over_limit) return "ssh-keygen: " + std::to_string(kFoundLimit) + " bytes";
  if (done.exit_code == 1) return "";  // no line for the name
  if (done.exit_code != 0) {
    const std::string complaint = trim(done.err.substr(0, done.err.find('\n')));
    return complaint.empty() ? "ssh-keygen: " + std::to_string(done.exit_code) : complaint;
  }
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
  return "";
}

// The text without the numbered lines (counted from 1, each ended by LF) that ssh
// wrote; a line a person wrote stays.
std::string without_lines(const std::string& text, const std::set<size_t>& lines) {
  std::string kept;
  size_t number = 1;
  for (size_t at = 0; at < text.size(); ++number) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (!lines.count(number) || written_by_a_person(text.substr(at, next - at)))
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
  return names_of(server, resolve(server));
}

bool same_address(const Server& a, const Server& b) {
  return a.port == b.port && lower(a.host) == lower(b.host);
}

std::string forget_host_keys(const Server& gone, const std::vector<Server>& staying) {
  for (const Server& s : staying)
    if (same_address(s, gone)) return "";
  const std::string path = join_path(data_folder(), "known_hosts");
  if (regular_file_size(path) < 0) return "";  // none, or not one of ssh's making
  const auto failed = [&](const std::string& why) {
    return format(texts().keys_not_forgotten, {path, why});
  };
  std::set<size_t> lines;
  for (const std::string& name : recorded_host_names(gone)) {
    const std::string why = find_key_lines(path, name, lines);
    if (!why.empty()) return failed(why);
  }
  // A line a staying server is checked against stays, under whichever name: two servers
  // may reach one host under different names (an alias and its address).
  for (const Server& s : staying) {
    if (lines.empty()) break;
    std::set<size_t> needed;
    for (const std::string& name : staying_names(s)) {
      const std::string why = find_key_lines(path, name, needed);
      if (!why.empty()) return failed(why);
    }
    for (size_t line : needed) lines.erase(line);
  }
  if (lines.empty()) return "";
  // Read after the look-up: an ssh running meanwhile only appends, past those lines.
  std::string text;
  const FileRead read = read_data_file(path, text);
  if (read.state == FileState::missing) return "";
  if (read.state != FileState::read) return failed(read.reason);
  const std::string kept = without_lines(text, lines);
  if (kept == text) return "";
  if (!write_file(path, kept)) return failed(platform::last_failure());
  return "";
}

}  // namespace rv

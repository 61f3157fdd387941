#include "engine/ssh/known_hosts.h"

#include <cstddef>
#include <set>

#include "engine/child_environment.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "platform/process.h"

namespace rv {
namespace {

// ssh-keygen prints each key it finds with its line; a file this large is not ssh's.
constexpr size_t kFoundLimit = size_t{64} << 20;

bool same_host_and_port(const Server& a, const Server& b) {
  return a.port == b.port && lower(a.host) == lower(b.host);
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

// The text without the numbered lines (counted from 1, each ended by LF).
std::string without_lines(const std::string& text, const std::set<size_t>& lines) {
  std::string kept;
  size_t number = 1;
  for (size_t at = 0; at < text.size(); ++number) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (!lines.count(number)) kept.append(text, at, next - at);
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

bool forget_host_keys(const Server& gone, const std::vector<Server>& staying) {
  for (const Server& s : staying)
    if (same_host_and_port(s, gone)) return true;
  const std::string path = join_path(data_folder(), "known_hosts");
  if (regular_file_size(path) < 0) return true;  // none, or not one of ssh's making
  std::set<size_t> lines;
  for (const std::string& name : known_host_names(gone))
    if (!find_key_lines(path, name, lines)) return false;
  if (lines.empty()) return true;
  // Read after the look-up: an ssh running meanwhile only appends, past those lines.
  std::string text;
  if (!read_file(path, text)) return false;
  return write_file(path, without_lines(text, lines));
}

}  // namespace rv

#include "engine/ssh/ssh_options.h"

#include <set>

#include "engine/asked_once.h"
#include "engine/child_environment.h"
#include "engine/ssh/ssh.h"
#include "platform/process.h"

namespace rv {
namespace {

// `ssh -G -F none` reads nothing and connects nowhere: it answers at once.
constexpr double kAskSeconds = 5;

// The PATHs whose ssh let an ask time out: the others would too. Only touched by `ask`,
// which asked_once runs under its lock.
std::set<std::string>& silent_paths() {
  static auto* paths = new std::set<std::string>;  // never destroyed: a worker may ask at exit
  return *paths;
}

// ssh checks every -o before anything else and prints the configuration it would use.
bool ask(const std::string& option) {
  const std::string path = search_path();
  if (silent_paths().count(path)) return false;
  platform::Child ssh;
  ssh.argv = {ssh_program(), "-G", "-F", "none", "-o", option, "x"};
  ssh.inherit_env = false;
  ssh.env = child_environment();
  ssh.time_limit = kAskSeconds;
  const platform::ChildResult done = platform::run_child(ssh);
  if (done.timed_out) silent_paths().insert(path);
  return done.started && !done.timed_out && done.exit_code == 0;
}

}  // namespace

bool ssh_knows(const std::string& option) {
  return asked_once("ssh -o " + option, [&] { return ask(option); });
}

}  // namespace rv

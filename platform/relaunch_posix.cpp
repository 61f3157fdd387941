#include "platform/relaunch.h"

#include "platform/command_line.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace rv::platform {

std::vector<std::string> own_arguments() {
  std::vector<std::string> args = process_arguments();
  if (!args.empty()) args.erase(args.begin());  // the program name
  return args;
}

namespace {

// argv or envp for an exec: pointers into `items`, then a null.
std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const std::string& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// What the spawned program is given; everything is prepared before the fork, so the
// forked middle process allocates nothing.
struct Spawn {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool ready = false;

  Spawn() {
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    if (posix_spawnattr_init(&attributes) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSID) == 0;
  }
  ~Spawn() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

bool start_detached(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  Spawn spawn;
  if (!spawn.ready) return false;
  std::vector<std::string> line = {path};
  line.insert(line.end(), args.begin(), args.end());
  const std::vector<char*> argv = c_strings(line);
  const std::vector<char*> envp = c_strings(env);

  // A middle process starts the program and ends at once; reaping it here leaves the
  // program to the system (or the nearest subreaper), never a zombie of ours. Its exit
  // status carries whether the program could be started.
  const pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    pid_t program = 0;
    const int failed = posix_spawn(&program, path.c_str(), &spawn.actions, &spawn.attributes,
                                   argv.data(), envp.data());
    _exit(failed ? 1 : 0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void replace_process(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& env) {
  std::vector<std::string> line = {path};
  line.insert(line.end(), args.begin(), args.end());
  const std::vector<char*> argv = c_strings(line);
  const std::vector<char*> envp = c_strings(env);
  ::execve(path.c_str(), argv.data(), envp.data());
}

bool take_variable(const char* name) {
  if (!std::getenv(name)) return false;
  ::unsetenv(name);
  return true;
}

}  // namespace rv::platform

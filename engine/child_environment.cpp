/*
 * Copies the current process environment and removes two named entries from the copy, leaving the
 * process's own unchanged.
 */
#include "engine/child_environment.h"

#include "engine/environment_names.h"
#include "platform/process.h"

namespace rv {

std::vector<std::string> child_environment() {
  std::vector<std::string> env = platform::environment();
  for (const char* secret : {env::token, env::ssh_pass}) platform::remove_env_entry(env, secret);
  return env;
}

}  // namespace rv

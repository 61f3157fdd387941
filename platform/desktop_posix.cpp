/*
 * Builds the autostart path from environment variables, and opens paths through a child process
 * that a detached thread waits for.
 */
#include "platform/desktop.h"

#include <cstdlib>
#include <thread>

#include "platform/paths.h"
#include "platform/spawn_posix.h"

namespace rv::platform {

std::string autostart_folder() {
  const std::string config = xdg_folder("XDG_CONFIG_HOME");
  if (!config.empty()) return config + "/autostart";
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, else the result would be "/.config/autostart".
  if (home && *home) return std::string(home) + "/.config/autostart";
  return "";
}

bool desktop_open(const std::string& path) {
  if (path.empty()) return false;
  ChildSpec spec;
  // xdg-open reads a leading "-" as an option of its own.
  spec.argv = {"xdg-open", path[0] == '-' ? "./" + path : path};
  const long pid = start_child(spec);
  if (pid <= 0) return false;
  // The pid is captured by value because the thread can outlive this call.
  std::thread([pid] { wait_child(pid); }).detach();
  return true;
}

}  // namespace rv::platform

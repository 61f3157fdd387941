/*
 * Takes the address from the environment, else builds one from a socket found on disk, without
 * connecting to see whether a bus answers.
 */
#include "platform/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/paths.h"

namespace rv::platform {

std::string session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Set but empty counts as unset.
  if (address && *address) return address;
  const std::string runtime = xdg_folder("XDG_RUNTIME_DIR");
  if (runtime.empty()) return "";
  const std::string socket = runtime + "/bus";
  struct stat st;
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  return "unix:path=" + socket;
}

}  // namespace rv::platform

#include "platform/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace rv::platform {

std::string session_bus_address() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st;
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  return "unix:path=" + socket;
}

}  // namespace rv::platform

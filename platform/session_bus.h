// The desktop session's message bus.
#pragma once

#include <string>

namespace rv::platform {

// DBUS_SESSION_BUS_ADDRESS, else the socket $XDG_RUNTIME_DIR/bus when there is one;
// "" when the session has no bus. Nothing is started to find one: the bus libraries
// would otherwise launch a bus of their own on the X display.
std::string session_bus_address();

}  // namespace rv::platform

// What the installed ssh knows of the options the program passes. Clients still in use
// predate some of them, and an ssh stops at an option it does not know before it
// connects ("Bad configuration option", exit 255).
#pragma once

#include <string>

namespace rv {

// Whether the ssh that ssh_program() names on PATH now accepts the option ("Name=value"),
// as that ssh itself tells without reading any configuration or connecting anywhere.
// Asked once per PATH for the program's run, within a few seconds; false when it could
// not tell. Waits for a child: never on the window's thread. Safe from any thread.
bool ssh_knows(const std::string& option);

}  // namespace rv

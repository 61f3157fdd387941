// Start at login: an autostart entry of the desktop session that starts the running
// executable with -iconic, or, in the sandboxed mode (QEL_VXQBK_CONFIG), a launch-agent
// property list in the data folder that no desktop reads, so a test never changes the
// user's log-on.
#pragma once

#include <string>
#include <vector>

namespace rv {

// Turns start at login on or off; true when the wanted state is now in place (turning
// off what is not there succeeds).
bool set_run_at_login(bool on);
// True when the entry is there and starts this executable.
bool run_at_login();

// The autostart entry's path and text for an executable; its Exec value.
std::string autostart_entry_path();
std::string autostart_entry(const std::string& exe);
std::string exec_line(const std::string& exe);
// One argument of an Exec line: in double quotes, with " ` $ \ escaped and % doubled,
// then written as a Desktop Entry string value (\ doubled, control characters escaped).
std::string desktop_exec_quote(const std::string& argument);
// The arguments an Exec value stands for, read the way a desktop reads it (string
// escapes, then quoting; field codes such as %f dropped, %% a plain %).
std::vector<std::string> desktop_exec_arguments(const std::string& value);

// The sandboxed mode's property list: its path and its text for an executable.
std::string login_plist_path();
std::string login_plist(const std::string& exe);
// & < > and " as XML entities; every other byte unchanged.
std::string xml_escape(const std::string& text);

// True when one of the arguments after the program's own name is exactly "-iconic".
bool started_iconic();
bool iconic_switch(const std::vector<std::string>& arguments);
// The arguments (after the program's name) without every one that is exactly "-iconic",
// the others in order.
std::vector<std::string> without_iconic(const std::vector<std::string>& arguments);

}  // namespace rv

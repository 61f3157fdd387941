// What the program hands to the user's desktop session: the folder it reads autostart
// entries from, and opening a folder or file with the desktop's own program for it.
#pragma once

#include <string>

namespace rv::platform {

// $XDG_CONFIG_HOME/autostart (an absolute value only, as desktops read it), else
// $HOME/.config/autostart; "" when neither is known.
std::string autostart_folder();

// Hands the path to xdg-open, started without a shell, and returns without waiting:
// its exit is collected in the background, so no finished child lingers. False when
// it could not be started.
bool desktop_open(const std::string& path);

}  // namespace rv::platform

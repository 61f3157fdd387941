// The notification-area icon. This build has none yet: creating it answers "no icon",
// so the window minimizes to the task bar and the tooltip, menu and balloon calls do
// nothing.
#pragma once

#include <string>

namespace rv {

// Creates the icon; true when it is shown.
bool tray_create();
// The icon exists and is shown.
bool tray_shown();
// A new tooltip, while shown.
void tray_set_tip(const std::string& text);
// A balloon, while shown.
void tray_notify(const std::string& title, const std::string& text);

}  // namespace rv

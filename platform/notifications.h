// Desktop notifications: the freedesktop notification service on the session bus.
#pragma once

#include <string>

namespace rv::platform {

// Sends a notification from `app` without waiting for an answer; false when there is
// no session bus to send it on. A bus without a notification service shows nothing.
bool desktop_notify(const std::string& app, const std::string& title, const std::string& text);

}  // namespace rv::platform

// The lock that lets one instance of the program run per logged-on user.
#pragma once

#include <string>

namespace rv::platform {

// The lock file: "VelmoraStudio.VantoryBackups" in XDG_RUNTIME_DIR (the login's own
// runtime folder), else "/tmp/VelmoraStudio.VantoryBackups-<uid>".
std::string instance_lock_path();

// Takes the lock for the life of the process: an exclusive flock on the lock file,
// whose descriptor is never closed, so the system releases it when the process ends.
// False when another process holds it or the file cannot be opened.
bool take_instance_lock();

// Gives the lock up before the process ends, so that a program started next (the other
// build after a language switch) can take it at once. Nothing happens when it is not held.
void release_instance_lock();

}  // namespace rv::platform

// The lock that lets one instance of the program run on a data folder.
#pragma once

#include <string>

namespace rv::platform {

enum class LockOutcome {
  taken,         // this process holds it now (or already did)
  held,          // another process holds it
  not_owned,     // the file belongs to another user: whoever owns it could hold it forever
  not_regular,   // the path is a link, a folder or another kind of file
  failed,        // the file cannot be opened or locked; `reason` says why
};

struct LockResult {
  LockOutcome outcome = LockOutcome::failed;
  std::string reason;  // the system's words, for `failed`
};

// Takes the lock at `path` for the life of the process: an exclusive flock on a
// regular file of this user (created 0600 when missing, never through a link; opened
// for reading alone when it cannot be written), whose descriptor is never closed, so
// the system releases it when the process ends. Once one lock is taken, every later
// call reports `taken`.
LockResult take_instance_lock(const std::string& path);

// Gives the lock up before the process ends, so that a program started next (the other
// build after a language switch) can take it at once. Nothing happens when it is not held.
void release_instance_lock();

}  // namespace rv::platform

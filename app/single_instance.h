// One instance per logged-on user, unless the data folder is redirected.
#pragma once

namespace rv {

// True when this process may go on: the data folder is redirected (QEL_VXQBK_CONFIG
// set), or the single-instance lock was taken now. A lock file that is not this user's
// own regular file, or cannot be opened, is left alone for one in the data folder; when
// that cannot be taken either, standard error says so and this process goes on as the
// only copy. False only when another running copy holds the lock.
bool single_instance();

// Gives the lock up early, before this process starts the other build.
void release_single_instance();

}  // namespace rv

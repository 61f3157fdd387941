// One instance per logged-on user, unless the data folder is redirected.
#pragma once

namespace rv {

// True when this process may go on: the data folder is redirected (QEL_VXQBK_CONFIG
// set), or the single-instance lock was taken now. False when another instance holds
// it or it cannot be taken.
bool single_instance();

// Gives the lock up early, before this process starts the other build.
void release_single_instance();

}  // namespace rv

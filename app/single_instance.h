// One instance per data folder, unless the data folder is redirected.
#pragma once

namespace rv {

// True when this process may go on: the data folder is redirected (QEL_VXQBK_CONFIG
// set), or the single-instance lock, the file "VelmoraStudio.VantoryBackups" in the data
// folder, was taken now. When that file is not this user's own regular file or cannot be
// opened, standard error says so and this process goes on as the only copy. False only
// when another running copy holds the lock.
bool single_instance();

// Gives the lock up early, before this process starts the other build.
void release_single_instance();

}  // namespace rv

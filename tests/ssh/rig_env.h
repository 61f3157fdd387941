// The rig of the rig test binaries: started once for the whole binary, stopped at exit.
#pragma once

#include <string>

#include "engine/records.h"
#include "tests/ssh/rig.h"
#include "tests/ssh/rig_environment.h"

namespace sshtest {

// The databases the rig holds.
extern const char* const kDatabases[5];
using rig::key_server;
using rig::password_server;

}  // namespace sshtest

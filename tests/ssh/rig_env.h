// The rig of the rig test binaries: started once for the whole binary, stopped at exit.
#pragma once

#include <string>

#include "engine/records.h"
#include "tests/ssh/rig.h"

namespace sshtest {

// The running rig; the test fails with the reason when it could not start.
rig::Rig* the_rig();
#define NEED_RIG()                                                   \
  rig::Rig* rig_ptr = sshtest::the_rig();                            \
  if (!rig_ptr) FAIL() << "SSH rig not running: " << sshtest::rig_error(); \
  rig::Rig& rig = *rig_ptr
const std::string& rig_error();

// The databases the rig holds.
extern const char* const kDatabases[5];
using rig::key_server;
using rig::password_server;

}  // namespace sshtest

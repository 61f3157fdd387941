// One SSH rig for a whole test binary: started before the first test with the databases
// the binary asks for, stopped after the last.
#pragma once

#include <string>
#include <vector>

#include "tests/ssh/rig.h"

namespace rig {

struct Database {
  std::string name;
  int rows = 10;
};

// Registers the rig as a GoogleTest environment; call it once, at static initialisation.
bool register_environment(std::vector<Database> databases);
// The running rig, or null (then environment_error() says why).
Rig* environment_rig();
const std::string& environment_error();

}  // namespace rig

// In a test: `rig` is the running rig, or the test fails with the reason it is not.
#define NEED_RIG()                                                                       \
  rig::Rig* rig_ptr = rig::environment_rig();                                            \
  if (!rig_ptr) FAIL() << "SSH rig not running: " << rig::environment_error();           \
  rig::Rig& rig = *rig_ptr

// The rig of the rig test binaries: started once for the whole binary, stopped at exit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/records.h"
#include "tests/ssh/rig.h"
#include "tests/ssh/rig_environment.h"

namespace sshtest {

// The databases the rig holds.
extern const char* const kDatabases[5];
// Whether the file is a sound pg_dump archive of the database: it restores, and its table
// of contents names the database and its marker table.
testing::AssertionResult restorable(const std::string& file, const std::string& db);
using rig::key_server;
using rig::password_server;

}  // namespace sshtest

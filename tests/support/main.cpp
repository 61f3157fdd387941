// The test binaries' entry point. Like the program, a test binary that runs ssh in
// password mode is its own askpass program, so that answer comes before anything else.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/environment_names.h"
#include "engine/ssh/ssh.h"
#include "engine/store/files.h"

int main(int argc, char** argv) {
  if (const char* askpass = std::getenv(rv::env::askpass)) return rv::askpass_reply(askpass);
  // Started by ssh as its askpass program, but without the password file's variable: a
  // test run here would start ssh again, which would start this again, without end.
  const char* ssh_askpass = std::getenv("SSH_ASKPASS");
  if (ssh_askpass && ssh_askpass == rv::exe_path()) {
    std::fprintf(stderr, "started as ssh's askpass program without %s: no tests run\n",
                 rv::env::askpass);
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The test binaries' entry point. Like the program, a test binary that runs ssh in
// password mode is its own askpass program, so that answer comes before anything else.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/environment_names.h"
#include "engine/ssh/ssh.h"

int main(int argc, char** argv) {
  if (const char* askpass = std::getenv(rv::env::askpass)) return rv::askpass_reply(askpass);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

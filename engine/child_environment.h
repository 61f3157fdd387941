// The environment the program's children (curl, ssh) start with.
#pragma once

#include <string>
#include <vector>

namespace rv {

// The program's own environment less the variables that carry a secret (the live
// tests' token and password): secrets reach a child only by standard input or a
// protected file, never in a variable that any of its own children would inherit.
std::vector<std::string> child_environment();

}  // namespace rv

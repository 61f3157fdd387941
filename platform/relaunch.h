// Handing the process's start over to another program that lives on by itself.
#pragma once

#include <string>
#include <vector>

namespace rv::platform {

// This process's own command-line arguments after the program name, each as it was
// given.
std::vector<std::string> own_arguments();

// Starts the program at `path` (no search, no shell) with `args` as its arguments after
// the program name, in this process's working folder and environment. The program is
// detached: it runs in a session of its own, is not this process's child (nothing is
// left to reap) and inherits none of this process's descriptors; its standard input and
// output are /dev/null. True when the program was started.
bool start_detached(const std::string& path, const std::vector<std::string>& args);

}  // namespace rv::platform

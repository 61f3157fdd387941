// The running process's own command line, as the system started it.
#pragma once

#include <string>
#include <vector>

namespace rv::platform {

// argv of this process, argv[0] first; empty when it cannot be read.
std::vector<std::string> process_arguments();

}  // namespace rv::platform

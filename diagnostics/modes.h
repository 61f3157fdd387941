// The diagnostic modes the executables hand to their main window, in the order they are
// tried after the askpass reply.
#pragma once

#include <vector>

#include "app/form1.h"

namespace rv {

const std::vector<Form1::Mode>& diagnostic_modes();

}  // namespace rv

// The live test against a real panel: one whole backup run without the window, each
// step printed as a plain line on standard output.
#pragma once

#include <string>

#include "engine/records.h"

namespace rv {

// Prints the line for one event of the run and counts stored files (ok) and failures.
void print_run_event(const Ev& ev, int& ok, int& errors);

// Lists the instances at `address` and backs up each one (or only QEL_VXQBK_INSTANCE)
// into QEL_VXQBK_OUT with QEL_VXQBK_TOKEN. 0 when at least one file was stored, else 1.
int live_test(const std::string& address);

}  // namespace rv

// Test seam for replace_file and append_file: makes writes stop part-way, as a full
// disk, a crash or a power cut would.
#pragma once

#include <cstdint>

namespace rv::platform {

// From now on every replace_file and append_file writes at most `bytes` bytes and then
// fails; a negative value restores normal writing.
void set_write_fault(int64_t bytes);

}  // namespace rv::platform

// Console output of the diagnostic modes.
#pragma once

namespace rv {

// printf to standard output, flushed at once, so that a long run shows its progress as
// it comes and a reader on a pipe sees every line before the process ends.
void print_now(const char* format_text, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rv

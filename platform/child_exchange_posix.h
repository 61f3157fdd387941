// Feeding a running child its input and reading its captured streams until it ends.
// Private to platform/: run_child's loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/posix_io.h"

namespace rv::platform {

using Clock = std::chrono::steady_clock;

// One captured stream: appended to `text` up to its limit (0: none).
struct Capture {
  posix_io::Fd fd;
  std::string* text = nullptr;
  size_t limit = 0;
  bool over = false;
};

enum class Exchanged {
  ended,       // the child has ended, and what its streams held then has been read
  closed,      // every stream closed and the input fed while it runs (or polling failed)
  over_limit,  // a stream passed its limit (that stream's `over` says which)
  timed_out,   // the deadline passed
};

// Feeds the input and drains the captured streams together, so a child that writes
// much before it has read all its input never stalls against this program. The child
// must not have been reaped. Its end ends the exchange, whoever else still holds its
// streams (what it started, say): all it wrote is in them by then, and nothing written
// after that is waited for.
Exchanged exchange(long pid, posix_io::Fd& input_fd, const std::string& input,
                   Capture (&captures)[2], const std::optional<Clock::time_point>& deadline);

}  // namespace rv::platform

// The event loop's wake-up pipe. FLTK 1.3 wakes its loop from other threads through a
// pipe whose reading end blocks, and after one look at its descriptors it calls every
// handler that was ready then, in turn. A loop nested in an earlier handler (a message
// box or the hidden-in-tray loop, opened by a click or the close box) may empty the pipe
// meanwhile; the outer loop's read of it then waits for a wake-up that may never come,
// and the window freezes. A read that does not block finds nothing and goes on.
#pragma once

#include <functional>

namespace rv::platform {

// Runs `opens_pipes`; the reading end of every pipe it opened never blocks afterwards.
void with_nonblocking_pipe_reads(const std::function<void()>& opens_pipes);

}  // namespace rv::platform

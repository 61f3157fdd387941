// The panel job's waits. The program keeps these values; the tests shorten them so that
// a whole polling session takes milliseconds instead of minutes.
#pragma once

#include <cstdint>

namespace rv {

struct RunnerTimings {
  int32_t step_ms = 100;     // one step of every wait, and of every look at the cancel flag
  int32_t first_wait = 3;    // seconds between the new-backup request and the first poll
  int32_t poll_wait = 10;    // seconds between two polls
  int64_t deadline = 14400;  // seconds allowed for the panel's task
};

// The timings in force for every run of this process.
RunnerTimings& runner_timings();

}  // namespace rv

// The designer's repeating timer: once armed it ticks on the main thread every
// interval seconds until its running flag is cleared.
#pragma once

#include <functional>
#include <vector>

struct QelTimer {
  QelTimer(double interval = 0, std::function<void()> on_tick = {});
  ~QelTimer();
  QelTimer(const QelTimer&) = delete;
  QelTimer& operator=(const QelTimer&) = delete;

  // The FLTK timeout callback; data is the timer. It re-arms before calling on_tick,
  // so the period does not drift with the time on_tick takes.
  static void tick(void* data);

  double interval;
  bool running = false;
  std::function<void()> on_tick;
};

// Every timer of the process, in construction order; the run function arms them.
extern std::vector<QelTimer*> timer_registry;

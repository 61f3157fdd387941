#include "forms/qel_timer.h"

#include <FL/Fl.H>

#include <algorithm>

std::vector<QelTimer*> timer_registry;

QelTimer::QelTimer(double interval, std::function<void()> on_tick)
    : interval(interval), on_tick(std::move(on_tick)) {
  timer_registry.push_back(this);
}

// The program never destroys its timer; a destroyed one (in tests, say) must not stay
// reachable from the registry or from a pending timeout.
QelTimer::~QelTimer() {
  Fl::remove_timeout(QelTimer::tick, this);
  timer_registry.erase(std::remove(timer_registry.begin(), timer_registry.end(), this),
                       timer_registry.end());
}

void QelTimer::tick(void* data) {
  QelTimer* timer = static_cast<QelTimer*>(data);
  if (!timer->running) return;
  Fl::repeat_timeout(timer->interval, QelTimer::tick, timer);
  if (timer->on_tick) timer->on_tick();
}

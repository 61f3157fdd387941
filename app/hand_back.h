// How a worker thread hands a result to the main thread.
#pragma once

#include <FL/Fl.H>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/records.h"

namespace rv {

// On the main thread, before any wake-up: FLTK's cross-thread wake-ups (Fl::lock), with a
// wake-up pipe whose read never holds the loop up after a nested loop emptied it.
void enable_wake_ups();

// Posts data to handler on the main thread (FLTK's wake-up queue, first in, first
// out). When the queue is full the worker waits briefly and posts again, so that no
// result is lost and each is freed by its handler.
void post_awake(Fl_Awake_Handler handler, void* data);

// Hands a heap event to the main thread, which owns it from here on. The event waits in
// a queue of the program's own, not in FLTK's, so that the main thread can take every
// event handed over so far at any moment (a quit does); FLTK's queue only carries the
// wake-up that has Form1::on_awake take them.
void post_event(Ev* ev);

// On the main thread: the events handed over and not yet taken, in the order posted.
std::vector<std::unique_ptr<Ev>> take_events();

// A worker's end, for a main thread that must not end the process before the worker's
// last results are handed over (a quit). The worker marks it as its last step.
class WorkerEnd {
 public:
  void mark();
  // True once marked; waits `seconds` at most for it, so that a worker stuck elsewhere
  // never holds up the caller for longer.
  bool wait(double seconds);

 private:
  std::mutex lock_;
  std::condition_variable marked_;
  bool ended_ = false;
};

}  // namespace rv

// How a worker thread hands a result to the main thread.
#pragma once

#include <FL/Fl.H>

#include <memory>
#include <vector>

#include "engine/records.h"

namespace rv {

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

}  // namespace rv

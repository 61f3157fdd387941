// How a worker thread hands a result to the main thread.
#pragma once

#include <FL/Fl.H>

#include "engine/records.h"

namespace rv {

// Posts data to handler on the main thread (FLTK's wake-up queue, first in, first
// out). When the queue is full the worker waits briefly and posts again, so that no
// result is lost and each is freed by its handler.
void post_awake(Fl_Awake_Handler handler, void* data);

// Posts a heap event to Form1::on_awake, which owns it from here on.
void post_event(Ev* ev);

}  // namespace rv

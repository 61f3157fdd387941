/*
 * Retries a refused wake-up post every 2 ms, so the caller blocks until FLTK has queued it.
 */
#include "app/hand_back.h"

#include <chrono>
#include <thread>

#include "app/form1.h"

namespace rv {

void post_awake(Fl_Awake_Handler handler, void* data) {
  while (Fl::awake(handler, data) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void post_event(Ev* ev) { post_awake(Form1::on_awake, ev); }

}  // namespace rv

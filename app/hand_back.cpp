#include "app/hand_back.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "app/form1.h"
#include "platform/wake_pipe.h"

namespace rv {
namespace {

struct Mailbox {
  std::mutex lock;
  std::vector<std::unique_ptr<Ev>> events;
};

// Never destroyed: a detached worker may still post while the process ends.
Mailbox& mailbox() {
  static Mailbox* box = new Mailbox;
  return *box;
}

}  // namespace

void enable_wake_ups() {
  platform::with_nonblocking_pipe_reads([] { Fl::lock(); });
}

void post_awake(Fl_Awake_Handler handler, void* data) {
  while (Fl::awake(handler, data) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void post_event(Ev* ev) {
  std::unique_ptr<Ev> owned(ev);
  Mailbox& box = mailbox();
  bool first = false;
  {
    const std::lock_guard<std::mutex> hold(box.lock);
    first = box.events.empty();
    box.events.push_back(std::move(owned));
  }
  // One wake-up per batch: events posted before it is handled are taken along with the
  // first, and one posted after a take finds the queue empty and wakes again.
  if (first) post_awake(Form1::on_awake, nullptr);
}

std::vector<std::unique_ptr<Ev>> take_events() {
  Mailbox& box = mailbox();
  std::vector<std::unique_ptr<Ev>> taken;
  const std::lock_guard<std::mutex> hold(box.lock);
  taken.swap(box.events);
  return taken;
}

void WorkerEnd::mark() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
  }
  marked_.notify_all();
}

bool WorkerEnd::wait(double seconds) {
  std::unique_lock<std::mutex> hold(lock_);
  return marked_.wait_for(hold, std::chrono::milliseconds(static_cast<long>(seconds * 1000)),
                          [this] { return ended_; });
}

}  // namespace rv

// The hand-back from worker threads to the main thread: events arrive in the order
// posted, none is lost when FLTK's wake-up queue fills, and each is freed, also
// before the window is set up. The start-up sequence up to the event loop runs here
// in-process, sandboxed, to watch the clock.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <FL/Fl.H>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "app/form1.h"
#include "app/hand_back.h"
#include "app/run_app.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

// Watches the frees of a set of events: the addresses are taken before any is posted,
// and a delete of one of them marks it (the lookup allocates nothing).
namespace {
std::vector<void*> watched;     // sorted
std::vector<char> freed;        // parallel to watched
std::atomic<bool> watching{false};
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t n) noexcept {
  if (n == sizeof(rv::Ev) && watching.load()) {
    auto it = std::lower_bound(watched.begin(), watched.end(), p);
    if (it != watched.end() && *it == p) freed[size_t(it - watched.begin())] = 1;
  }
  std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

// Runs the main thread's loop until done() or the time is up.
template <class Done>
bool pump_until(Done done, double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (!done() && Clock::now() < until) Fl::wait(0.05);
  return done();
}


// Makes `count` events to post, watched from now on.
std::vector<rv::Ev*> watched_events(int count, int kind) {
  watching = false;
  std::vector<rv::Ev*> events;
  for (int i = 0; i < count; ++i) {
    rv::Ev* ev = new rv::Ev();
    ev->kind = kind;
    ev->id = i;
    if (kind == rv::listing) ev->rows.resize(2);
    ev->text = std::string(100, 'x');  // owns heap memory of its own
    events.push_back(ev);
  }
  watched.assign(events.begin(), events.end());
  std::sort(watched.begin(), watched.end());
  freed.assign(watched.size(), 0);
  watching = true;
  return events;
}

long freed_count() { return std::count(freed.begin(), freed.end(), 1); }

std::vector<int> received;
void record(void* data) {
  int* value = static_cast<int*>(data);
  received.push_back(*value);
  delete value;
}

TEST(HandBack, AFullWakeUpQueueLosesNothingAndKeepsTheOrder) {
  Fl::lock();
  // The fault being guarded: a burst fills FLTK's queue and plain posts fail.
  int refused = 0;
  received.clear();
  for (int i = 0; i < 20000; ++i) {
    int* value = new int(i);
    if (Fl::awake(record, value) != 0) {
      ++refused;
      delete value;
    }
  }
  EXPECT_GT(refused, 0);
  pump_until([&] { return received.size() == size_t(20000 - refused); }, 30);
  received.clear();

  constexpr int count = 20000;
  std::thread worker([] {
    for (int i = 0; i < count; ++i) rv::post_awake(record, new int(i));
  });
  EXPECT_TRUE(pump_until([&] { return received.size() == size_t(count); }, 60));
  worker.join();
  ASSERT_EQ(received.size(), size_t(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(received[size_t(i)], i);
}

TEST(HandBack, AnEventBeforeTheWindowIsSetUpIsFreedWithoutBeingApplied) {
  Fl::lock();
  ASSERT_EQ(main_form, nullptr);
  std::vector<rv::Ev*> events = watched_events(3000, rv::update);
  std::thread worker([events] {
    for (rv::Ev* ev : events) rv::post_event(ev);
  });
  EXPECT_TRUE(pump_until([&] { return freed_count() == 3000; }, 30));
  worker.join();
  watching = false;
  EXPECT_EQ(freed_count(), 3000);
  EXPECT_EQ(main_form, nullptr);
}

TEST(HandBack, StartedSandboxedTheWindowIsSetUpTheClockTicksAndEventsAreFreed) {
  uitest::ensure_display();
  TempFolder home("ui");
  ScopedEnv config("QEL_VXQBK_CONFIG", home.path() + "/data");
  char name[] = "Tidewell";
  char* argv[] = {name, nullptr};
  Form1* form = start_app(1, argv);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(main_form, form);
  EXPECT_TRUE(form->shown());
  EXPECT_TRUE(form->clock.running);

  int ticks = 0;
  std::function<void()> original = form->clock.on_tick;
  form->clock.on_tick = [&] {
    ++ticks;
    original();
  };
  const auto started = Clock::now();
  EXPECT_TRUE(pump_until([&] { return ticks >= 2; }, 5));
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_GT(elapsed, 1.0);  // once a second, not faster

  std::vector<rv::Ev*> events = watched_events(2000, rv::listing);
  std::thread worker([events] {
    for (rv::Ev* ev : events) rv::post_event(ev);
  });
  EXPECT_TRUE(pump_until([&] { return freed_count() == 2000; }, 30));
  worker.join();
  watching = false;
  EXPECT_EQ(freed_count(), 2000);
  form->hide();
}

}  // namespace

// The loop's wake-ups from other threads when loops nest. FLTK's loop looks at its
// descriptors once and then calls each ready handler in turn; a loop nested in an earlier
// handler (a message box or the hidden-in-tray loop, opened from the X connection's
// handler by a click or the close box) can take the wake-up meanwhile. The wake-up's own
// handler must not then wait for another one: nothing would ever come, the window froze.
// Alone in its executable: the process's first Fl::lock must come after the earlier
// handler, as the X connection comes before it in the program.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/hand_back.h"

namespace {

int wakes = 0;
void count_wake(void*) { ++wakes; }

void nested_loop(int fd, void*) {
  char c;
  if (::read(fd, &c, 1) != 1) std::_Exit(5);
  Fl::wait(0.0);  // takes the wake-up that was ready with this handler
}

}  // namespace

TEST(WakeUps, ALoopNestedInAnEarlierHandlerLeavesTheOuterLoopFree) {
  EXPECT_EXIT(
      {
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::seconds(20));
          std::_Exit(3);  // the loop froze
        }).detach();
        int earlier[2];
        if (::pipe(earlier) != 0) std::_Exit(6);
        Fl::add_fd(earlier[0], FL_READ, nested_loop);
        rv::enable_wake_ups();
        // Both ready at the loop's one look.
        if (::write(earlier[1], "x", 1) != 1) std::_Exit(6);
        Fl::awake(count_wake, nullptr);
        Fl::wait(5.0);
        // And the wake-ups after it still arrive.
        Fl::awake(count_wake, nullptr);
        for (int i = 0; i < 100 && wakes < 2; ++i) Fl::wait(0.1);
        std::_Exit(wakes == 2 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// X display helpers for the window tests: a private Xvfb, the top-level windows of a
// display, closing one the way a window manager would, and grabbing the screen.
#pragma once

#include <string>
#include <vector>

// Xlib's own header defines macros (None, Bool) that clash with the test framework,
// so only these two names are used here.
struct _XDisplay;

namespace uitest {

using Display = ::_XDisplay;
using Window = unsigned long;  // an X window id

// An Xvfb of our own on a free display number (Xvfb picks it: -displayfd), so tests
// that look at every window of the display never see another test's windows.
class PrivateX {
 public:
  PrivateX();
  ~PrivateX();
  PrivateX(const PrivateX&) = delete;
  PrivateX& operator=(const PrivateX&) = delete;

  bool ok() const { return display_ != nullptr; }
  const std::string& name() const { return name_; }  // ":N"
  Display* display() const { return display_; }

 private:
  long pid_ = -1;
  long owner_;  // the process that started it: a forked copy that exits leaves it alone
  std::string name_;
  Display* display_ = nullptr;
};

struct TopWindow {
  Window id;
  std::string title;
};

// The mapped children of the root window (without a window manager these are the
// programs' own top-level windows).
std::vector<TopWindow> top_windows(Display* display);

// Waits up to `seconds` until at least `count` mapped top-level windows are titled
// `title`; returns how many there are then.
size_t wait_for_windows(Display* display, const std::string& title, size_t count,
                        double seconds);

// Sends WM_DELETE_WINDOW, as a window manager's close button does.
void close_window(Display* display, Window window);

// Writes the whole screen of `display` as a PNG file; false on failure.
bool grab_png(Display* display, const std::string& path);

// Makes sure this process has a display: DISPLAY as given (scripts/test.sh starts an
// Xvfb for the suite), else a private Xvfb kept for the life of the process.
void ensure_display();

}  // namespace uitest

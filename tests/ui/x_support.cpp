/*
 * Finds, closes and photographs windows as a separate X client, on a display that is given or
 * started here. PrivateX launches Xvfb as a child, learns its display number through a pipe and
 * opens a connection, then undoes both when destroyed. The other helpers mostly start from the
 * root window: top_windows lists its visible children, wait_for_windows polls that list by title,
 * and the ids found can go to close_window. ensure_display publishes a private server through
 * DISPLAY, so it must run before the toolkit connects.
 */
#include <X11/Xlib.h>

#include "x_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "forms/fltk_compat.h"
#include "platform/spawn_posix.h"

namespace uitest {

namespace {

// Xlib ignores the result and carries on, so the failed request just reports failure to its
// caller. Once installed, the handler applies to every connection in the process.
int ignore_x_error(::Display*, XErrorEvent*) { return 0; }

}  // namespace

PrivateX::PrivateX() : owner_(getpid()) {
  // The children's windows come and go while a test looks at them. Xlib's default
  // handler would end the test process on the BadWindow that follows, leaving the
  // children and this Xvfb running.
  XSetErrorHandler(ignore_x_error);
  int fds[2];
  if (!rv::platform::open_pipe(fds)) return;
  rv::platform::ChildSpec child;
  child.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  child.out = fds[1];
  pid_ = rv::platform::start_child(child);
  // The parent's copy of the write end must go, or an Xvfb that dies early would never produce end
  // of file and the loop would run to its deadline.
  close(fds[1]);
  std::string number;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    // Waiting in 200 ms slices lets the deadline be checked even while Xvfb stays silent.
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // ok() stays false here, but pid_ is kept so that the destructor still stops the child. Output
  // of "99" and a newline would give the name ":99".
  if (number.empty()) return;
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

PrivateX::~PrivateX() {
  if (getpid() != owner_) return;
  // Closed while the server still runs: Xlib ends the process when it finds a connection broken.
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    rv::platform::wait_child(pid_);
  }
}

std::vector<TopWindow> top_windows(Display* display) {
  std::vector<TopWindow> found;
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children,
                  &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A window can vanish after the tree was read; the call then returns zero and the window is
    // skipped.
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    char* name = nullptr;
    std::string title;
    // FLTK sets _NET_WM_NAME in UTF-8 beside WM_NAME; prefer it.
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    // A missing property also returns Success but leaves the data null, hence the second test. The
    // length of 4096 counts 32-bit units, so up to 16384 bytes are read.
    if (XGetWindowProperty(display, children[i], net_name, 0, 4096, False, utf8, &type,
                           &format, &items, &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    } else if (XFetchName(display, children[i], &name) && name) {
      title = name;
      XFree(name);
    }
    found.push_back({children[i], title});
  }
  if (children) XFree(children);
  return found;
}

size_t wait_for_windows(Display* display, const std::string& title, size_t count,
                        double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  size_t n = 0;
  for (;;) {
    n = 0;
    for (const TopWindow& w : top_windows(display))
      if (w.title == title) ++n;
    // Tested after counting, so even a zero timeout gets one look. A count of zero returns at
    // once, so this can't wait for windows to disappear.
    if (n >= count || std::chrono::steady_clock::now() >= until) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty mask the event goes to the client that created the window, whatever events it
  // selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

bool grab_png(Display* display, const std::string& path) {
  const int screen = DefaultScreen(display);
  const int w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(w),
                            unsigned(h), AllPlanes, ZPixmap);
  if (!image) return false;
  std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      // The shifts fit masks of 0xff0000, 0xff00 and 0xff: pixel 0xf4f6f9 gives the bytes 0xf4,
      // 0xf6 and 0xf9.
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return qel::write_png(path.c_str(), rgb.data(), w, h, 3) == 0;
}

void ensure_display() {
  const char* given = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  if (given && *given) return;
  static PrivateX own;  // lives until the process ends
  if (own.ok()) setenv("DISPLAY", own.name().c_str(), 1);
}

}  // namespace uitest

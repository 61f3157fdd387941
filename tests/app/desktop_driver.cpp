/*
 * Drives an X desktop from a test and reads back what it did. Input goes out as XTest events that
 * are flushed but not acknowledged, so the pointer, click and key helpers pause briefly and a test
 * then polls with wait_for or pump_until. Window queries take a fresh snapshot on each call and
 * keep nothing. NotifyListener does hold state, its own bus connection: listen() must succeed
 * before next_notify() is called.
 */
#include "app/desktop_driver.h"

#include <X11/extensions/XTest.h>

#include <FL/Fl.H>

#include <chrono>
#include <filesystem>
#include <thread>

namespace desk {

using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so it runs at least once even with zero seconds.
bool wait_for(const std::function<bool()>& done, double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// For windows that live on the calling thread: sleeping as wait_for does would keep their events
// and timeouts from running.
bool pump_until(const std::function<bool()>& done, double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (!done()) {
    if (Clock::now() > until) return false;
    Fl::wait(0.02);
  }
  return true;
}

Place place(Display* d, Window w) {
  Place p;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XWindowAttributes a;
  if (!XQueryTree(d, w, &root, &parent, &children, &n) || !XGetWindowAttributes(d, w, &a))
    return p;
  if (children) XFree(children);
  Window child;
  // A window manager may have put the window inside a frame, which makes its own x and y relative
  // to that frame; translating its origin gives root coordinates.
  XTranslateCoordinates(d, w, root, 0, 0, &p.x, &p.y, &child);
  p.exists = true;
  p.parent = parent;
  p.viewable = a.map_state == IsViewable;
  p.w = a.width;
  p.h = a.height;
  return p;
}

// XQueryTree lists children from bottom to top, so the last entry is the topmost popup.
std::vector<Place> popups(Display* d, Window except) {
  std::vector<Place> out;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (children[i] == except || !XGetWindowAttributes(d, children[i], &a) ||
        !a.override_redirect || a.map_state != IsViewable || a.width < 40)
      continue;
    out.push_back(place(d, children[i]));
  }
  if (children) XFree(children);
  return out;
}

Window tray_owner(Display* d) {
  return XGetSelectionOwner(d, XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False));
}

// The single quotes keep a path with spaces as one argument; the path itself must hold no single
// quote.
std::vector<std::string> openbox_argv(const std::string& ready) {
  // openbox splits the command as a shell would, without starting one.
  return {"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"};
}

bool window_manager_up(Display* d, const std::string& ready, double seconds) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  return wait_for(
      [&] {
        if (!std::filesystem::exists(ready)) return false;
        Atom type;
        int format;
        // Stays zero when the property is missing, which reads as not up yet.
        unsigned long items = 0, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data);
        if (data) XFree(data);
        return items > 0;
      },
      seconds);
}

void pointer_to(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

void click(Display* d, unsigned button) {
  XTestFakeButtonEvent(d, button, True, 0);
  // Flushed apart from the release, so the button is really held for the 30 ms.
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(d, button, False, 0);
  XFlush(d);
}

// No modifier is pressed, so a capital letter's keysym types the small letter.
void key(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

// A private connection has to be closed before its last reference is dropped.
NotifyListener::~NotifyListener() {
  if (listener_) {
    dbus_connection_close(listener_);
    dbus_connection_unref(listener_);
  }
}

bool NotifyListener::listen() {
  DBusError e;
  dbus_error_init(&e);
  listener_ = dbus_connection_open_private(address().c_str(), &e);
  if (!listener_ || !dbus_bus_register(listener_, &e)) return false;
  // Must follow dbus_bus_register, which turns exit-on-disconnect on; otherwise the bus going away
  // would end the test process.
  dbus_connection_set_exit_on_disconnect(listener_, FALSE);
  return dbus_bus_request_name(listener_, "org.freedesktop.Notifications",
                               DBUS_NAME_FLAG_DO_NOT_QUEUE, &e) ==
         DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
}

std::vector<std::string> NotifyListener::next_notify(double seconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (Clock::now() < until) {
    dbus_connection_read_write(listener_, 50);
    while (DBusMessage* m = dbus_connection_pop_message(listener_)) {
      std::vector<std::string> strings;
      if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
        DBusMessageIter it;
        dbus_message_iter_init(m, &it);
        do {
          // Only top-level strings count: the replaced id, the actions array, the hints and the
          // timeout are passed over, leaving four.
          if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&it, &s);
            // Copied here because the pointer belongs to the message, released below.
            strings.push_back(s);
          }
        } while (dbus_message_iter_next(&it));
      }
      dbus_message_unref(m);
      // Further messages stay queued for the next call.
      if (!strings.empty()) return strings;
    }
  }
  return {};
}

}  // namespace desk

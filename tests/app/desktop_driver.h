// Driving a desktop session of a test's own as a person would: where windows are, the
// override-redirect popups (menus, tooltips) on the screen, the tray host's selection,
// pointer moves, clicks and keys sent through XTest, and a listener of the
// notification service's calls on a private session bus. Include the test framework
// before this header: Xlib's macros (None, Bool) clash with its names.
#pragma once

#include <X11/Xlib.h>
#include <dbus/dbus.h>

#include <functional>
#include <string>
#include <vector>

#include "app/session_children.h"

namespace desk {

// Polls `done` every 20 ms until it holds or the time is up.
bool wait_for(const std::function<bool()>& done, double seconds);

// Runs FLTK's loop on this thread until `done` or the time is up.
bool pump_until(const std::function<bool()>& done, double seconds);

struct Place {
  bool exists = false;
  Window parent = 0;
  bool viewable = false;
  int x = 0, y = 0, w = 0, h = 0;  // x, y on the root window
};
Place place(Display* d, Window w);

// The mapped override-redirect windows on the root (FLTK's menus and tooltips), at
// least 40 pixels wide, other than `except`.
std::vector<Place> popups(Display* d, Window except);

Window tray_owner(Display* d);
// openbox's command line, made to create the file `ready` once its start is over. It
// names itself on the root window early; a window mapped after that but while it still
// starts can stay unmanaged, and so unmapped, for good.
std::vector<std::string> openbox_argv(const std::string& ready);
// Waits until the window manager names itself on the root window
// (_NET_SUPPORTING_WM_CHECK) and `ready` exists.
bool window_manager_up(Display* d, const std::string& ready, double seconds);

void pointer_to(Display* d, int x, int y);
void click(Display* d, unsigned button);
void key(Display* d, KeySym sym);

// Owns the notification service's name on a private bus and records its Notify calls.
class NotifyListener : public PrivateBus {
 public:
  ~NotifyListener();
  bool listen();
  // The strings of the next Notify call (app, icon, summary, body); empty when none
  // comes within the time.
  std::vector<std::string> next_notify(double seconds);

 private:
  DBusConnection* listener_ = nullptr;
};

}  // namespace desk

/*
 * Reads window properties back from the X server and sends synthetic mouse clicks, for tests that
 * inspect a program's windows. Both wm_class and cardinals go through read_property, which copies
 * Xlib's buffer into a vector and frees it; each then decodes the bytes by its own layout.
 * send_click shares only the caller's display connection with them.
 */
#include <X11/Xlib.h>

#include "x_properties.h"

#include <X11/Xatom.h>

namespace uitest {

namespace {

// The whole property, in as many reads as it takes.
std::vector<unsigned char> read_property(Display* display, Window window, Atom property,
                                         Atom type, int& format, unsigned long& items) {
  Atom actual = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  items = 0;
  format = 0;
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, type, &actual, &format,
                         &items, &after, &data) != Success || !data)
    return {};
  // Xlib hands 32-bit items back as longs.
  const size_t item_size = format == 32 ? sizeof(long) : format / 8;
  std::vector<unsigned char> bytes(data, data + items * item_size);
  XFree(data);
  return bytes;
}

}  // namespace

std::vector<std::string> wm_class(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  const std::vector<unsigned char> bytes =
      read_property(display, window, XA_WM_CLASS, XA_STRING, format, items);
  std::vector<std::string> parts;
  std::string part;
  for (unsigned char c : bytes) {
    if (c == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(c);
    }
  }
  // A zero byte ends each part in the loop; this keeps a last part that came without one.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<unsigned long> cardinals(Display* display, Window window, const char* name) {
  int format = 0;
  unsigned long items = 0;
  const std::vector<unsigned char> bytes = read_property(
      display, window, XInternAtom(display, name, False), XA_CARDINAL, format, items);
  if (format != 32) return {};
  const long* values = reinterpret_cast<const long*>(bytes.data());
  std::vector<unsigned long> out;
  // An item with its top bit set can arrive sign-extended in a 64-bit long, so pixel comparisons
  // mask with 0xffffffff.
  for (unsigned long i = 0; i < items; ++i) out.push_back(static_cast<unsigned long>(values[i]));
  return out;
}

void send_click(Display* display, Window window, int x, int y) {
  Window root = DefaultRootWindow(display), child = 0;
  int root_x = 0, root_y = 0;
  XTranslateCoordinates(display, window, root, x, y, &root_x, &root_y, &child);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = root;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = root_x;
    event.xbutton.y_root = root_y;
    event.xbutton.button = Button1;
    // X reports the buttons held just before the event: none at the press, the first at the
    // release.
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
               &event);
  }
  // XSendEvent only queues its request; the flush sends both without waiting for a later call.
  XFlush(display);
}

}  // namespace uitest

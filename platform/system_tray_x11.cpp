#include "platform/system_tray.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <string>

namespace rv::platform {
namespace {

constexpr long request_dock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr long xembed_mapped = 1;  // XEMBED_MAPPED: the host maps the icon

struct Watch {
  Fl_Window* icon = nullptr;
  std::function<void()> arrived, gone;
  Window host = 0;  // the tray host that got our last dock request
  Atom manager = 0, selection = 0;
};

Watch& watch() {
  static Watch w;
  return w;
}

Atom atom(const char* name) { return XInternAtom(fl_display, name, False); }

Atom selection() {
  return atom(("_NET_SYSTEM_TRAY_S" + std::to_string(fl_screen)).c_str());
}

int system_event(void* event, void*) {
  Watch& w = watch();
  if (!w.icon || !w.icon->shown()) return 0;
  const XEvent& e = *static_cast<const XEvent*>(event);
  const Window root = RootWindow(fl_display, fl_screen);
  if (e.type == ClientMessage && e.xclient.window == root &&
      e.xclient.message_type == w.manager &&
      static_cast<Atom>(e.xclient.data.l[1]) == w.selection) {
    // The announcement of a host that already has our request would only take the
    // icon out of it again: a host ignores a second request for the same window.
    if (static_cast<Window>(e.xclient.data.l[2]) != w.host && w.arrived) w.arrived();
  } else if (e.type == DestroyNotify && w.host != 0 && e.xdestroywindow.window == w.host) {
    w.host = 0;
    if (w.gone) w.gone();
  } else if (e.type == ReparentNotify && e.xreparent.window == fl_xid(w.icon) &&
             e.xreparent.parent == root) {
    // A host that ends hands its icons back to the root window, mapped.
    XUnmapWindow(fl_display, fl_xid(w.icon));
  }
  return 0;  // FLTK goes on with the event as usual
}

}  // namespace

void tray_realize(Fl_Window* icon) {
  fl_open_display();
  // While the server is grabbed only this connection is served: the map and the unmap
  // reach every other client as nothing at all.
  XGrabServer(fl_display);
  icon->show();
  XUnmapWindow(fl_display, fl_xid(icon));
  XUngrabServer(fl_display);
  XFlush(fl_display);
}

bool tray_dock(Fl_Window* icon) {
  if (!icon || !icon->shown()) return false;
  const Window xid = fl_xid(icon);
  // Unmapped it waits for a host, out of sight.
  XUnmapWindow(fl_display, xid);
  const long info[2] = {0, xembed_mapped};  // protocol version, flags
  const Atom embed_info = atom("_XEMBED_INFO");
  XChangeProperty(fl_display, xid, embed_info, embed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  // Hosts size the icon from its size hints, and give it 1 pixel without them.
  XSizeHints hints{};
  hints.flags = PMinSize | PBaseSize;
  hints.min_width = hints.base_width = icon->w();
  hints.min_height = hints.base_height = icon->h();
  XSetWMNormalHints(fl_display, xid, &hints);

  const Window host = XGetSelectionOwner(fl_display, selection());
  if (host == 0) {
    XFlush(fl_display);
    return false;
  }
  // Told when this host goes away.
  XSelectInput(fl_display, host, StructureNotifyMask);
  watch().host = host;

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = host;
  request.xclient.message_type = atom("_NET_SYSTEM_TRAY_OPCODE");
  request.xclient.format = 32;
  request.xclient.data.l[0] = CurrentTime;
  request.xclient.data.l[1] = request_dock;
  request.xclient.data.l[2] = static_cast<long>(xid);
  XSendEvent(fl_display, host, False, NoEventMask, &request);
  XSync(fl_display, False);
  return true;
}

void tray_watch(Fl_Window* icon, std::function<void()> arrived, std::function<void()> gone) {
  tray_unwatch();
  fl_open_display();
  Watch& w = watch();
  w.icon = icon;
  w.arrived = std::move(arrived);
  w.gone = std::move(gone);
  w.manager = atom("MANAGER");
  w.selection = selection();
  // A new tray host announces itself to the root window's structure listeners.
  const Window root = RootWindow(fl_display, fl_screen);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(fl_display, root, &attributes))
    XSelectInput(fl_display, root, attributes.your_event_mask | StructureNotifyMask);
  Fl::add_system_handler(system_event, nullptr);
}

void tray_unwatch() {
  Fl::remove_system_handler(system_event);
  watch() = Watch();
}

}  // namespace rv::platform


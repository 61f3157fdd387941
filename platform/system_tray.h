// The desktop's notification area: the freedesktop system-tray protocol (XEmbed) on
// the X display FLTK has open. A small window of the program's own is handed to the
// tray host, which embeds it and shows it among the other icons.
#pragma once

#include <functional>

class Fl_Window;

namespace rv::platform {

// Gives the icon window its X window, unmapped, without another client ever seeing it
// mapped at the root: FLTK maps a window as it creates it, and a stray icon would
// flash in the screen's corner.
void tray_realize(Fl_Window* icon);

// Asks the tray host of the display to embed the window, which must be shown (it is
// unmapped first: mapped, the host would give it a width of 1 pixel). False when no
// tray host is there.
bool tray_dock(Fl_Window* icon);

// Watches for tray hosts coming and going until tray_unwatch: `arrived` is called when
// a tray host takes over the notification area (a first one, or one restarted), `gone`
// when the host that embedded the icon goes away; the icon window is then unmapped, so
// it never shows up as a stray window of its own. Both run on the main thread.
void tray_watch(Fl_Window* icon, std::function<void()> arrived, std::function<void()> gone);
void tray_unwatch();

}  // namespace rv::platform

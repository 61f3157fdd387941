// Reading what a window tells the desktop about itself, and clicking into a window the
// way the X server delivers a click, for the application's window tests.
#pragma once

#include <string>
#include <vector>

#include "ui/x_support.h"

namespace uitest {

// WM_CLASS as its parts (instance name, class name); empty when unset.
std::vector<std::string> wm_class(Display* display, Window window);

// A property of 32-bit items (CARDINAL), such as _NET_WM_ICON; empty when unset.
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name);

// A press and release of the first button at (x, y) inside the window.
void send_click(Display* display, Window window, int x, int y);

}  // namespace uitest

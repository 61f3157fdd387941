// Off-screen pictures for the screenshot mode and the UI self-test: a window drawn as
// it would be shown, and the notification-area menu painted from its model. They need
// the X display open.
#pragma once

#include <string>
#include <vector>

#include "app/tray_menu.h"

class Fl_Widget;

namespace rv {

// Draws the widget (a window: all of its content, as shown) into an image of its size
// and writes it as PNG to path; an empty path only draws (the list rebuilds its hit
// regions). A file that cannot be written is not reported.
void save_snapshot(Fl_Widget* widget, const std::string& path);

// Paints a menu model as a popup whose top-left corner is (x, y) on the current drawing
// surface, item `lit` lit (-1, or a position past the items: none). The lit item's top
// goes to *lit_top when lit_top is not null and the item exists. Returns the right edge.
int paint_menu(int x, int y, const std::vector<TrayItem>& items, int lit, int* lit_top);

}  // namespace rv

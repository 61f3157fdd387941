// The main window in its demo state, and the screenshot mode drawn from it: fixed demo
// rows, nothing live (no file, thread, tray or network). They need the X display open.
#pragma once

#include <string>

class Form1;

namespace rv {

// Puts the window into the fixed demo state (nothing live), width x height.
void load_demo(Form1& form, int width, int height);

// The mock desktop with the tray menu open as a 1600 x 1000 PNG; row: the position
// among the menu's row items to light (-1: none), sub: the entry lit in its submenu.
void save_menu_shot(Form1& form, const std::string& path, int row, int sub);

// The screenshot mode: the six pictures into folder, "shots ok"; the exit status.
int save_shots(Form1& form, const std::string& folder);

}  // namespace rv

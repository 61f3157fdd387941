// The program's own picture: the window icon on the desktop, and the notification
// area's icon. Drawn in code at any size, so every size is sharp.
#pragma once

#include <vector>

namespace rv {

// The icon as size × size pixels of 4 bytes (red, green, blue, alpha; not
// premultiplied), row by row from the top. Empty for a size below 1.
std::vector<unsigned char> app_icon_rgba(int size);

// The sizes handed to the desktop for the windows.
constexpr int app_icon_sizes[] = {16, 32, 48};

// Gives every window the program opens from now on its identity on the desktop: the
// class "tidewell" / "Tidewell" (both builds), so a taskbar names and groups it as this
// program, and the icon at each of app_icon_sizes. Call before the first window is shown.
void set_window_identity();

}  // namespace rv

// Colours written as "#rrggbb", the way the designer gives them.
#pragma once

#include <FL/Enumerations.H>

#include <string>

// The FLTK colour for "#rrggbb" (either case): red, green and blue in the three top
// bytes. Anything else, and pure black, gives FL_BLACK.
Fl_Color parse_color(const std::string& text);

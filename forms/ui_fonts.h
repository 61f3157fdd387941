// The interface fonts. The window is designed in Segoe UI; where fontconfig does not
// really have it, DejaVu Sans stands in, since it holds every glyph the program draws
// (✓ ✗ › … · — « » “ ”), which fontconfig's own fallbacks do not all do.
#pragma once

#include <string>

namespace qel {

// The FLTK font names for fonts 0 and 1 (the first character is the style: ' ' for
// regular, 'B' for bold): " Segoe UI" / "BSegoe UI" when installed, else
// " DejaVu Sans" / "BDejaVu Sans".
std::string ui_font_name(bool bold);

// Sets FLTK fonts 0 and 1 to those names.
void set_ui_fonts();

}  // namespace qel

// The text of the program's message boxes (fl_message, fl_choice), wrapped: FLTK sizes
// such a box to its longest line, so a paragraph written as one line would make a box
// wider than the screen with its buttons off it.
#pragma once

#include <string>

namespace qel {

// The widest line of a message box's text: 600 pixels, less on a screen too narrow for
// a box of that size.
int message_width();

// The text with each line broken at blanks (inside a word only when the word alone is
// too wide) so that no line is wider than `width` pixels in the message boxes' font.
// The blank where a line breaks becomes its line feed.
std::string wrap_text(const std::string& text, int width);

// wrap_text at message_width: the text to hand to a message box.
std::string message_text(const std::string& text);

}  // namespace qel

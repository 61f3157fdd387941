#include "forms/message_text.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace qel {

namespace {

constexpr int widest_text = 600;
// What a message box adds around its text: the icon, the margins, the window frame.
constexpr int box_room = 120;

int width_of(const std::string& text) {
  return static_cast<int>(fl_width(text.data(), static_cast<int>(text.size())) + 0.5);
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One line without line feeds, broken into lines no wider than width.
void wrap_line(const std::string& line, int width, std::string& out) {
  std::string current;  // the line being filled
  size_t at = 0;
  while (at <= line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(at, end - at);
    const std::string joined = current.empty() ? word : current + " " + word;
    if (current.empty() || width_of(joined) <= width) {
      current = joined;
    } else {
      out += current + "\n";
      current = word;
    }
    // A word wider than a whole line is cut between characters.
    while (width_of(current) > width) {
      size_t cut = current.size();
      while (cut > 1 && (width_of(current.substr(0, cut)) > width || is_continuation(current[cut])))
        --cut;
      while (cut < current.size() && is_continuation(current[cut])) ++cut;
      out += current.substr(0, cut) + "\n";
      current.erase(0, cut);
    }
    at = end + 1;
  }
  out += current;
}

}  // namespace

int message_width() {
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  return std::max(100, std::min(widest_text, w - box_room));
}

std::string wrap_text(const std::string& text, int width) {
  // The font of FLTK's message boxes: fl_message_font's default.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    wrap_line(text.substr(at, end == std::string::npos ? std::string::npos : end - at), width,
              out);
    if (end == std::string::npos) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

std::string message_text(const std::string& text) { return wrap_text(text, message_width()); }

}  // namespace qel

#include "forms/qel_color.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Fl_Color parse_color(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return FL_BLACK;
  unsigned parts[3] = {0, 0, 0};
  // Components are read in order; the first unreadable one leaves itself and the rest 0.
  for (int i = 0; i < 3; ++i) {
    const int high = hex_digit(text[1 + 2 * i]);
    const int low = hex_digit(text[2 + 2 * i]);
    if (high < 0 || low < 0) break;
    parts[i] = unsigned(high * 16 + low);
  }
  if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0) return FL_BLACK;
  return Fl_Color((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8));
}

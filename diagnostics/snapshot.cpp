/*
 * Renders with FLTK away from the screen. One path makes an image surface current, draws a widget
 * on it and saves the pixels; the other measures a menu model, then paints shadow, frame and rows.
 * The menu painter selects no surface itself, so its caller must have made one current.
 */
#include "diagnostics/snapshot.h"

#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "app/list_view.h"
#include "forms/fltk_compat.h"

namespace rv {

namespace {

// Fl_Color keeps RGB in its upper three bytes, so 0x9ca3af becomes 0x9ca3af00. A value of 0 would
// mean colour index 0 instead of RGB black.
Fl_Color rgb(unsigned value) { return static_cast<Fl_Color>(value << 8); }

Fl_Color dot_color(int32_t state) {
  if (state == 0) return rgb(0x9ca3af);
  if (state == 5 || state == 6) return rgb(0x22c55e);
  if (state == 7) return rgb(0xf59e0b);
  return rgb(0x3b82f6);
}

}  // namespace

void save_snapshot(Fl_Widget* widget, const std::string& path) {
  const int w = widget->w(), h = widget->h();
  Fl_Image_Surface surface(w, h, 0);
  qel::push_current(&surface);
  fl_color(widget->color());
  fl_rectf(0, 0, w, h);
  if (Fl_Window* window = widget->as_window()) {
    // A window that was never shown: drawn whole, labels outside its children included.
    qel::draw_window(window);
  } else {
    surface.draw(widget, 0, 0);
  }
  Fl_RGB_Image* image = surface.image();
  qel::pop_current();
  if (!path.empty()) qel::write_png(path.c_str(), image);
  delete image;
}

int paint_menu(int x, int y, const std::vector<TrayItem>& items, int lit, int* lit_top) {
  fl_font(0, 16);
  int W = 320, H = 12;
  for (const TrayItem& item : items) {
    // A 300-pixel text with a state dot and children needs 300 + 70 + 30 = 400, or 370 without the
    // dot; the menu is at least 320 wide.
    int width = static_cast<int>(fl_width(item.text.c_str())) + 70;
    if (item.state < 0) width -= 30;
    if (!item.children.empty()) width += 30;
    W = std::max(W, width);
    H += item.separator ? 12 : 34;
  }
  for (int k = 0; k <= 5; ++k) {
    fl_color(fl_rgb_color(uchar(16 + 4 * k), uchar(28 + 4 * k), uchar(56 + 4 * k)));
    qel::rounded_rectf(x - 6 + k, y - 2 + k, W + 12 - 2 * k, H + 12 - 2 * k, 20 - k);
  }
  fill_frame(x, y, W, H, 14, rgb(0xf3f3f5), rgb(0xc4c4ca));
  int cy = y + 6;
  for (size_t i = 0; i < items.size(); ++i) {
    const TrayItem& item = items[i];
    if (item.separator) {
      fl_color(rgb(0xd8d8dc));
      fl_line(x + 16, cy + 6, x + W - 16, cy + 6);
      cy += 12;
      continue;
    }
    Fl_Color text = item.enabled || !item.children.empty() ? rgb(0x1d1d1f) : rgb(0x8e8e93);
    // Separators were skipped above, so a lit position on one highlights nothing and leaves
    // *lit_top as it was.
    if (static_cast<int>(i) == lit) {
      fl_color(rgb(0x2f6fea));
      qel::rounded_rectf(x + 6, cy, W - 12, 34, 8);
      if (lit_top) *lit_top = cy;
      text = FL_WHITE;
    }
    int text_x = x + 22;
    if (item.state >= 0) {
      fl_color(dot_color(item.state));
      fl_pie(x + 24, cy + 10, 14, 14, 0, 360);
      text_x = x + 50;
    }
    // The arrow below switches to size 20, so each row sets the text size again.
    fl_font(0, 16);
    fl_color(text);
    fl_draw(item.text.c_str(), text_x, cy + 23);
    if (!item.children.empty()) {
      fl_font(0, 20);
      fl_draw("›", x + W - 24, cy + 24);
    }
    cy += 34;
  }
  return x + W;
}

}  // namespace rv

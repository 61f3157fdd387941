#include "forms/steady_box.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace qel {

namespace {

// The colour as given: FL_FLAT_BOX's drawing would pass it through Fl::box_color.
void draw_steady(int x, int y, int w, int h, Fl_Color color) {
  fl_color(color);
  fl_rectf(x, y, w, h);
}

}  // namespace

Fl_Boxtype steady_flat_box() {
  static const bool registered = (Fl::set_boxtype(FL_FREE_BOXTYPE, draw_steady, 0, 0, 0, 0), true);
  (void)registered;
  return FL_FREE_BOXTYPE;
}

}  // namespace qel

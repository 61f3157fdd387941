// What FLTK 1.4 offers and the 1.3.8 we build against lacks, as small functions of
// our own (in namespace qel, so they never clash with FLTK's names).
#pragma once

#include <FL/Fl_Image.H>

namespace qel {

// FLTK 1.3 callbacks carry no reason; code written for 1.4's reasons uses this one.
constexpr int reason_unknown = 0;

// Writes pixels (d bytes each: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA; ld bytes per row,
// 0 meaning w * d) as a PNG file. 0 on success, -1 for a bad image, -2 when the file
// cannot be written.
int write_png(const char* filename, const unsigned char* pixels, int w, int h, int d = 3,
              int ld = 0);
int write_png(const char* filename, const Fl_RGB_Image* image);

// A filled / outlined rectangle with corners of radius r in the current colour. The
// radius is clamped to half the shorter side.
void rounded_rectf(int x, int y, int w, int h, int r);
void rounded_rect(int x, int y, int w, int h, int r);

}  // namespace qel

// What FLTK 1.4 offers and the 1.3.8 we build against lacks, as small functions of
// our own (in namespace qel, so they never clash with FLTK's names).
#pragma once

#include <FL/Fl_Image.H>

class Fl_Surface_Device;
class Fl_Window;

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

// FLTK 1.4's Fl_Surface_Device::push_current / pop_current: drawing goes to `surface`
// until the matching pop, which makes the surface current before the push current again.
void push_current(Fl_Surface_Device* surface);
void pop_current();

// Opens FLTK's X display when it is not open yet; false when there is none. FLTK itself
// would end the process (its fatal error) at the first call that needs the display.
bool open_display();

// Draws the window's whole content into the current drawing surface, its top-left
// corner at (0, 0), as the window redraws itself on the screen: its box, every visible
// child, and the labels it draws outside its children. Works for a window that was never
// shown, which FLTK 1.3's Fl_Image_Surface::draw skips.
void draw_window(Fl_Window* window);

}  // namespace qel

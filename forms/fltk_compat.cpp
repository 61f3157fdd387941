/*
 * Wraps FLTK and libpng for writing PNG files, drawing rounded rectangles, redirecting drawing and
 * opening the display. The PNG encoder and open_display each set a jump target before calling the
 * library, which turns a fatal library error into a plain return value. The image form of
 * write_png delegates to the pixel form, which checks the sizes and owns the file. The surface
 * functions share one process-wide stack, so nested pushes unwind in reverse order.
 */
#include "forms/fltk_compat.h"

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace qel {

namespace {

// libpng reports errors by longjmp, so this function changes no variable after setjmp.
bool encode_png(FILE* file, const unsigned char* pixels, int w, int h, int d, int stride) {
  static const int color_types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                    PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // A null info covers a failure of either create call; png_destroy_write_struct accepts a null
  // png, so one exit serves both.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, color_types[d - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(pixels + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int write_png(const char* filename, const unsigned char* pixels, int w, int h, int d, int ld) {
  if (!pixels || w <= 0 || h <= 0 || d < 1 || d > 4) return -1;
  FILE* file = fl_fopen(filename, "wb");
  if (!file) return -2;
  const bool encoded = encode_png(file, pixels, w, h, d, ld == 0 ? w * d : ld);
  // fclose runs before the encoding result is looked at, so the file is closed on both outcomes,
  // and a failed final flush also gives -2.
  return fclose(file) == 0 && encoded ? 0 : -2;
}

int write_png(const char* filename, const Fl_RGB_Image* image) {
  if (!image || image->count() < 1 || !image->data()[0]) return -1;
  return write_png(filename, reinterpret_cast<const unsigned char*>(image->data()[0]),
                   image->w(), image->h(), image->d(), image->ld());
}

namespace {

// With w 100, h 20 and r 15 the result is 10, so opposite corners meet without overlapping; a
// negative r gives 0.
int clamp_radius(int w, int h, int r) { return std::max(0, std::min(r, std::min(w, h) / 2)); }

}  // namespace

void rounded_rectf(int x, int y, int w, int h, int r) {
  if (w <= 0 || h <= 0) return;
  r = clamp_radius(w, h, r);
  if (r == 0) {
    fl_rectf(x, y, w, h);
    return;
  }
  const int d = 2 * r;
  fl_rectf(x + r, y, w - d, h);
  fl_rectf(x, y + r, r, h - d);
  fl_rectf(x + w - r, y + r, r, h - d);
  fl_pie(x, y, d, d, 90, 180);
  fl_pie(x + w - d, y, d, d, 0, 90);
  fl_pie(x, y + h - d, d, d, 180, 270);
  fl_pie(x + w - d, y + h - d, d, d, 270, 360);
}

void rounded_rect(int x, int y, int w, int h, int r) {
  if (w <= 0 || h <= 0) return;
  r = clamp_radius(w, h, r);
  if (r == 0) {
    fl_rect(x, y, w, h);
    return;
  }
  const int d = 2 * r;
  // The line calls take inclusive end coordinates, hence the - 1: with x 0, w 100 and r 10 the top
  // edge runs from 10 to 89.
  fl_xyline(x + r, y, x + w - r - 1);
  fl_xyline(x + r, y + h - 1, x + w - r - 1);
  fl_yxline(x, y + r, y + h - r - 1);
  fl_yxline(x + w - 1, y + r, y + h - r - 1);
  fl_arc(x, y, d, d, 90, 180);
  fl_arc(x + w - d, y, d, d, 0, 90);
  fl_arc(x, y + h - d, d, d, 180, 270);
  fl_arc(x + w - d, y + h - d, d, d, 270, 360);
}

namespace {

std::vector<Fl_Surface_Device*>& surfaces() {
  static std::vector<Fl_Surface_Device*> pushed;
  return pushed;
}

std::jmp_buf no_display;

// FLTK's fatal error while it opens the display: back to open_display. Nothing between
// there and here holds a resource or an object to destroy.
[[noreturn]] void display_refused(const char*, ...) { std::longjmp(no_display, 1); }

}  // namespace

void push_current(Fl_Surface_Device* surface) {
  // The current surface must be saved before set_current replaces it. The stack holds plain
  // pointers, so a saved surface has to outlive its matching pop.
  surfaces().push_back(Fl_Surface_Device::surface());
  surface->set_current();
}

void pop_current() {
  if (surfaces().empty()) return;
  Fl_Surface_Device* previous = surfaces().back();
  surfaces().pop_back();
  previous->set_current();
}

bool open_display() {
  void (*fatal)(const char*, ...) = Fl::fatal;
  Fl::fatal = display_refused;
  bool opened = false;
  if (setjmp(no_display) == 0) {
    Fl::screen_count();  // opens the display first
    opened = true;
  }
  // Both the normal path and the jump arrive here, so FLTK's own fatal handler is put back either
  // way.
  Fl::fatal = fatal;
  return opened;
}

void draw_window(Fl_Window* window) {
  // An unmapped window drops what damage() asks, and a group without damage draws
  // nothing of itself; clear_damage sets the bits all the same. Fl_Window::draw draws at
  // (0, 0) whatever the window's position.
  const uchar damage = window->damage();
  window->clear_damage(FL_DAMAGE_ALL);
  // draw is protected in Fl_Window but public in Fl_Widget, so the call goes through the base
  // pointer and still dispatches virtually.
  Fl_Widget* widget = window;
  widget->draw();
  window->clear_damage(damage);
}

}  // namespace qel

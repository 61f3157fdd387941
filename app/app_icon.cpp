#include "app/app_icon.h"

#include <FL/Fl_Image.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace rv {

namespace {

// The picture in unit coordinates (0..1 across, 0..1 down): a blue rounded square with
// a white arrow coming down into a white tray.
bool in_rounded_square(double u, double v) {
  const double m = 0.03, r = 0.22;
  if (u < m || u > 1 - m || v < m || v > 1 - m) return false;
  const double cx = std::clamp(u, m + r, 1 - m - r), cy = std::clamp(v, m + r, 1 - m - r);
  return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r;
}

bool in_arrow(double u, double v) {
  if (std::fabs(u - 0.5) <= 0.075 && v >= 0.17 && v <= 0.50) return true;  // shaft
  // Head: a triangle from y 0.42 (half-width 0.22) to its tip at y 0.66.
  if (v < 0.42 || v > 0.66) return false;
  return std::fabs(u - 0.5) <= 0.22 * (0.66 - v) / 0.24;
}

bool in_tray(double u, double v) {
  const bool bottom = u >= 0.20 && u <= 0.80 && v >= 0.73 && v <= 0.82;
  const bool sides = (u >= 0.20 && u <= 0.29) || (u >= 0.71 && u <= 0.80);
  return bottom || (sides && v >= 0.58 && v <= 0.82);
}

}  // namespace

std::vector<unsigned char> app_icon_rgba(int size) {
  if (size < 1) return {};
  constexpr int samples = 6;  // per pixel and axis: smooth edges at 16 pixels
  constexpr unsigned char blue[3] = {0x25, 0x63, 0xeb};
  std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int square = 0, mark = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const double u = (x + (sx + 0.5) / samples) / size;
          const double v = (y + (sy + 0.5) / samples) / size;
          if (!in_rounded_square(u, v)) continue;
          ++square;
          if (in_arrow(u, v) || in_tray(u, v)) ++mark;
        }
      }
      unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
      // Within the square, white covers blue by the share of samples the mark holds.
      const double white = square ? static_cast<double>(mark) / square : 0;
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<unsigned char>(std::lround(blue[c] + (255 - blue[c]) * white));
      p[3] = static_cast<unsigned char>(std::lround(255.0 * square / (samples * samples)));
    }
  }
  return pixels;
}

void set_window_identity() {
  // FLTK writes the class twice, the second time capitalised: "tidewell", "Tidewell".
  Fl_Window::default_xclass("tidewell");
  std::vector<std::vector<unsigned char>> pixels;
  std::vector<Fl_RGB_Image*> images;
  pixels.reserve(std::size(app_icon_sizes));
  for (int size : app_icon_sizes) {
    pixels.push_back(app_icon_rgba(size));
    images.push_back(new Fl_RGB_Image(pixels.back().data(), size, size, 4));
  }
  // FLTK keeps copies of the images for the windows it shows later.
  Fl_Window::default_icons(const_cast<const Fl_RGB_Image**>(images.data()),
                           static_cast<int>(images.size()));
  for (Fl_RGB_Image* image : images) delete image;
}

}  // namespace rv

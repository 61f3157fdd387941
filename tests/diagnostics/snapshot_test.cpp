// Off-screen pictures against the screen: a window that was never shown, drawn by
// rv::save_snapshot, must give the very pixels the same window shows once it is mapped
// (read back from the X server), labels outside its widgets included.
#include "app/form1_fixture.h"  // first: it orders gtest before the X11 headers

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <memory>

#include "diagnostics/snapshot.h"

namespace {

// Shows the window, lets it map and draw, and reads its pixels from the screen.
std::vector<unsigned char> shown_pixels(Fl_Window& window) {
  window.show();
  for (int i = 0; i < 100 && !window.shown(); ++i) Fl::wait(0.02);
  for (int i = 0; i < 20; ++i) Fl::wait(0.02);
  Fl::flush();
  window.make_current();
  std::unique_ptr<unsigned char[]> read(fl_read_image(nullptr, 0, 0, window.w(), window.h()));
  window.hide();
  Fl::flush();
  if (!read) return {};
  return std::vector<unsigned char>(read.get(), read.get() + 3 * window.w() * window.h());
}

// Pixels of a picture written by save_snapshot that differ from the screen's.
int differing_pixels(const std::string& png, const std::vector<unsigned char>& screen, int w,
                     int h) {
  Fl_PNG_Image image(png.c_str());
  if (image.fail() || image.w() != w || image.h() != h || image.d() != 3 ||
      screen.size() != size_t(3 * w * h))
    return -1;
  const auto* pixels = reinterpret_cast<const unsigned char*>(image.data()[0]);
  int differing = 0;
  for (int i = 0; i < w * h; ++i)
    if (std::memcmp(pixels + 3 * i, screen.data() + 3 * i, 3) != 0) ++differing;
  return differing;
}

TEST_F(Form1Test, TheDemoWindowNeverShownDrawsWhatItShowsOnTheScreen) {
  form = new Form1();
  form->load_demo(1100, 720);
  const std::string png = data.file("window.png");
  rv::save_snapshot(form, png);
  const std::vector<unsigned char> screen = shown_pixels(*form);
  EXPECT_EQ(differing_pixels(png, screen, 1100, 720), 0);
}

TEST_F(Form1Test, LabelsOutsideTheirWidgetsAreInThePicture) {
  Fl_Double_Window window(320, 110, "labels");
  window.color(fl_rgb_color(0xf4, 0xf6, 0xf9));
  Fl_Input name(110, 20, 190, 28, "Nombre");
  Fl_Input host(110, 60, 190, 28, "Servidor");
  window.end();
  const std::string png = data.file("labels.png");
  rv::save_snapshot(&window, png);
  const std::vector<unsigned char> screen = shown_pixels(window);
  EXPECT_EQ(differing_pixels(png, screen, 320, 110), 0);
  // The label's own pixels: darker than the background left of the entries.
  Fl_PNG_Image image(png.c_str());
  ASSERT_EQ(image.fail(), 0);
  const auto* pixels = reinterpret_cast<const unsigned char*>(image.data()[0]);
  int dark = 0;
  for (int y = 20; y < 48; ++y)
    for (int x = 0; x < 108; ++x)
      if (pixels[3 * (y * 320 + x)] < 0x80) ++dark;
  EXPECT_GT(dark, 20);
}

}  // namespace

// Off-screen pictures against the screen: a window that was never shown, drawn by
// rv::save_snapshot, must give the very pixels the same window shows once it is mapped
// (read back from the X server), labels outside its widgets included.
#include "app/form1_fixture.h"  // first: it orders gtest before the X11 headers

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "diagnostics/demo_window.h"
#include "diagnostics/snapshot.h"
#include "engine/store/schedule.h"
#include "engine/store/settings.h"
#include "engine/text/text.h"
#include "forms/fltk_compat.h"
#include "support/build_language.h"

namespace {

// The screen is read back, so no other test's window may lie over ours: every test here
// runs on an Xvfb of this process's own, whatever DISPLAY the suite gives.
class Snapshot : public Form1Test {
 protected:
  void SetUp() override {
    static uitest::PrivateX own;  // lives until the process ends; FLTK opens it once
    ASSERT_TRUE(own.ok());
    setenv("DISPLAY", own.name().c_str(), 1);
    Form1Test::SetUp();
  }
};

// Shows the window, lets it map and draw, and reads its pixels from the screen. With
// TIDEWELL_SHOTS set, the screen as a PNG in that folder, to look at.
std::vector<unsigned char> shown_pixels(Fl_Window& window, const std::string& name) {
  window.show();
  for (int i = 0; i < 100 && !window.shown(); ++i) Fl::wait(0.02);
  for (int i = 0; i < 20; ++i) Fl::wait(0.02);
  Fl::flush();
  window.make_current();
  std::unique_ptr<unsigned char[]> read(fl_read_image(nullptr, 0, 0, window.w(), window.h()));
  if (const char* shots = std::getenv("TIDEWELL_SHOTS")) {
    const std::string path = std::string(shots) + "/" + rv::texts().lang + "-screen-" + name;
    EXPECT_TRUE(uitest::grab_png(fl_display, path));
  }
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

TEST_F(Snapshot, TheDemoWindowNeverShownDrawsWhatItShowsOnTheScreen) {
  form = new Form1();
  rv::load_demo(*form, 1100, 720);
  const std::string png = data.file("window.png");
  rv::save_snapshot(form, png);
  const std::vector<unsigned char> screen = shown_pixels(*form, "window.png");
  EXPECT_EQ(differing_pixels(png, screen, 1100, 720), 0);
}

TEST_F(Snapshot, TheServersDialogNeverShownDrawsWhatItShowsOnTheScreen) {
  form = new Form1();
  rv::load_demo(*form, 1100, 720);
  form->build_servers_dialog();
  form->fill_server_list();
  form->select_server(0);
  form->set_server_status("Conectado: 2 bases de datos (erp_produccion, nominas)", 2);
  const std::string png = data.file("servers.png");
  rv::save_snapshot(form->servers_window, png);
  const std::vector<unsigned char> screen = shown_pixels(*form->servers_window, "servers.png");
  EXPECT_EQ(differing_pixels(png, screen, 780, 470), 0);
}

TEST_F(Snapshot, LabelsOutsideTheirWidgetsAreInThePicture) {
  Fl_Double_Window window(320, 110, "labels");
  window.color(fl_rgb_color(0xf4, 0xf6, 0xf9));
  Fl_Input name(110, 20, 190, 28, "Nombre");
  Fl_Input host(110, 60, 190, 28, "Servidor");
  window.end();
  const std::string png = data.file("labels.png");
  rv::save_snapshot(&window, png);
  const std::vector<unsigned char> screen = shown_pixels(window, "labels.png");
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

TEST_F(Snapshot, TheDemoStateIsFixedAndNothingOfItIsLive) {
  form = new Form1();
  const int64_t before = rv::now();
  rv::load_demo(*form, 1100, 720);
  const Form1& f = *form;
  EXPECT_FALSE(f.live);
  EXPECT_TRUE(f.connected);
  EXPECT_EQ(f.w(), 1100);
  EXPECT_EQ(f.h(), 720);
  ASSERT_EQ(f.rows.size(), 7u);
  ASSERT_EQ(f.settings.servers.size(), 1u);
  EXPECT_EQ(f.settings.servers[0].name, "ubuntu-oficina");
  // Rebuilt: every row has its folder key, the databases their server's name.
  for (const rv::Row& row : f.rows) EXPECT_FALSE(row.folder.empty()) << row.name;
  EXPECT_EQ(f.rows[5].odoo_version, "ubuntu-oficina");
  EXPECT_EQ(f.token, "vxq_mock_badge_7291548360");
  EXPECT_EQ(f.settings.base, rv::default_panel_address());
  EXPECT_EQ(f.settings.folder,
            "C:\\Users\\demo\\Documents\\" + es_en("Respaldos Vantory", "Vantory backups"));
  EXPECT_TRUE(f.settings.fresh);
  EXPECT_EQ(f.settings.every, 24);
  EXPECT_EQ(f.settings.hour, 3);
  EXPECT_EQ(f.settings.days, 3);
  EXPECT_GE(f.settings.last, before - 10800);
  EXPECT_LE(f.settings.last, rv::now() - 10800);
  EXPECT_EQ(f.settings.next, rv::next_run(f.settings.last + 10800, 24, 3, f.settings.wday));
  EXPECT_EQ(f.token_entry->value(), f.token);
  EXPECT_EQ(f.message, "");
  EXPECT_EQ(std::string(f.status_bar->label()).rfind(
                es_en(" 7 instancias · 6 marcadas  ·  ", " 7 instances · 6 ticked  ·  "), 0),
            0u)
      << f.status_bar->label();
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

TEST_F(Snapshot, AMenuRowPastTheRowItemsPaintsTheMenuUnlitWithoutASubmenu) {
  form = new Form1();
  rv::load_demo(*form, 1600, 1000);
  const std::string unlit = data.file("unlit.png"), past = data.file("past.png"),
                    lit = data.file("lit.png");
  rv::save_menu_shot(*form, unlit, -1, -1);
  rv::save_menu_shot(*form, past, 99, 0);
  rv::save_menu_shot(*form, lit, 1, 0);
  Fl_PNG_Image a(unlit.c_str()), b(past.c_str()), c(lit.c_str());
  ASSERT_EQ(a.fail() | b.fail() | c.fail(), 0);
  ASSERT_EQ(a.w(), 1600);
  ASSERT_EQ(a.h(), 1000);
  const size_t bytes = size_t(3) * 1600 * 1000;
  EXPECT_EQ(std::memcmp(a.data()[0], b.data()[0], bytes), 0);
  EXPECT_NE(std::memcmp(a.data()[0], c.data()[0], bytes), 0);
}

TEST_F(Snapshot, TheMenuIsPaintedFromItsModelWithTheLitItemAndItsTop) {
  const Fl_Color lit_blue = fl_rgb_color(0x2f, 0x6f, 0xea);
  Fl_Image_Surface surface(900, 400, 0);
  qel::push_current(&surface);
  fl_color(FL_BLACK);
  fl_rectf(0, 0, 900, 400);
  int top = -7;
  // No item: the narrowest panel.
  EXPECT_EQ(rv::paint_menu(10, 10, {}, -1, &top), 10 + 320);
  std::vector<rv::TrayItem> items = {rv::TrayItem::info("Próximo respaldo: hoy 03:00"),
                                     rv::TrayItem::divider(),
                                     rv::TrayItem::command("Salir", 1)};
  rv::TrayItem row = rv::TrayItem::command(std::string(60, 'w'), 0);
  row.state = rv::saved;
  row.children = {rv::TrayItem::command("Bajar ahora", 1000)};
  items.insert(items.begin() + 2, row);
  // A position past the items lights nothing and stores nothing.
  rv::paint_menu(10, 40, items, 9, &top);
  EXPECT_EQ(top, -7);
  fl_font(0, 16);
  const int wide = static_cast<int>(fl_width(row.text.c_str())) + 70 + 30;
  EXPECT_EQ(rv::paint_menu(400, 40, items, 2, &top), 400 + wide);
  // Below the top's 6, the info line's 34 and the separator's 12.
  EXPECT_EQ(top, 40 + 6 + 34 + 12);
  Fl_RGB_Image* image = surface.image();
  qel::pop_current();
  const auto* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
  const auto colour_at = [&](int x, int y) {
    const unsigned char* p = pixels + 3 * (y * 900 + x);
    return fl_rgb_color(p[0], p[1], p[2]);
  };
  EXPECT_EQ(colour_at(400 + 10, top + 17), lit_blue);
  EXPECT_NE(colour_at(10 + 10, top + 17), lit_blue);
  delete image;
}

}  // namespace

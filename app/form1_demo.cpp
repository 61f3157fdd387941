// The demo state and the screenshot mode: the window filled with fixed demo rows, drawn
// off-screen into PNG pictures, with nothing live (no file, thread, tray or network).
#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/form1.h"
#include "app/tray_menu.h"
#include "diagnostics/demo_rows.h"
#include "diagnostics/snapshot.h"
#include "engine/store/files.h"
#include "engine/store/schedule.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"
#include "forms/ui_fonts.h"

namespace {

// The demo token; it is never stored.
const char* const demo_token = "vxq_mock_badge_7291548360";

}  // namespace

void Form1::load_demo(int width, int height) {
  Fl::screen_count();
  // Cleared before setup() and the calls after it, because save_settings() returns at once when
  // live is false and update_schedule() goes through it. The person's own settings file stays as
  // it is.
  live = false;
  setup();
  resize(x(), y(), width, height);
  // One reading of the clock serves the rows and the schedule, so the times in a picture agree
  // with each other.
  const int64_t now = rv::now();
  rows = rv::demo_rows(now);
  settings.servers = {rv::demo_server()};
  rebuild_rows();
  connected = true;
  token = demo_token;
  settings.base = rv::default_panel_address();
  settings.folder = "C:\\Users\\demo\\Documents\\" + rv::texts().backup_folder_word;
  settings.fresh = true;
  settings.every = 24;
  settings.hour = 3;
  settings.days = 3;
  settings.last = now - 10800;
  settings.next = rv::next_run(now, 24, 3, settings.wday);
  // Copies the settings and the token into the widgets, so it has to follow the assignments above.
  fill_widgets();
  message.clear();
  refresh();
}

// Paints the tray menu over a drawn desktop. A row of 0 or more lights that row's item and opens
// its submenu, with sub passed on as the submenu's lit item; -1 paints the menu alone.
void Form1::save_menu_shot(const std::string& path, int row, int sub) {
  Fl_Image_Surface surface(1600, 1000, 0);
  qel::push_current(&surface);
  for (int i = 0; i < 1000; ++i) {
    fl_color(fl_rgb_color(uchar(20 + 60.0 * i / 1000), uchar(60 + 70.0 * i / 1000),
                          uchar(90 + 60.0 * i / 1000)));
    fl_line(0, i, 1600, i);
  }
  fl_color(fl_rgb_color(0xde, 0xdf, 0xe6));
  fl_rectf(0, 0, 1600, 40);
  fl_font(1, 16);
  fl_color(fl_rgb_color(0x1d, 0x1d, 0x1f));
  fl_draw("03:12", 1530, 26);
  fl_color(fl_rgb_color(0xc4, 0xc6, 0xd0));
  qel::rounded_rectf(952, 5, 40, 30, 8);
  fl_color(fl_rgb_color(0x1d, 0x1d, 0x1f));
  fl_line_style(0, 2);
  qel::rounded_rect(960, 17, 24, 12, 3);
  fl_arc(966, 7, 12, 10, 0, 180);
  fl_line_style(0);

  const int64_t now = rv::now();
  const std::vector<rv::TrayItem> items =
      rv::tray_menu(rows, running, std::min(run_done + 1, run_total), run_total,
                    settings.next, settings.last, now);
  // The row-th item that stands for a row, counted among those only.
  int lit = -1;
  // With item states -1, 0, 2 and row 1, the first item is skipped, the second counts as 0 and the
  // third matches, so lit is 2.
  for (int i = 0, seen = 0; row >= 0 && i < static_cast<int>(items.size()); ++i) {
    if (items[size_t(i)].state < 0) continue;
    if (seen++ == row) {
      lit = i;
      break;
    }
  }
  int top = 0;
  const int right = rv::paint_menu(948, 44, items, lit, &top);
  if (lit >= 0) rv::paint_menu(right + 2, top - 6, items[size_t(lit)].children, sub, nullptr);

  // Taken while the surface is still the drawing target; the image belongs to this method, which
  // deletes it after writing.
  Fl_RGB_Image* image = surface.image();
  qel::pop_current();
  qel::write_png(path.c_str(), image);
  delete image;
}

int Form1::save_shots(const std::string& folder) {
  const rv::Texts& t = rv::texts();
  qel::set_ui_fonts();
  rv::create_folders(folder);
  load_demo(1600, 1000);
  rv::save_snapshot(this, folder + "/window.png");
  save_menu_shot(folder + "/menu.png", -1, -1);

  running = true;
  run_total = 4;
  run_done = 1;
  // This reference is good only until rows is assigned again below.
  rv::Row& erp = rows[1];
  erp.state = rv::downloading;
  erp.download_total = erp.backup_file_size;
  // Multiplied before dividing, as 46 / 100 alone is 0 in integers.
  erp.download_done = erp.backup_file_size * 46 / 100;
  rows[2].state = rv::creating;
  rows[4].state = rv::queued;
  refresh();
  rv::save_snapshot(this, folder + "/running.png");
  save_menu_shot(folder + "/menu-running.png", 1, 0);

  running = false;
  rows = rv::demo_rows(rv::now());
  rows[4].state = rv::failed;
  rows[4].message = t.panel_token_read_only;
  every_combo->value(7);
  hour_combo->value(22);
  wday_combo->value(6);
  // Reads the three combos, so they are set first; the message it leaves is cleared before the
  // picture.
  update_schedule();
  message.clear();
  refresh();
  rv::save_snapshot(this, folder + "/schedule.png");

  build_servers_dialog();
  fill_server_list();
  select_server(0);
  // Comes after select_server(), which writes a status of its own. Tone 2 is the success colour.
  set_server_status(rv::format(t.servers_connected, {"2", "erp_produccion, nominas"}), 2);
  // Never shown, and drawn whole: the inputs' labels stand outside them.
  rv::save_snapshot(servers_window, folder + "/servers.png");

  std::printf("shots ok %s\n", folder.c_str());
  std::fflush(stdout);
  return 0;
}

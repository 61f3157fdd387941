// The demo state and the screenshot mode: the window filled with fixed demo rows, drawn
// off-screen into PNG pictures, with nothing live (no file, thread, tray or network).
#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <string>

#include "diagnostics/demo_window.h"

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

namespace rv {

// The order matters: live is cleared before setup runs, the rows and servers are in place before
// rebuild_rows, and the settings are complete before fill_widgets. The refresh comes last, once
// the message is empty.
void load_demo(Form1& form, int width, int height) {
  Fl::screen_count();
  form.live = false;
  form.setup();
  form.resize(form.x(), form.y(), width, height);
  const int64_t now = rv::now();
  form.rows = rv::demo_rows(now);
  form.settings.servers = {rv::demo_server()};
  form.rebuild_rows();
  form.connected = true;
  form.token = demo_token;
  form.settings.base = rv::default_panel_address();
  form.settings.folder = "C:\\Users\\demo\\Documents\\" + rv::texts().backup_folder_word;
  form.settings.fresh = true;
  form.settings.every = 24;
  form.settings.hour = 3;
  form.settings.days = 3;
  form.settings.last = now - 10800;
  form.settings.next = rv::next_run(now, 24, 3, form.settings.wday);
  form.fill_widgets();
  form.message.clear();
  form.refresh();
}

// Paints a desktop-like background and the tray menu over it, then writes the picture to path. A
// negative row leaves the menu without a lit item and without a submenu; otherwise sub is handed
// on as the lit entry of the submenu.
void save_menu_shot(Form1& form, const std::string& path, int row, int sub) {
  Fl_Image_Surface surface(1600, 1000, 0);
  qel::push_current(&surface);
  // One line per pixel row makes a vertical gradient: row 0 is 20, 60, 90 and row 500 is 50, 95,
  // 120.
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
  // The position shown is one past the jobs done, capped at the total: 1 done of 4 gives 2, and 4
  // of 4 stays 4.
  const std::vector<rv::TrayItem> items =
      rv::tray_menu(form.rows, form.running, std::min(form.run_done + 1, form.run_total), form.run_total,
                    form.settings.next, form.settings.last, now);
  // The row-th item that stands for a row, counted among those only.
  int lit = -1;
  // Items with a negative state are passed over without being counted, so row 1 is the second item
  // with a state of 0 or more. If there are too few of them, lit stays -1 and no submenu is drawn.
  for (int i = 0, seen = 0; row >= 0 && i < static_cast<int>(items.size()); ++i) {
    if (items[size_t(i)].state < 0) continue;
    if (seen++ == row) {
      lit = i;
      break;
    }
  }
  // The first call supplies the right edge and, through top, the height from which the submenu is
  // placed, so it has to come first.
  int top = 0;
  const int right = rv::paint_menu(948, 44, items, lit, &top);
  if (lit >= 0) rv::paint_menu(right + 2, top - 6, items[size_t(lit)].children, sub, nullptr);

  // The picture is taken while the surface is still current, and the image is deleted here once
  // written.
  Fl_RGB_Image* image = surface.image();
  qel::pop_current();
  qel::write_png(path.c_str(), image);
  delete image;
}

// The pictures share one form, and each builds on the state the previous one left, so moving a
// block changes what later pictures show.
int save_shots(Form1& form, const std::string& folder) {
  const rv::Texts& t = rv::texts();
  qel::set_ui_fonts();
  rv::create_folders(folder);
  load_demo(form, 1600, 1000);
  rv::save_snapshot(&form, folder + "/window.png");
  save_menu_shot(form, folder + "/menu.png", -1, -1);

  form.running = true;
  form.run_total = 4;
  form.run_done = 1;
  rv::Row& erp = form.rows[1];
  erp.state = rv::downloading;
  erp.download_total = erp.backup_file_size;
  // For 2462056448 bytes this gives 1132545966.
  erp.download_done = erp.backup_file_size * 46 / 100;
  form.rows[2].state = rv::creating;
  form.rows[4].state = rv::queued;
  form.refresh();
  rv::save_snapshot(&form, folder + "/running.png");
  save_menu_shot(form, folder + "/menu-running.png", 1, 0);

  form.running = false;
  // Fresh rows drop the running states set above before one row is marked as failed.
  form.rows = rv::demo_rows(rv::now());
  form.rows[4].state = rv::failed;
  form.rows[4].message = t.panel_token_read_only;
  // The widgets are set first, since update_schedule runs on the form as it stands then.
  form.every_combo->value(7);
  form.hour_combo->value(22);
  form.wday_combo->value(6);
  form.update_schedule();
  form.message.clear();
  form.refresh();
  rv::save_snapshot(&form, folder + "/schedule.png");

  // The dialog must be built before its list is filled, and the list filled before its first
  // server is selected.
  form.build_servers_dialog();
  form.fill_server_list();
  form.select_server(0);
  form.set_server_status(rv::format(t.servers_connected, {"2", "erp_produccion, nominas"}), 2);
  // Never shown, and drawn whole: the inputs' labels stand outside them.
  rv::save_snapshot(form.servers_window, folder + "/servers.png");

  std::printf("shots ok %s\n", folder.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace rv

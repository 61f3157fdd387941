// Times one full off-screen redraw of the row list, window-sized (1100 × 524), with 50
// and with 5,000 rows of every kind, at the top and in the middle of the content, and
// prints the times and their ratio: the list draws only the cards in view, so the
// model's size must not matter. Needs an X display (DISPLAY, else a private Xvfb).
//
//   list_draw_bench [picture.png [empty.png]]   also writes a taller picture of varied
//                                               rows, and the empty state, for looking at
#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/list_view.h"
#include "engine/text/text.h"
#include "forms/fltk_compat.h"
#include "forms/ui_fonts.h"
#include "ui/x_support.h"

namespace {

// Rows of every kind the list draws, in turn.
std::vector<rv::Row> varied_rows(int n) {
  const int64_t now = rv::now();
  std::vector<rv::Row> rows;
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    rv::Row r;
    r.id = i + 1;
    r.name = "tienda-" + std::to_string(i);
    r.odoo_version = "17.0";
    r.status = "running";
    r.backup_filename = r.name + "_2026-11-23_03-10.zip";
    r.backup_created_at = "2026-11-23T03:10:05.123+01:00";
    r.backup_file_size = 734003200;
    r.backup_include_filestore = i % 2 == 0;
    switch (i % 8) {
      case 0:  // idle, never stored
        r.backup_filename.clear();
        break;
      case 1:
        r.state = rv::queued;
        r.stored_at = now - 86400;
        r.stored_size = 730000000;
        break;
      case 2:
        r.state = rv::downloading;
        r.download_total = r.backup_file_size;
        r.download_done = r.backup_file_size * 46 / 100;
        break;
      case 3:
        r.state = rv::saved;
        r.stored_at = now - 600;
        r.stored_size = r.backup_file_size;
        r.local_path = "/home/ana/Documentos/Respaldos Vantory/" + r.name + "/" +
                       r.backup_filename;
        break;
      case 4:
        r.state = rv::failed;
        r.message =
            "El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle "
            "la verificación en dos pasos";
        break;
      case 5:  // a database being dumped
        r.id = -(i + 1);
        r.server_id = 1;
        r.name = "ventas";
        r.odoo_version = "oficina";
        r.status = "root@db1.example:2222";
        r.backup_filename.clear();
        r.backup_file_size = 52428800;
        r.state = rv::downloading;
        r.download_done = 9437184;
        break;
      case 6:
        r.marked = false;
        r.state = rv::present;
        r.stored_at = now - 3 * 86400;
        r.stored_size = r.backup_file_size;
        r.local_path = "C:\\Respaldos\\" + r.name + "\\" + r.backup_filename;
        break;
      case 7:
        r.state = rv::creating;
        r.name = "una instancia con un nombre larguísimo que no cabe en su columna";
        break;
    }
    rows.push_back(r);
  }
  return rows;
}

// One draw into the current surface, waiting for the X server to finish it (a
// one-pixel read back); its seconds.
double timed_draw(rv::ListView& list) {
  const auto start = std::chrono::steady_clock::now();
  list.draw();
  delete[] fl_read_image(nullptr, 0, 0, 1, 1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool write_picture(rv::ListView& list, const char* path) {
  Fl_Image_Surface surface(list.x() + list.w(), list.y() + list.h());
  surface.set_current();
  list.draw();
  std::unique_ptr<Fl_RGB_Image> image(surface.image());
  Fl_Display_Device::display_device()->set_current();
  return image && qel::write_png(path, image.get()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  uitest::ensure_display();
  fl_open_display();
  qel::set_ui_fonts();

  const int rounds = 200;
  rv::ListView list(0, 0, 1100, 524);
  // At the top, and scrolled to a middle card of the same kind (a multiple of 8), so
  // both sizes draw the same kinds of card. The four are drawn in turn, round after
  // round, so that drift in the machine's speed touches them alike.
  const int sizes[2] = {50, 5000};
  std::vector<rv::Row> models[2] = {varied_rows(sizes[0]), varied_rows(sizes[1])};
  double top[2] = {1e9, 1e9}, middle[2] = {1e9, 1e9};
  Fl_Image_Surface surface(list.w(), list.h());
  surface.set_current();
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
    for (int k = 0; k < 2; ++k) {
      list.rows = &models[k];
      list.scroll = 0;
      const double t = timed_draw(list);
      list.scroll = 88 * (sizes[k] / 2 / 8 * 8);
      const double m = timed_draw(list);
      if (round == 0) continue;
      top[k] = std::min(top[k], t);
      middle[k] = std::min(middle[k], m);
    }
  }
  Fl_Display_Device::display_device()->set_current();
  list.rows = nullptr;
  std::printf("list redraw, 1100 x 524, fastest of %d rounds\n", rounds);
  for (int k = 0; k < 2; ++k)
    std::printf("  %5d rows: top %7.3f ms, middle %7.3f ms\n", sizes[k], top[k] * 1e3,
                middle[k] * 1e3);
  std::printf("  ratio 5000 / 50: top %.2f, middle %.2f\n", top[1] / top[0],
              middle[1] / middle[0]);

  if (argc > 1) {
    rv::ListView tall(0, 0, 1100, 800);
    std::vector<rv::Row> rows = varied_rows(9);
    tall.rows = &rows;
    if (!write_picture(tall, argv[1])) std::fprintf(stderr, "cannot write %s\n", argv[1]);
  }
  if (argc > 2) {
    rv::ListView empty(0, 0, 1100, 524);
    if (!write_picture(empty, argv[2])) std::fprintf(stderr, "cannot write %s\n", argv[2]);
  }
  const bool ok = top[1] <= 2 * top[0] && middle[1] <= 2 * middle[0];
  if (!ok) std::printf("  5000 rows cost more than twice 50\n");
  return ok ? 0 : 1;
}

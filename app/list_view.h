// The main window's list: one drawn card per row of the model (a panel instance or a
// server's database) with its mark, name, the panel's newest backup, what is on this
// computer and two buttons. It only reads its model; the window changes the rows and
// redraws. Clicks are reported as (action, row) through on_click.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

class ListView : public Fl_Widget {
 public:
  // A clickable part of a card as the last draw placed it, in window coordinates.
  struct Hit {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t action = 0;  // action_toggle, action_backup or action_folder
    int32_t row = 0;     // index into the model
  };
  static constexpr int action_toggle = 0;  // toggle the row's mark
  static constexpr int action_backup = 1;  // back up this row now
  static constexpr int action_folder = 2;  // open this row's folder

  ListView(int x, int y, int w, int h);
  ~ListView() override;

  // Paints the whole widget and rebuilds hits and content_height.
  void draw() override;
  // Pushes on hit regions, the mouse wheel; takes pointer motion.
  int handle(int event) override;
  // The empty-state card, fixed in place (it does not scroll).
  void draw_empty(const char* title, const char* text);

  std::vector<Row>* rows = nullptr;  // the model, not owned; null or empty: the empty state
  bool connected = false;            // chooses the empty state's texts
  int32_t scroll = 0;                // pixels the content is moved up; never negative
  int32_t content_height = 0;        // 88 per row + 34 as of the last draw; 0 when empty
  std::vector<Hit> hits;             // the last draw's hit regions, in drawing order
  std::function<void(int action, int row)> on_click;  // empty: clicks are taken and ignored
};

// A rounded box of radius r filled in one colour and framed in another.
void fill_frame(int x, int y, int w, int h, int r, Fl_Color fill, Fl_Color border);

// text, shortened with "…" so that it fits width pixels in the current FLTK font;
// never cut inside a UTF-8 character; "…" alone when not even one character fits.
std::string fit_text(const std::string& text, int width);

}  // namespace rv

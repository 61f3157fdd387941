/*
 * Paints a scrolled column of cards straight from the model and records, while painting, where
 * each clickable part landed. A push is looked up in those records and the wheel is limited by the
 * height the same draw measured, so both work from what was last painted, and a change to rows
 * needs a redraw before it can be seen or clicked. Text is measured in FLTK's current font, which
 * set_style changes, so a style is set before its text is fitted.
 */
#include "app/list_view.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"

namespace rv {

namespace {

// Card layout: each row takes 88 pixels; the first reference line sits 56 below the top,
// and the content ends 10 below the last card.
constexpr int row_pitch = 88;
constexpr int first_line = 56;
// The last card ends at 56 + 88 (n - 1) + 56 = 88 n + 24; the 10 below it make the content 88 n +
// 34 high.
constexpr int content_extra = 34;
constexpr int wheel_step = 36;

// FLTK keeps red, green and blue in the upper three bytes; a zero low byte marks a direct colour,
// so 0x2563eb becomes 0x2563eb00. Zero itself would be read as palette entry 0, not as black.
constexpr Fl_Color rgb(unsigned value) {
  return static_cast<Fl_Color>(value << 8);
}

const Fl_Color background = rgb(0xf4f6f9);
const Fl_Color white = rgb(0xffffff);
const Fl_Color card_unmarked = rgb(0xf8fafc);
const Fl_Color card_border = rgb(0xe2e8f0);
const Fl_Color blue = rgb(0x2563eb);
const Fl_Color box_border = rgb(0x94a3b8);
const Fl_Color dark = rgb(0x0f172a);
const Fl_Color grey = rgb(0x64748b);
const Fl_Color text_dark = rgb(0x1f2937);
const Fl_Color faint = rgb(0x94a3b8);
const Fl_Color busy = rgb(0x1e40af);
const Fl_Color red = rgb(0xb91c1c);
const Fl_Color green = rgb(0x15803d);
const Fl_Color button_border = rgb(0xcbd5e1);
const Fl_Color title_dark = rgb(0x111827);
const Fl_Color body_grey = rgb(0x4b5563);

constexpr Fl_Font regular = FL_HELVETICA;     // font 0
constexpr Fl_Font bold = FL_HELVETICA_BOLD;   // font 1

int text_width(const char* text, int n) { return static_cast<int>(fl_width(text, n)); }

void set_style(Fl_Font font, int size, Fl_Color color) {
  fl_font(font, size);
  fl_color(color);
}

// The text at a baseline; fitted to width when width is given.
void text_at(const std::string& text, int x, int y) { fl_draw(text.c_str(), x, y); }
void fitted_at(const std::string& text, int width, int x, int y) {
  text_at(fit_text(text, width), x, y);
}

// A text in a box; '@' is never read as a symbol (a message may hold user@host).
void text_in(const std::string& text, int x, int y, int w, int h, Fl_Align align) {
  fl_draw(text.c_str(), x, y, w, h, align, nullptr, 0);
}

bool is_continuation(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

}  // namespace

ListView::ListView(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

ListView::~ListView() = default;

void fill_frame(int x, int y, int w, int h, int r, Fl_Color fill, Fl_Color border) {
  fl_color(fill);
  qel::rounded_rectf(x, y, w, h, r);
  fl_color(border);
  qel::rounded_rect(x, y, w, h, r);
}

std::string fit_text(const std::string& text, int width) {
  if (text_width(text.data(), static_cast<int>(text.size())) <= width) return text;
  static const std::string ellipsis = "…";
  // The prefixes that end on a character boundary, shortest first. Text widths grow
  // with every character, so the longest prefix that fits with "…" is found by halving
  // instead of dropping one character at a time.
  std::vector<size_t> ends;
  // Each entry is the byte length of a prefix. The whole text is left out, being already known as
  // too wide: "aé", three bytes, gives only 1.
  for (size_t i = 1; i < text.size(); ++i)
    if (!is_continuation(static_cast<unsigned char>(text[i]))) ends.push_back(i);
  const auto fits = [&](size_t n) {
    const std::string candidate = text.substr(0, n) + ellipsis;
    return text_width(candidate.data(), static_cast<int>(candidate.size())) <= width;
  };
  // Throughout, the first lo boundaries fit and none past hi does. With five boundaries of which
  // three fit, mid is 3 (fits, lo = 3), then 4 (too wide, hi = 3), and the loop ends.
  size_t lo = 0, hi = ends.size();  // answer: the count of boundaries that fit
  while (lo < hi) {
    // Halving rounds up so that lo = mid makes progress: with lo 2 and hi 3, rounding down would
    // test 2 for ever.
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(ends[mid - 1])) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  if (lo == 0) return ellipsis;
  return text.substr(0, ends[lo - 1]) + ellipsis;
}

void ListView::draw_empty(const char* title, const char* text) {
  const int X = x(), Y = y(), W = w();
  const int CW = std::min(W - 80, 720);
  const int CX = X + (W - CW) / 2;
  fill_frame(CX, Y + 60, CW, 170, 14, white, card_border);
  set_style(bold, 20, title_dark);
  text_in(title, CX + 30, Y + 86, CW - 60, 30, FL_ALIGN_LEFT);
  set_style(regular, 15, body_grey);
  text_in(text, CX + 30, Y + 126, CW - 60, 90, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
}

void ListView::draw() {
  const Texts& t = texts();
  const int X = x(), Y = y(), W = w(), H = h();
  const int S = scroll;
  // Cards cut by the top or bottom edge would otherwise paint over the neighbouring widgets; each
  // way out of draw pops this clip.
  fl_push_clip(X, Y, W, H);
  fl_color(background);
  fl_rectf(X, Y, W, H);
  // Emptied before the early return too, so that no region of rows now gone can be clicked.
  hits.clear();

  if (!rows || rows->empty()) {
    if (connected) {
      draw_empty(t.list_empty_title.c_str(), t.list_empty_text.c_str());
    } else {
      draw_empty(t.list_connect_title.c_str(), t.list_connect_text.c_str());
    }
    content_height = 0;
    fl_pop_clip();
    return;
  }

  const int64_t now_time = now();
  const int C1 = X + 66;
  const int C2 = X + 304;
  // Column 3 starts 60 past the middle but at least 560 in from the left margin, and ends 14
  // before the first button. At W = 1100 it starts at 610, which leaves W2 = 286 and W3 = 264.
  const int C3 = X + 14 + std::max(560, (W - 28) / 2 + 60);
  const int W2 = C3 - C2 - 20;
  const int W3 = X + W - 226 - C3;

  set_style(bold, 11, grey);
  const int header = Y - S + 24;
  text_at(t.list_header_name, C1, header);
  text_at(t.list_header_panel, C2, header);
  text_at(t.list_header_local, C3, header);

  // Card i spans B - 22 to B + 56, with B = Y - S + 56 + 88 i. Only the cards that meet
  // the band Y to Y + H are drawn: those with S - 112 <= 88 i <= H + S - 34.
  const int64_t n = static_cast<int64_t>(rows->size());
  const int64_t lowest = int64_t{S} - 112, highest = int64_t{H} + S - 34;
  // Rounded up to the first card that still reaches the band: S = 300 and H = 500 give lowest 188
  // and first 3, highest 766 and last 8.
  const int64_t first = lowest <= 0 ? 0 : (lowest + row_pitch - 1) / row_pitch;
  // A negative highest needs its own case, because division rounds toward zero and -20 / 88 would
  // let card 0 in.
  const int64_t last = highest < 0 ? -1 : std::min(n - 1, highest / row_pitch);
  for (int64_t i = first; i <= last; ++i) {
    const Row& row = (*rows)[static_cast<size_t>(i)];
    const int B = static_cast<int>(Y - S + first_line + row_pitch * i);
    if (B + 56 < Y || B - 22 > Y + H) continue;
    const int index = static_cast<int>(i);

    fill_frame(X + 14, B - 22, W - 28, 78, 12, row.marked ? white : card_unmarked, card_border);

    if (row.marked) {
      fill_frame(X + 30, B + 6, 22, 22, 6, blue, blue);
      fl_color(FL_WHITE);
      // The style follows the colour because FLTK on Windows needs that order; it is put back
      // below so that later frames are not drawn 3 pixels thick.
      fl_line_style(FL_SOLID, 3);
      fl_line(X + 35, B + 17, X + 39, B + 22, X + 47, B + 12);
      fl_line_style(0);
    } else {
      fill_frame(X + 30, B + 6, 22, 22, 6, white, box_border);
    }
    hits.push_back({X + 22, B - 2, 38, 38, action_toggle, index});

    set_style(bold, 15, row.marked ? dark : grey);
    fitted_at(row.name, 220, C1, B + 10);

    set_style(regular, 12, grey);
    std::string subtitle = row.status;
    if (row.server_id != 0) {
      subtitle = format(t.list_db_subtitle, {row.odoo_version, row.status});
    } else if (!row.odoo_version.empty()) {
      subtitle = format(t.list_odoo_subtitle, {row.odoo_version, row.status});
    }
    fitted_at(subtitle, 220, C1, B + 32);

    // Column 2: the panel's newest backup.
    if (row.server_id != 0) {
      set_style(regular, 13, text_dark);
      fitted_at(t.list_db_line1, W2, C2, B + 10);
      set_style(regular, 12, grey);
      fitted_at(format(t.list_db_line2, {size_text(row.backup_file_size)}), W2, C2, B + 32);
    } else if (!row.backup_filename.empty()) {
      set_style(regular, 13, text_dark);
      fitted_at(row.backup_filename, W2, C2, B + 10);
      std::string line = date_text(row.backup_created_at) + t.list_joiner +
                         size_text(row.backup_file_size);
      if (row.backup_include_filestore) line += t.list_joiner + t.list_with_filestore;
      set_style(regular, 12, grey);
      fitted_at(line, W2, C2, B + 32);
    } else {
      set_style(regular, 13, faint);
      text_at(t.list_no_backup, C2, B + 10);
    }

    // Column 3: this computer.
    const auto stored_text = [&](const std::string& pattern) {
      return format(pattern, {when_text(row.stored_at, now_time), size_text(row.stored_size)});
    };
    if (row.state == downloading) {
      fill_frame(C3, B, W3, 10, 5, card_border, card_border);
      double f = 0;
      // While the total is unknown f stays 0: no bar is drawn and the text gives bytes alone. More
      // bytes than announced count as full.
      if (row.download_total > 0) {
        f = std::min(1.0, static_cast<double>(row.download_done) /
                              static_cast<double>(row.download_total));
      }
      if (f > 0) {
        fl_color(blue);
        // At least 10 wide, as two corners of radius 5 need: with W3 = 264, a quarter done gives
        // 66, but one percent would give 2.
        qel::rounded_rectf(C3, B, std::max(10, static_cast<int>(W3 * f)), 10, 5);
      }
      set_style(regular, 12, busy);
      const std::string line =
          row.download_total <= 0
              ? format(t.list_downloaded_bytes, {size_text(row.download_done)})
              : format(t.list_download_percent,
                       {std::to_string(static_cast<int>(f * 100)), size_text(row.download_done),
                        size_text(row.download_total)});
      fitted_at(line, W3, C3, B + 32);
    } else if (row.state == queued || row.state == creating || row.state == searching) {
      // Work under way is tested before stored_at, so it takes the first line and an older stored
      // copy moves to the second.
      set_style(regular, 13, busy);
      const std::string& line = row.state == queued     ? t.list_queued
                                : row.state == creating ? t.list_creating
                                                        : t.list_searching;
      fitted_at(line, W3, C3, B + 10);
      if (row.stored_at != 0) {
        set_style(regular, 12, grey);
        fitted_at(stored_text(t.list_stored), W3, C3, B + 32);
      }
    } else if (row.state == failed) {
      set_style(bold, 13, red);
      text_at(t.list_failed, C3, B + 8);
      // Only the font changes, so the message stays red. Its box ends at B + 50, inside the card,
      // and a longer text is clipped there.
      fl_font(regular, 12);
      text_in(row.message, C3, B + 14, W3, 36,
              FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    } else if (row.stored_at != 0) {
      set_style(bold, 13, green);
      fitted_at(t.list_stored_mark +
                    stored_text(row.state == present ? t.list_present : t.list_stored),
                W3, C3, B + 10);
      set_style(regular, 12, grey);
      fitted_at(base_name(row.local_path), W3, C3, B + 32);
    } else {
      set_style(regular, 13, faint);
      fitted_at(t.list_never_stored, W3, C3, B + 10);
    }

    // The two buttons.
    const struct {
      int x, w, action;
      const std::string& label;
    } buttons[] = {{X + W - 212, 84, action_backup, t.list_download_button},
                   {X + W - 112, 86, action_folder, t.list_folder_button}};
    for (const auto& button : buttons) {
      fill_frame(button.x, B, button.w, 34, 8, white, button_border);
      set_style(bold, 13, text_dark);
      text_in(button.label, button.x, B, button.w, 34, FL_ALIGN_CENTER);
      hits.push_back({button.x, B, button.w, 34, button.action, index});
    }
  }

  // n is 64-bit, so the product is formed in 64 bits before it is capped; 10 rows give 914.
  content_height = static_cast<int32_t>(
      std::min<int64_t>(INT32_MAX, row_pitch * n + content_extra));
  // The frame just drawn keeps its offset; the next one uses the clamped one.
  scroll = std::min(scroll, std::max(0, content_height - H));
  fl_pop_clip();
}

int ListView::handle(int event) {
  switch (event) {
    case FL_PUSH: {
      const int px = Fl::event_x(), py = Fl::event_y();
      for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        if (px < hit->x || px >= hit->x + hit->w || py < hit->y || py >= hit->y + hit->h)
          continue;
        // The handler may change the rows and redraw (a message box runs the event
        // loop), which replaces the hits: take what it needs first.
        const int action = hit->action, row = hit->row;
        if (on_click) on_click(action, row);
        // The loop has to end here: after on_click the iterator may point into replaced hits.
        break;
      }
      return 1;
    }
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOVE:
      return 1;
    case FL_MOUSEWHEEL: {
      // Summed in 64 bits so that a large turn cannot overflow. With 914 of content in a height of
      // 500, top is 414: from 400 one step down asks for 436 and gets 414.
      const int64_t wanted = int64_t{scroll} + int64_t{wheel_step} * Fl::event_dy();
      const int64_t top = std::max(0, content_height - h());
      scroll = static_cast<int32_t>(std::max<int64_t>(0, std::min(wanted, top)));
      redraw();
      return 1;
    }
    default:
      return Fl_Widget::handle(event);
  }
}

}  // namespace rv

// The row list as it draws and answers: where the cards and their clickable parts go,
// which cards are drawn, the wheel and its clamp, the empty state, the colours and texts
// of each kind of row, text fitting, and a click delivered by the X server. Drawing
// happens off-screen, so windows of other tests on a shared display cannot cover it.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list_view.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "forms/ui_fonts.h"
#include "support/build_language.h"
#include "app/x_properties.h"
#include "ui/x_support.h"

namespace {

using rv::ListView;
using rv::Row;

// The list sits where the main window puts it, moved right by a few pixels so that a
// forgotten X offset shows.
constexpr int X = 7, Y = 197, W = 1100, H = 524;

// The work sits in a static's initialiser, so it runs on the first call and later calls cost
// nothing. The order matters: ensure_display() comes before FLTK connects, and the fonts are set
// before a test measures or draws text.
void open_display() {
  static const bool once = [] {
    uitest::ensure_display();
    fl_open_display();
    qel::set_ui_fonts();
    return true;
  }();
  (void)once;
}

// Ids start at 1 while indexes start at 0, so a hit region or click that reported the id instead
// of the index would fail the comparisons below.
std::vector<Row> rows_of(int n) {
  std::vector<Row> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    rows[i].id = i + 1;
    rows[i].name = "instancia-" + std::to_string(i);
  }
  return rows;
}

// One draw of the list into an off-screen image the size of the window area it covers.
class Picture {
 public:
  // The surface starts at the window's origin and reaches the list's right and bottom edges, so
  // tests read pixels at the widget's own coordinates. The image has to be taken while the surface
  // still exists, and the display is made current again afterwards so that later drawing and
  // measuring do not go to a dead surface. Building a Picture also counts as a draw for the list:
  // it refreshes hits, content_height and the scroll limit.
  explicit Picture(ListView& list) {
    open_display();
    Fl_Image_Surface surface(list.x() + list.w(), list.y() + list.h());
    surface.set_current();
    list.draw();
    image_.reset(surface.image());
    Fl_Display_Device::display_device()->set_current();
  }

  bool ok() const { return image_ != nullptr; }
  // Returns the pixel packed as 0xRRGGBB. In an image 1107 wide with 3 bytes a pixel, (3, 2)
  // starts at byte (2 * 1107 + 3) * 3 = 6651. There is no bounds check, so the point must lie
  // inside the image and ok() must hold.
  uint32_t at(int x, int y) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image_->data()[0]) +
                             (static_cast<size_t>(y) * image_->w() + x) * image_->d();
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  // The right-most column in [x0, x1) of the band [y0, y1) that holds a pixel other
  // than `background`; x0 - 1 when there is none.
  int ink_right(int x0, int x1, int y0, int y1, uint32_t background) const {
    // Going from right to left, the first column with ink is the answer. A result of x0 - 1 lets a
    // test state that a band is empty.
    for (int x = x1 - 1; x >= x0; --x)
      for (int y = y0; y < y1; ++y)
        if (at(x, y) != background) return x;
    return x0 - 1;
  }
  // How fully the most covered pixel of the band shows `color` over `background`
  // (1: a pixel of exactly that colour; text edges are blends of the two); 0 when no
  // pixel is such a blend.
  double coverage(int x0, int x1, int y0, int y1, uint32_t color, uint32_t background) const {
    // Takes one channel of a packed colour: k is 0 for red, 1 for green and 2 for blue.
    const auto channel = [](uint32_t c, int k) {
      return static_cast<double>((c >> (16 - 8 * k)) & 0xff);
    };
    double best = 0;
    for (int x = x0; x < x1; ++x) {
      for (int y = y0; y < y1; ++y) {
        const uint32_t p = at(x, y);
        // Projects the pixel onto the line from background to color, so a is the share of color in
        // it. For black on white, a pixel of 0x404040 gives 191 / 255, about 0.75. When both
        // colours are equal norm is 0, and a stays 0 instead of dividing by zero.
        double dot = 0, norm = 0;
        for (int k = 0; k < 3; ++k) {
          const double d = channel(color, k) - channel(background, k);
          dot += (channel(p, k) - channel(background, k)) * d;
          norm += d * d;
        }
        const double a = norm > 0 ? dot / norm : 0;
        // The projection alone would accept unrelated colours, so the blend that a predicts is
        // compared with the pixel channel by channel. Pure red, tested for black on white,
        // projects to 2/3 and predicts 85 in each channel, but its red is 255: it is 170 off and
        // rejected. Up to 16 is allowed for rounding in the text's smoothing.
        double off = 0;
        for (int k = 0; k < 3; ++k) {
          const double expected =
              channel(background, k) + a * (channel(color, k) - channel(background, k));
          off = std::max(off, std::abs(channel(p, k) - expected));
        }
        if (off <= 16) best = std::max(best, a);
      }
    }
    return best;
  }
  bool has(int x0, int x1, int y0, int y1, uint32_t color) const {
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (at(x, y) == color) return true;
    return false;
  }

 private:
  std::unique_ptr<Fl_RGB_Image> image_;
};

// The width of a text in one of the list's fonts, as the list measures it.
int width_of(const std::string& text, bool bold, int size) {
  // Leaves the chosen font current in FLTK, so code that measures afterwards must set its own. The
  // width is cut to whole pixels, one reason why comparisons with drawn ink need some slack.
  open_display();
  fl_font(bold ? FL_HELVETICA_BOLD : FL_HELVETICA, size);
  return static_cast<int>(fl_width(text.c_str()));
}

struct Click {
  int action, row;
  bool operator==(const Click& o) const { return action == o.action && row == o.row; }
};

// A push at (x, y) as FLTK hands it to the widget.
int push(ListView& list, int x, int y) {
  // FLTK keeps the pointer position in static members that a widget reads while handling an event.
  // Setting them and calling handle() directly needs no window and no event loop.
  Fl::e_x = x;
  Fl::e_y = y;
  return list.handle(FL_PUSH);
}

// A positive dy scrolls down the list, a negative one back up; the result is what handle()
// returned, as for push.
int wheel(ListView& list, int dy) {
  Fl::e_dy = dy;
  return list.handle(FL_MOUSEWHEEL);
}

// The y of row i's reference line B, from which the tests measure a card's parts. At scroll 0, row
// 0 has 197 + 56 = 253 and row 1 has 341. A card reaches from B - 22 to B + 56, which leaves 10
// pixels before the next one in the step of 88.
int reference_line(int scroll, int i) { return Y - scroll + 56 + 88 * i; }

TEST(ListView, StartsWithNothingAndAClickBeforeTheFirstDrawCallsNothing) {
  ListView list(X, Y, W, H);
  EXPECT_EQ(list.rows, nullptr);
  EXPECT_FALSE(list.connected);
  EXPECT_EQ(list.scroll, 0);
  EXPECT_EQ(list.content_height, 0);
  EXPECT_TRUE(list.hits.empty());
  EXPECT_FALSE(list.on_click);
  EXPECT_EQ(list.label(), nullptr);
  std::vector<Row> rows = rows_of(3);
  list.rows = &rows;
  int calls = 0;
  list.on_click = [&](int, int) { ++calls; };
  // This point would be in row 0's mark box after a draw. Regions come into being when the list is
  // drawn, so here the push is taken but finds nothing to call.
  EXPECT_EQ(push(list, X + 30, reference_line(0, 0) + 10), 1);
  EXPECT_EQ(calls, 0);
}

// Which cards a draw places, and their hit regions: the mark box, then the two buttons.
TEST(ListView, DrawsOnlyTheCardsInViewEachWithItsThreeHitRegions) {
  // A card is drawn when its bottom edge B + 56 is at or below the list's top and its top edge B -
  // 22 is at or above the list's bottom. At scroll 112, card 0 has B = 141 and ends at 197,
  // exactly Y, so it still counts; at 113 it ends at 196 and is dropped.
  struct Case {
    int w, h, scroll, rows;
    int first, last;  // the cards drawn (-1, -2: none)
  } cases[] = {
      {1100, 524, 0, 3, 0, 2},
      {1100, 524, 0, 20, 0, 5},
      {1100, 524, 200, 20, 1, 7},
      {1100, 524, 112, 20, 0, 6},   // card 0's bottom edge still on the top line
      {1100, 524, 113, 20, 1, 6},   // one pixel more and it is gone
      {1100, 524, 38, 20, 0, 6},    // card 6's top edge just on the bottom line
      {1100, 524, 37, 20, 0, 5},
      {800, 300, 0, 20, 0, 3},
      {1400, 700, 500, 20, 5, 13},
      {1100, 524, 1270, 20, 14, 19},  // the end of the content
  };
  open_display();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "w " << c.w << " h " << c.h << " scroll " << c.scroll
                                      << " rows " << c.rows);
    ListView list(X, Y, c.w, c.h);
    std::vector<Row> rows = rows_of(c.rows);
    list.rows = &rows;
    list.scroll = c.scroll;
    Picture picture(list);
    ASSERT_TRUE(picture.ok());
    // Each row adds 88 pixels and the space around them adds 34. Twenty rows make 1794, so a list
    // 524 high can scroll to 1270, the last case of the table.
    EXPECT_EQ(list.content_height, 88 * c.rows + 34);
    EXPECT_EQ(list.scroll, c.scroll);  // each case's scroll is within the content
    std::vector<ListView::Hit> expected;
    for (int i = c.first; i <= c.last; ++i) {
      // The regions must come in this order: row by row, and within a row actions 0, 1 and 2. The
      // mark box is placed from the left edge and the two buttons from the right edge, which the
      // cases with other widths check.
      const int b = reference_line(c.scroll, i);
      expected.push_back({X + 22, b - 2, 38, 38, 0, i});
      expected.push_back({X + c.w - 212, b, 84, 34, 1, i});
      expected.push_back({X + c.w - 112, b, 86, 34, 2, i});
    }
    // Stops the test on a wrong count, since the loop below indexes both lists by the same k.
    ASSERT_EQ(list.hits.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      const ListView::Hit& got = list.hits[k];
      const ListView::Hit& want = expected[k];
      // As vectors of numbers, a mismatch prints all six values of both regions.
      EXPECT_EQ((std::vector<int>{got.x, got.y, got.w, got.h, got.action, got.row}),
                (std::vector<int>{want.x, want.y, want.w, want.h, want.action, want.row}))
          << "hit " << k;
    }
  }
}

TEST(ListView, PushesCallTheRegionUnderThePointerAndAreAlwaysTaken) {
  open_display();
  ListView list(X, Y, W, H);
  std::vector<Row> rows = rows_of(4);
  list.rows = &rows;
  Picture picture(list);
  const int b0 = reference_line(0, 0), b1 = reference_line(0, 1), b2 = reference_line(0, 2);
  // Regions include their first pixel and exclude the one past their size. The mark region starts
  // at X + 22 and is 38 wide, so X + 59 hits and X + 60 misses; the folder button, 86 by 34, ends
  // at X + W - 27 and B + 33.
  struct Case {
    const char* where;
    int x, y;
    std::optional<Click> expected;
  } cases[] = {
      {"mark box, top left corner", X + 22, b0 - 2, Click{0, 0}},
      {"mark box, last pixel inside", X + 59, b0 + 35, Click{0, 0}},
      {"just past the mark region", X + 60, b0 + 36, std::nullopt},
      {"left of the mark region", X + 21, b0 + 10, std::nullopt},
      {"download button of row 1", X + W - 170, b1 + 17, Click{1, 1}},
      {"left of the download button", X + W - 213, b1 + 17, std::nullopt},
      {"folder button of row 2", X + W - 112, b2, Click{2, 2}},
      {"folder button's far corner", X + W - 27, b2 + 33, Click{2, 2}},
      {"between two cards", X + W / 2, b0 + 60, std::nullopt},
      {"on the header", X + 66, Y + 20, std::nullopt},
      {"on a card's name", X + 80, b1 + 5, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh vector for each push, with a new handler bound to it, keeps one case's calls out of
    // the next.
    std::vector<Click> calls;
    list.on_click = [&](int action, int row) { calls.push_back({action, row}); };
    EXPECT_EQ(push(list, c.x, c.y), 1) << c.where;
    if (c.expected) {
      EXPECT_EQ(calls, std::vector<Click>{*c.expected}) << c.where;
    } else {
      EXPECT_TRUE(calls.empty()) << c.where;
    }
  }
  // The last handler refers to a vector that went away with the loop, so it has to be removed
  // before the next push. That push then shows that a list without a handler copes.
  list.on_click = nullptr;
  EXPECT_EQ(push(list, X + 30, b0 + 10), 1);  // taken and ignored
  // FLTK sends further pointer events to a widget that accepts FL_ENTER. A key is refused with 0
  // so that FLTK can offer it elsewhere.
  for (int event : {FL_ENTER, FL_LEAVE, FL_MOVE}) EXPECT_EQ(list.handle(event), 1);
  EXPECT_EQ(list.handle(FL_KEYDOWN), 0);
}

TEST(ListView, AfterAScrollAndADrawThePointHitsTheCardNowThere) {
  open_display();
  ListView list(X, Y, W, H);
  std::vector<Row> rows = rows_of(20);
  list.rows = &rows;
  Picture first(list);
  std::vector<Click> calls;
  list.on_click = [&](int action, int row) { calls.push_back({action, row}); };
  const int x = X + 30, y = reference_line(0, 0) + 10;
  push(list, x, y);
  // Row 2's line becomes 197 - 176 + 56 + 176 = 253, where row 0's was, so the same point now
  // belongs to another row. The regions follow at the next draw, not when scroll is set.
  list.scroll = 176;  // two cards
  Picture second(list);
  push(list, x, y);
  // Card 0 is out of view now: a push where it was is row 2's, and none of row 0's
  // regions is left.
  EXPECT_EQ(calls, (std::vector<Click>{{0, 0}, {0, 2}}));
  for (const ListView::Hit& hit : list.hits) EXPECT_NE(hit.row, 0);
}

// With 20 rows, two turns give 72, a hundred more would give 3672 and stop at 1794 - 524 = 1270,
// one back gives 1234, and a hundred back stop at 0.
TEST(ListView, WheelMovesByThirtySixPixelsWithinTheContent) {
  struct Case {
    int rows;  // -1: no model at all
    int start;
    std::vector<int> turns;
    std::vector<int> scrolls;  // after each turn
  } cases[] = {
      {-1, 0, {3}, {0}},
      {0, 0, {3, -1}, {0, 0}},
      {3, 0, {5}, {0}},                            // content shorter than the widget
      {20, 0, {2, 100, -1, -100}, {72, 1270, 1234, 0}},
      {6, 0, {1, 1, 1}, {36, 38, 38}},             // 6 rows: 562 - 524 = 38 at most
  };
  open_display();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rows " << c.rows);
    ListView list(X, Y, W, H);
    // The -1 that stands for no model must not reach rows_of, where it would turn into an enormous
    // size.
    std::vector<Row> rows = rows_of(std::max(0, c.rows));
    if (c.rows >= 0) list.rows = &rows;
    list.scroll = c.start;
    // The draw has to come before the wheel, because content_height is 0 until the list has been
    // drawn.
    Picture picture(list);
    for (size_t k = 0; k < c.turns.size(); ++k) {
      EXPECT_EQ(wheel(list, c.turns[k]), 1);
      EXPECT_EQ(list.scroll, c.scrolls[k]) << "turn " << k;
    }
  }
}

TEST(ListView, FewerRowsLowerTheScrollAtTheNextDrawNotTheOneBefore) {
  open_display();
  ListView list(X, Y, W, H);
  std::vector<Row> rows = rows_of(20);
  list.rows = &rows;
  list.scroll = 1000;
  Picture a(list);
  EXPECT_EQ(list.scroll, 1000);
  // Ten rows are 880 + 34 = 914 high. The draw places its cards with the scroll it was given and
  // lowers the scroll afterwards, so one frame is drawn too far down: at 1000 even card 9 ends at
  // y 101, above the list's top at 197.
  rows.resize(10);  // 914 high: at most 390
  Picture b(list);
  EXPECT_EQ(list.content_height, 914);
  EXPECT_EQ(list.scroll, 390);
  EXPECT_TRUE(list.hits.empty());  // this frame still used 1000: no card in view
  Picture c(list);
  // At 390, card 3 ends at y 183, above the list, and card 4 at 271, inside it. Cards 4 to 9 are
  // drawn, six cards with three regions each.
  EXPECT_EQ(list.hits.size(), 3u * 6);
  EXPECT_EQ(list.hits.front().row, 4);
  // Three rows are 298 high, less than the widget, so the limit is 0 and not a negative number.
  rows.resize(3);
  Picture d(list);
  EXPECT_EQ(list.scroll, 0);
}

// Packed the way Picture::at returns them, so they can be compared directly. The background and an
// unmarked card differ by at most 4 in a channel, less than coverage() tolerates; only an exact
// comparison tells them apart.
const uint32_t background = 0xf4f6f9, white = 0xffffff, unmarked_card = 0xf8fafc,
               blue = 0x2563eb, track = 0xe2e8f0, box_border = 0x94a3b8, red = 0xb91c1c,
               green = 0x15803d, busy = 0x1e40af, faint = 0x94a3b8, grey = 0x64748b,
               button_border = 0xcbd5e1;

TEST(ListView, TheEmptyStateDrawsTheCardForConnectedOrNotAndHasNoContent) {
  // The connected flag alone picks the title. A null model and an empty one must look the same,
  // hence the four combinations.
  struct Case {
    bool model, connected;
    std::string title;
  } cases[] = {
      {false, false, es_en("Conecte su panel de Vantory o un servidor",
                           "Connect your Vantory panel or a server")},
      {true, false, es_en("Conecte su panel de Vantory o un servidor",
                          "Connect your Vantory panel or a server")},
      {true, true, es_en("Sin instancias", "No instances")},
      {false, true, es_en("Sin instancias", "No instances")},
  };
  open_display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ListView list(X, Y, W, H);
    std::vector<Row> none;
    if (c.model) list.rows = &none;
    list.connected = c.connected;
    list.scroll = 50;  // the empty card does not move, and the scroll is left alone
    Picture picture(list);
    EXPECT_EQ(list.content_height, 0);
    EXPECT_TRUE(list.hits.empty());
    EXPECT_EQ(list.scroll, 50);
    // The card is 720 wide and centred: (1100 - 720) / 2 = 190 pixels on either side.
    const int cw = 720, cx = X + (W - cw) / 2;
    EXPECT_EQ(picture.at(cx - 4, Y + 100), background);
    EXPECT_EQ(picture.at(cx + cw - 10, Y + 222), white);
    EXPECT_EQ(picture.at(cx + cw / 2, Y + 60), track);  // the frame's top edge
    EXPECT_EQ(picture.at(X + 3, Y + 3), background);
    // Finds where the title's ink ends and compares it with the measured width. The 3 pixels of
    // slack cover the blank edge of the last letter and the width's rounding.
    const int right = picture.ink_right(cx + 30, cx + cw - 30, Y + 88, Y + 114, white);
    EXPECT_NEAR(right, cx + 30 + width_of(c.title, true, 20), 3);
    // The text is wrapped into its box below the title.
    EXPECT_TRUE(picture.has(cx + 30, cx + cw - 30, Y + 126, Y + 216, 0x4b5563));
    EXPECT_FALSE(picture.has(cx + 30, cx + cw - 30, Y + 218, Y + 228, 0x4b5563));
    list.scroll = 0;
    Picture again(list);
    // Four turns would be 144 pixels, but with no content there is nowhere to go.
    EXPECT_EQ(wheel(list, 4), 1);
    EXPECT_EQ(list.scroll, 0);
  }
}

int64_t at_ten_today() {
  std::tm tm = rv::local_time(rv::now());
  tm.tm_hour = 10;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // Lets mktime decide whether summer time holds at ten o'clock; on a day when the clocks change,
  // the flag taken from the present moment could be wrong for that hour.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// One row of each kind, drawn alone as the first card of a list wide enough that no
// text of these rows needs fitting.
TEST(ListView, EachKindOfRowDrawsItsColumnsInItsColours) {
  // Hides the file's W inside this test. The 300 extra pixels are shared by columns two and three:
  // compared with a list 1100 wide, the third starts at 760 instead of 610 and is 414 wide instead
  // of 264.
  constexpr int W = 1400;
  const int b = reference_line(0, 0);
  const int c1 = X + 66, c2 = X + 304, c3 = X + 760, w3 = 414;
  const int64_t ten = at_ten_today();
  // A line is checked by the width and the colour of its ink, not by the shapes of its letters.
  struct Line {
    int x;          // where the text starts
    int baseline;   // relative to the row's reference line
    uint32_t color;
    bool bold;
    int size;
    std::string text;  // what the ink's width must match
  };
  struct Case {
    const char* kind;
    Row row;
    std::vector<Line> lines;
    std::vector<std::pair<int, uint32_t>> column3;  // x offset from C3 at B + 5, colour
  };
  // Gives the rows a common id and name and lets the case set the rest. The parameter is generic
  // so that lambdas with and without captures fit.
  const auto row = [](auto fill) {
    Row r;
    r.id = 1;
    r.name = "tienda";
    fill(r);
    return r;
  };
  const Case cases[] = {
      {"idle panel row, no backup known",
       row([](Row& r) {
         r.odoo_version = "17.0";
         r.status = "running";
       }),
       {{c1, 10, 0x0f172a, true, 15, "tienda"},
        {c1, 32, grey, false, 12, "Odoo 17.0 · running"},
        {c2, 10, faint, false, 13, "—"},
        {c3, 10, faint, false, 13, es_en("Todavía no se ha bajado", "Not downloaded yet")}},
       {}},
      {"panel row with a backup, unmarked",
       row([](Row& r) {
         // The expected line keeps the stamp's own 03:10 and drops the seconds and the offset;
         // 1536 bytes are 1.5 times 1024.
         r.marked = false;
         r.status = "stopped";
         r.backup_filename = "tienda_2026-11-23.zip";
         r.backup_created_at = "2026-11-23T03:10:05.123+01:00";
         r.backup_file_size = 1536;
         r.backup_include_filestore = true;
       }),
       {{c1, 10, grey, true, 15, "tienda"},
        {c1, 32, grey, false, 12, "stopped"},
        {c2, 10, 0x1f2937, false, 13, "tienda_2026-11-23.zip"},
        {c2, 32, grey, false, 12,
         es_en("23/11/2026 03:10 · 1,5 KB · con adjuntos",
               "23/11/2026 03:10 · 1.5 KB · with attachments")}},
       {}},
      {"database row being dumped: bytes, no percentage, empty bar",
       row([](Row& r) {
         // The server id makes this a database row, whose first column shows odoo_version after
         // the word PostgreSQL. No total is set, so there is nothing to take a percentage of and
         // the bar stays empty at its start, middle and end.
         r.server_id = 3;
         r.odoo_version = "oficina";
         r.status = "root@db1";
         r.backup_file_size = 5368709120;
         r.state = rv::downloading;
         r.download_done = 2048;
       }),
       {{c1, 32, grey, false, 12, "PostgreSQL · oficina · root@db1"},
        {c2, 10, 0x1f2937, false, 13,
         es_en("Base de datos en el servidor", "Database on the server")},
        {c2, 32, grey, false, 12,
         es_en("5,0 GB · se vuelca con pg_dump", "5.0 GB · dumped with pg_dump")},
        {c3, 32, busy, false, 12, es_en("2,0 KB bajados", "2.0 KB downloaded")}},
       {{5, track}, {w3 / 2, track}, {w3 - 6, track}}},
      {"download half done",
       row([](Row& r) {
         // Half of 414 pixels is 207, so the colour has to change between the samples at 203 and
         // 211.
         r.state = rv::downloading;
         r.download_total = 2 * 1048576;
         r.download_done = 1048576;
       }),
       {{c3, 32, busy, false, 12, es_en("50 % · 1,0 MB de 2,0 MB", "50 % · 1.0 MB of 2.0 MB")}},
       {{5, blue}, {w3 / 2 - 4, blue}, {w3 / 2 + 4, track}, {w3 - 6, track}}},
      {"download past its expected size: 100 % and a full bar",
       row([](Row& r) {
         // The share would be 150 % and is held at 100, while the byte count still tells the true
         // 1500, shown as 1.5 KB. The total stays in bytes because it is below 1024.
         r.state = rv::downloading;
         r.download_total = 1000;
         r.download_done = 1500;
       }),
       {{c3, 32, busy, false, 12, es_en("100 % · 1,5 KB de 1000 B", "100 % · 1.5 KB of 1000 B")}},
       {{5, blue}, {w3 - 6, blue}}},
      {"download just begun: a bar of at least 10 pixels",
       row([](Row& r) {
         // One byte of a million would be far less than a pixel of the bar, so the minimum width
         // decides: blue at 3 and 7, track again at 14.
         r.state = rv::downloading;
         r.download_total = 1000000;
         r.download_done = 1;
       }),
       {},
       {{3, blue}, {7, blue}, {14, track}}},
      {"queued with an earlier copy",
       row([&](Row& r) {
         // The waiting state takes the first line, and what is known of the stored copy moves to
         // the second.
         r.state = rv::queued;
         r.stored_at = ten;
         r.stored_size = 1536;
       }),
       {{c3, 10, busy, false, 13, es_en("En cola", "Queued")},
        {c3, 32, grey, false, 12,
         es_en("Bajado hoy 10:00 · 1,5 KB", "Downloaded today 10:00 · 1.5 KB")}},
       {}},
      {"creating, never stored",
       row([](Row& r) { r.state = rv::creating; }),
       {{c3, 10, busy, false, 13,
         es_en("El panel está haciendo un respaldo nuevo…",
               "The panel is making a new backup…")}},
       {}},
      {"searching",
       row([](Row& r) { r.state = rv::searching; }),
       {{c3, 10, busy, false, 13,
         es_en("Buscando el último respaldo…", "Looking for the latest backup…")}},
       {}},
      {"saved",
       row([&](Row& r) {
         r.state = rv::saved;
         r.stored_at = ten;
         r.stored_size = 1536;
         r.local_path = "/home/ana/Respaldos/tienda/tienda_2026-11-23.zip";
       }),
       {{c3, 10, green, true, 13,
         es_en("✓ Bajado hoy 10:00 · 1,5 KB", "✓ Downloaded today 10:00 · 1.5 KB")},
        {c3, 32, grey, false, 12, "tienda_2026-11-23.zip"}},
       {}},
      {"already present",
       row([&](Row& r) {
         // The file name is cut out of a path with backslashes as well as one with slashes,
         // whichever system the test runs on.
         r.state = rv::present;
         r.stored_at = ten;
         r.stored_size = 1536;
         r.local_path = "C:\\Respaldos\\tienda\\t.zip";
       }),
       {{c3, 10, green, true, 13,
         es_en("✓ Ya estaba bajado · hoy 10:00 · 1,5 KB",
               "✓ Already downloaded · today 10:00 · 1.5 KB")},
        {c3, 32, grey, false, 12, "t.zip"}},
       {}},
      {"failed with a short message holding an at sign",
       row([](Row& r) {
         // FLTK can read an at sign in drawn text as the start of a symbol. The ink's width shows
         // that the message came out literally.
         r.state = rv::failed;
         r.message = "ssh root@db1: refused";
       }),
       {{c3, 8, red, true, 13, es_en("No se ha podido bajar", "Could not be downloaded")},
        {c3, 26, red, false, 12, "ssh root@db1: refused"}},
       {}},
  };
  open_display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ListView list(X, Y, W, H);
    std::vector<Row> rows{c.row};
    list.rows = &rows;
    Picture picture(list);
    ASSERT_TRUE(picture.ok());
    const uint32_t card = c.row.marked ? white : unmarked_card;
    EXPECT_EQ(picture.at(X + 200, b + 50), card);
    EXPECT_EQ(picture.at(X + 10, b + 10), background);
    EXPECT_EQ(picture.at(X + W / 2, b - 22), track);  // the card's frame
    if (c.row.marked) {
      // The samples lie in the box's filled part and on the check mark; an unmarked box is white
      // inside with a grey border. The drawn box is smaller than the region that takes clicks: its
      // top edge is at B + 6, the region's at B - 2.
      EXPECT_EQ(picture.at(X + 33, b + 25), blue);
      EXPECT_EQ(picture.at(X + 43, b + 17), white);  // on the check mark
    } else {
      EXPECT_EQ(picture.at(X + 33, b + 25), white);
      EXPECT_EQ(picture.at(X + 41, b + 6), box_border);
    }
    for (int left : {X + W - 212, X + W - 112}) {
      EXPECT_EQ(picture.at(left + 3, b + 17), white);
      EXPECT_EQ(picture.at(left + 40, b), button_border);
      EXPECT_GE(picture.coverage(left + 4, left + 80, b + 10, b + 25, 0x1f2937, white), 0.75);
    }
    for (const Line& line : c.lines) {
      SCOPED_TRACE(line.text);
      // The band reaches one font size above the baseline and 4 pixels below it for descenders.
      // The search goes 2 pixels past the column's limit, so text that runs over shows up as too
      // wide.
      const int top = b + line.baseline - line.size, bottom = b + line.baseline + 4;
      const int limit = line.x == c3 ? c3 + w3 : line.x == c2 ? c3 - 20 : c1 + 220;
      const int right = picture.ink_right(line.x, limit + 2, top, bottom, card);
      EXPECT_NEAR(right, line.x + width_of(line.text, line.bold, line.size), 3);
      // Thin smoothed strokes may not hold a single pixel of the pure colour, so three quarters of
      // it is enough. The band's end is exclusive, hence right + 1.
      EXPECT_GE(picture.coverage(line.x, right + 1, top, bottom, line.color, card), 0.75);
    }
    for (const auto& [dx, color] : c.column3) EXPECT_EQ(picture.at(c3 + dx, b + 5), color) << dx;
  }
}

TEST(ListView, LongTextsAreFittedAndALongFailureIsWrappedAndCutAtItsBox) {
  open_display();
  ListView list(X, Y, W, H);
  Row r;
  r.name = "una instancia con un nombre larguísimo que no cabe en su columna ñandú";
  r.backup_filename = std::string(200, 'x') + ".zip";
  r.state = rv::failed;
  for (int i = 0; i < 40; ++i) r.message += "palabra" + std::to_string(i) + " ";
  std::vector<Row> rows{r};
  list.rows = &rows;
  Picture picture(list);
  const int b = reference_line(0, 0), c1 = X + 66, c2 = X + 304, c3 = X + 610;
  // Bounded from both sides: the text must stay within its 220 pixels and also use more than 200
  // of them, so cutting far too early fails too. The file name below is held the same way between
  // 40 and 20 pixels before the third column.
  EXPECT_LE(picture.ink_right(c1, c2, b - 6, b + 14, white), c1 + 220);
  EXPECT_GT(picture.ink_right(c1, c2, b - 6, b + 14, white), c1 + 200);
  EXPECT_LE(picture.ink_right(c2, c3, b - 6, b + 14, white), c3 - 20);
  EXPECT_GT(picture.ink_right(c2, c3, b - 6, b + 14, white), c3 - 40);
  // The message fills its 36 pixels and nothing of it shows below them (down to the
  // card's frame at B + 55).
  EXPECT_GE(picture.coverage(c3, c3 + 264, b + 40, b + 50, red, white), 0.75);
  // A result of c3 - 1 means that no ink was found at all.
  EXPECT_EQ(picture.ink_right(c3, c3 + 264, b + 50, b + 55, white), c3 - 1);
  EXPECT_LE(picture.ink_right(c3, X + W - 212, b + 14, b + 50, white), c3 + 264);
}

// The rule as written: drop one character at a time until the text and "…" fit.
std::string fit_one_by_one(const std::string& text, int width) {
  // A slow reference for rv::fit_text. It measures in FLTK's current font, so the caller must have
  // set one.
  const auto w = [](const std::string& s) { return static_cast<int>(fl_width(s.c_str())); };
  if (w(text) <= width) return text;
  std::string copy = text;
  while (!copy.empty()) {
    if (w(copy + "…") <= width) return copy + "…";
    // Steps back from the last byte over continuation bytes to the lead byte, so a two-byte ú goes
    // whole. In "ab" followed by ten stray 0x80 bytes, it walks back to the b and removes eleven
    // bytes at once, leaving "a".
    size_t n = copy.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(copy[n]) & 0xc0) == 0x80) --n;
    copy.erase(n);
  }
  // Reached when not even one character fits beside the ellipsis, which is returned even where it
  // is wider than the width.
  return "…";
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 110 is two bytes, 1110 three, 11110 four. The
    // first byte of "€" is 0xe2, and 0xe2 >> 4 is 14, so three. A stray continuation byte matches
    // none and yields 0. Overlong forms are not looked for.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(FitText, KeepsWhatFitsElseCutsAtACharacterAndEndsInAnEllipsis) {
  open_display();
  const std::string texts[] = {
      "tienda",
      "Copia de la base de datos ñandú con acentos: áéíóú",
      "✓✓✓✓✓✓✓✓✓✓✓✓",
      "日本語のインスタンス名です",
      "emoji 😀😀😀 y más",
      "€",
  };
  for (bool bold : {false, true}) {
    for (int size : {12, 15}) {
      fl_font(bold ? FL_HELVETICA_BOLD : FL_HELVETICA, size);
      const int ellipsis = static_cast<int>(fl_width("…"));
      for (const std::string& text : texts) {
        const int full = static_cast<int>(fl_width(text.c_str()));
        // Tries each pixel width from a negative one to one past the full text, so both sides of
        // every cutting point are covered.
        for (int width = -1; width <= full + 1; ++width) {
          SCOPED_TRACE(::testing::Message() << text << " in " << width << " px");
          const std::string got = rv::fit_text(text, width);
          ASSERT_EQ(got, fit_one_by_one(text, width));
          ASSERT_TRUE(valid_utf8(got));
          if (width >= full) {
            ASSERT_EQ(got, text);
          } else {
            ASSERT_TRUE(rv::ends_with(got, "…"));
            // The ellipsis takes three bytes in UTF-8; what stands before it must be an untouched
            // beginning of the text.
            ASSERT_TRUE(rv::starts_with(text, got.substr(0, got.size() - 3)));
            // Below the ellipsis's own width the result cannot fit, so the limit is checked from
            // there on.
            if (width >= ellipsis) {
              ASSERT_LE(static_cast<int>(fl_width(got.c_str())), width);
            }
          }
        }
      }
    }
  }
  fl_font(FL_HELVETICA, 12);
  // An empty text measures 0 and fits a width of 0, so it gets no ellipsis.
  EXPECT_EQ(rv::fit_text("", 0), "");
  EXPECT_EQ(rv::fit_text("ñandú", 0), "…");  // not one character fits with the "…"
  // Stray continuation bytes go together with what precedes them, never half-way.
  const std::string broken = "ab\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80";
  for (int width = 0; width < 60; ++width)
    EXPECT_EQ(rv::fit_text(broken, width), fit_one_by_one(broken, width)) << width;
}

// A real button press from the X server reaches the card under the pointer.
TEST(ListView, AClickFromTheXServerCallsTheHandlerWithActionAndRow) {
  open_display();
  Fl_Double_Window window(X + W, Y + H, "list");
  // Created between the window's constructor and end(), the list becomes the window's child, and
  // the window deletes it.
  ListView* list = new ListView(X, Y, W, H);
  window.end();
  std::vector<Row> rows = rows_of(3);
  list->rows = &rows;
  std::vector<Click> calls;
  list->on_click = [&](int action, int row) { calls.push_back({action, row}); };
  window.show();
  // One deadline of ten seconds is shared by the three waits. Hit regions appear with the first
  // draw, so waiting for them also ensures that the window is up before a click is sent.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (list->hits.empty() && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  ASSERT_FALSE(list->hits.empty());
  // The coordinates are relative to the window, as the list's own are, so the reference lines can
  // be used unchanged.
  uitest::send_click(fl_display, fl_xid(&window), X + W - 170, reference_line(0, 1) + 17);
  while (calls.empty() && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  EXPECT_EQ(calls, (std::vector<Click>{{1, 1}}));
  // Sent after the first click has arrived, so the order of the two calls is certain.
  uitest::send_click(fl_display, fl_xid(&window), X + 30, reference_line(0, 2) + 10);
  while (calls.size() < 2 && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  EXPECT_EQ(calls, (std::vector<Click>{{1, 1}, {0, 2}}));
  window.hide();
}

}  // namespace

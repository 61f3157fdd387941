// The toolkit's own rules: colours, menu paths and dividers, choice items, the timer,
// and the stand-ins for what FLTK 1.3 lacks.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "forms/fltk_compat.h"
#include "forms/qel_color.h"
#include "forms/qel_form.h"
#include "forms/qel_menu.h"
#include "forms/qel_timer.h"
#include "forms/qel_widgets.h"
#include "forms/ui_fonts.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

namespace {

// An Fl_Color keeps red, green and blue in its top three bytes and a palette index in the lowest,
// so "#f4f6f9" becomes 0xf4f6f900. Packed the same way, "#000000" would be 0, which is a palette
// index, hence FL_BLACK. Malformed text gives that same value, so a caller can't tell it from real
// black.
TEST(ParseColor, ReadsHashAndSixHexDigitsElseBlack) {
  struct Case {
    const char* text;
    Fl_Color expected;
  } cases[] = {
      {"#f4f6f9", 0xf4f6f900u},
      {"#F4F6F9", 0xf4f6f900u},
      {"#2563eb", 0x2563eb00u},
      {"#ffffff", 0xffffff00u},
      {"#000000", FL_BLACK},
      {"f4f6f9", FL_BLACK},
      {"#f4f6f9 ", FL_BLACK},
      {"", FL_BLACK},
      {"#zzzzzz", FL_BLACK},
      {"x123456", FL_BLACK},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_color(c.text), c.expected) << c.text;
}

// Counts exact label matches at every level of the menu. The size includes the end markers of the
// menu and its submenus, whose labels are null, so the label is tested before it is compared.
int count_items(const Fl_Menu_* menu, const char* label) {
  int n = 0;
  for (int i = 0; i < menu->size(); ++i) {
    const char* l = menu->menu()[i].label();
    if (l && std::string(l) == label) ++n;
  }
  return n;
}

// A divider is a flag on an existing item, looked up by parent path. The second "Archivo/-"
// therefore marks "Archivo/Ver el historial" even though an "Ayuda/" request came in between.
TEST(QelMenu, DividerGoesAfterTheLastItemUnderTheSameParent) {
  QelMenu menu(0, 0, 300, 25);
  menu.add_path("Archivo/-");  // no item yet: sets nothing
  menu.add_path("Archivo/Respaldar ahora");
  menu.add_path("Archivo/Ver el historial");
  menu.add_path("Ayuda/-");  // no earlier path under "Ayuda/": sets nothing
  menu.add_path("Archivo/-");
  menu.add_path("Archivo/Salir");
  menu.add_path("Ayuda/Cómo funciona");

  EXPECT_EQ(menu.paths, (std::vector<std::string>{"Archivo/Respaldar ahora",
                                                   "Archivo/Ver el historial",
                                                   "Archivo/Salir", "Ayuda/Cómo funciona"}));
  // A divider handed to FLTK as an ordinary path would show up as an item labelled "-".
  EXPECT_EQ(count_items(&menu, "-"), 0);
  // The submenu titles are in the list too, so a flag set on a title by mistake is caught as well
  // as one on the wrong item.
  for (const char* path : {"Archivo", "Archivo/Respaldar ahora", "Archivo/Ver el historial",
                           "Archivo/Salir", "Ayuda", "Ayuda/Cómo funciona"}) {
    const int index = menu.find_index(path);
    // Must stop the test here: a negative index would read in front of the menu array below.
    ASSERT_GE(index, 0) << path;
    const bool divider = menu.menu()[index].flags & FL_MENU_DIVIDER;
    EXPECT_EQ(divider, std::string(path) == "Archivo/Ver el historial") << path;
  }
}

// The last path under "Archivo/" is "Archivo/Recientes/uno", but the line belongs in the list of
// "Archivo" itself. The flag therefore goes on "Recientes", the direct child that leads to that
// path.
TEST(QelMenu, DividerAfterADeeperItemMarksItsSubmenuTitle) {
  QelMenu menu(0, 0, 300, 25);
  menu.add_path("Archivo/Abrir");
  menu.add_path("Archivo/Recientes/uno");
  menu.add_path("Archivo/-");
  menu.add_path("");  // remembered, adds nothing
  EXPECT_TRUE(menu.menu()[menu.find_index("Archivo/Recientes")].flags & FL_MENU_DIVIDER);
  EXPECT_FALSE(menu.menu()[menu.find_index("Archivo/Abrir")].flags & FL_MENU_DIVIDER);
  // Two items and the empty path make three; the divider request is not remembered.
  EXPECT_EQ(menu.paths.size(), 3u);
  EXPECT_EQ(menu.paths.back(), "");
}

TEST(QelMenu, PickedPathIsTheFullPathOrEmptyBeforeAnyPick) {
  QelMenu menu(0, 0, 300, 25);
  menu.add_path("Archivo/Respaldar ahora");
  menu.add_path("Archivo/Salir");
  EXPECT_EQ(menu.picked_path(), "");
  std::string seen;
  // FLTK takes a plain function pointer, so the lambda can't capture and the string travels as
  // user data. Reading the path inside the callback checks that it is already up to date when a
  // handler runs.
  menu.callback([](Fl_Widget* w, void* data) {
    *static_cast<std::string*>(data) = static_cast<QelMenu*>(w)->picked_path();
  }, &seen);
  // Stands in for a user's choice: picked() stores the item and then runs the callback.
  menu.picked(&menu.menu()[menu.find_index("Archivo/Salir")]);
  EXPECT_EQ(seen, "Archivo/Salir");
  EXPECT_EQ(menu.picked_path(), "Archivo/Salir");
}

// FLTK's own add() reads a slash as a submenu separator and a backslash as an escape. Added that
// way, "a/b" would become a title "a" holding an item "b", and the indexes below would shift.
TEST(QelCombo, ItemsShowMarksLiterallyAndNothingIsSelected) {
  QelCombo combo(0, 0, 100, 25);
  combo.set_items({"a/b", "x_y", "p&q", "c\\d"});
  ASSERT_EQ(combo.size(), 5);  // four items and the end marker
  EXPECT_STREQ(combo.menu()[0].label(), "a/b");
  EXPECT_STREQ(combo.menu()[1].label(), "x_y");
  EXPECT_STREQ(combo.menu()[2].label(), "p&q");
  EXPECT_STREQ(combo.menu()[3].label(), "c\\d");
  EXPECT_FALSE(combo.menu()[0].submenu());
  EXPECT_EQ(combo.value(), -1);

  combo.select_text("x_y");
  EXPECT_EQ(combo.value(), 1);
  combo.select_text("a/b");
  EXPECT_EQ(combo.value(), 0);
  combo.select_text("a");  // a prefix is not a match: the selection stays
  EXPECT_EQ(combo.value(), 0);
  combo.select_text("a/b ");
  EXPECT_EQ(combo.value(), 0);

  // Emptying the list must also drop the old selection. Selecting empty text afterwards must not
  // match the end marker, which has no label.
  combo.set_items({});
  EXPECT_EQ(combo.value(), -1);
  combo.select_text("");
  EXPECT_EQ(combo.value(), -1);
}

// Counts the window's virtual events.
class CountingForm : public QelForm {
 public:
  using QelForm::QelForm;
  // Counters, not flags, so that an event fired twice shows up as 2.
  int created = 0, closed = 0;
  void form_create() override { ++created; }
  void form_close() override { ++closed; }
};

TEST(QelForm, ClosingCallsTheHookElseTheVirtualEventAndHides) {
  // Has to come before the first window is shown, because FLTK reads DISPLAY when it opens its
  // connection.
  uitest::ensure_display();
  CountingForm form(200, 100, "f");
  EXPECT_FALSE(form.on_close);
  EXPECT_FALSE(form.on_create);
  // The constructor installs a static function as the window's callback. It can only find its form
  // through the arguments FLTK passes, so the user data is checked with it.
  EXPECT_EQ(form.callback(), &QelForm::on_window_close);
  EXPECT_EQ(form.user_data(), &form);

  form.show();
  while (!form.visible()) Fl::wait(0.05);
  form.do_callback();  // what FLTK does when the user closes the window
  EXPECT_EQ(form.closed, 1);
  EXPECT_FALSE(form.visible());

  int hooked = 0;
  form.on_close = [&] { ++hooked; };
  form.show();
  while (!form.visible()) Fl::wait(0.05);
  form.do_callback();
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(form.closed, 1);  // a set hook replaces the virtual event
  EXPECT_FALSE(form.visible());
  EXPECT_EQ(form.created, 0);  // closing never fires the Load event

  const Fl_Boxtype box = form.box();
  form.set_back_color("#f4f6f9");
  EXPECT_EQ(form.color(), parse_color("#f4f6f9"));
  EXPECT_EQ(form.box(), box);  // the window keeps its box
}

TEST(QelTimer, RegistersItselfAndStopsAtTheNextTickOnceCleared) {
  // The registry is shared by the whole process and may already hold other timers, so sizes are
  // compared with this starting value.
  const size_t before = timer_registry.size();
  int ticks = 0;
  {
    QelTimer timer(0.02, {});
    ASSERT_EQ(timer_registry.size(), before + 1);
    EXPECT_EQ(timer_registry.back(), &timer);
    EXPECT_FALSE(timer.running);
    // Set after construction because the handler refers to the timer itself, to clear its flag on
    // the third tick.
    timer.on_tick = [&] {
      if (++ticks == 3) timer.running = false;
    };
    timer.running = true;
    // Setting the flag arms nothing; this call queues the first tick, and tick queues the later
    // ones. With a 0.02 second interval the fourth is due after about 80 ms, so the 600 ms loop
    // leaves a wide margin for a slow machine.
    Fl::add_timeout(timer.interval, QelTimer::tick, &timer);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) Fl::wait(0.01);
    // The fourth tick found the flag cleared: it called nothing and did not re-arm.
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(Fl::has_timeout(QelTimer::tick, &timer));
  }
  // Leaving the block destroys the timer, which must take its pointer out of the registry.
  EXPECT_EQ(timer_registry.size(), before);
}

TEST(FltkCompat, WritePngRoundTripsAndReportsAnUnwritableFile) {
  TempFolder dir("ui");
  // Two rows of three RGB pixels, 18 bytes in all. The values differ enough that swapped channels
  // or rows would break the comparison.
  const unsigned char pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255,
                                  10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::string path = dir.path() + "/p.png";
  ASSERT_EQ(qel::write_png(path.c_str(), pixels, 3, 2, 3), 0);
  Fl_PNG_Image image(path.c_str());
  // The size and depth must hold before the 18 bytes are read: 3 * 2 * 3.
  ASSERT_EQ(image.w(), 3);
  ASSERT_EQ(image.h(), 2);
  ASSERT_EQ(image.d(), 3);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(image.data()[0]);
  EXPECT_EQ(std::vector<unsigned char>(data, data + 18),
            std::vector<unsigned char>(pixels, pixels + 18));
  // The two failures have separate codes: -2 when the file can't be created, -1 when there are no
  // pixels.
  EXPECT_EQ(qel::write_png((dir.path() + "/no/such/folder/p.png").c_str(), pixels, 3, 2), -2);
  EXPECT_EQ(qel::write_png(path.c_str(), nullptr, 3, 2), -1);
}

TEST(FltkCompat, RoundedRectangleLeavesTheCornersOpen) {
  uitest::ensure_display();
  // No window is shown in this test, so the connection that the offscreen surface needs is opened
  // by hand.
  fl_open_display();
  Fl_Image_Surface surface(40, 30);
  surface.set_current();
  fl_color(FL_WHITE);
  fl_rectf(0, 0, 40, 30);
  fl_color(FL_BLACK);
  qel::rounded_rectf(0, 0, 40, 30, 10);
  Fl_RGB_Image* image = surface.image();
  // Drawing goes back to the screen before the assertion, so that an early return doesn't leave
  // later tests drawing into a destroyed surface.
  Fl_Display_Device::display_device()->set_current();
  ASSERT_NE(image, nullptr);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(image->data()[0]);
  // Reads only the first channel, which is enough because the picture is black on white.
  auto at = [&](int x, int y) { return p[(y * image->w() + x) * image->d()]; };
  EXPECT_EQ(at(0, 0), 255);     // corner stays white
  EXPECT_EQ(at(39, 29), 255);
  // With radius 10 the top edge is straight from about x = 10 to x = 30, so x = 20 is well clear
  // of both arcs.
  EXPECT_EQ(at(20, 0), 0);      // the straight edges are filled
  EXPECT_EQ(at(0, 15), 0);
  EXPECT_EQ(at(20, 15), 0);
  // The surface hands over a new image that the caller owns.
  delete image;
}

TEST(UiFonts, TheInterfaceFontHoldsEveryGlyphTheProgramDraws) {
  const std::string regular = qel::ui_font_name(false), bold = qel::ui_font_name(true);
  // An FLTK font name starts with a style character, a space for regular or "B" for bold, and the
  // family follows. Two characters are the least that can name a family.
  ASSERT_GE(regular.size(), 2u);
  EXPECT_EQ(regular[0], ' ');
  EXPECT_EQ(bold, "B" + regular.substr(1));
  // What fontconfig really hands out for that family must hold the program's glyphs.
  ASSERT_TRUE(FcInit());
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(regular.c_str() + 1));
  // Both substitutions must be done before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  FcPatternGetString(match, FC_FAMILY, 0, &family);
  // Fontconfig returns the nearest font even when the family isn't installed, so a result alone
  // proves nothing; the names must agree.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(family)), regular.substr(1));
  FcCharSet* chars = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &chars), FcResultMatch);
  for (FcChar32 c : {0x2713u, 0x2717u, 0x203au, 0x2026u, 0x00b7u, 0x2014u, 0x00abu, 0x00bbu,
                     0x201cu, 0x201du, 0x00f3u, 0x00edu})
    EXPECT_TRUE(FcCharSetHasChar(chars, c)) << std::hex << c;
  // The family and character set point into the match and are not freed separately, so it is
  // released only after their last use.
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
}

}  // namespace

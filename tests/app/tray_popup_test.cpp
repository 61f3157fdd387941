// The model turned into FLTK's popup menu (no display needed to build one) and the
// texts cut to what the tooltip and the balloon hold, counted in UTF-16 units.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/tray.h"

namespace {

// Each popup item as one line: its label, "#id", "grey", "sub", "line" (a divider
// after it); "end" closes a submenu or the menu.
std::vector<std::string> lines(const rv::TrayPopup& popup) {
  std::vector<std::string> out;
  for (const Fl_Menu_Item& m : popup.items) {
    if (!m.text) {
      out.push_back("end");
      continue;
    }
    std::string line = m.text;
    const auto id = reinterpret_cast<intptr_t>(m.user_data_);
    if (id != 0) line += " #" + std::to_string(id);
    if (m.flags & FL_MENU_INACTIVE) line += " grey";
    if (m.flags & FL_SUBMENU) line += " sub";
    if (m.flags & FL_MENU_DIVIDER) line += " line";
    out.push_back(line);
  }
  return out;
}

TEST(TrayPopup, FromTheModel) {
  rv::TrayItem row = rv::TrayItem::info("R&D @lab  ·  42 %");
  row.enabled = true;
  row.state = rv::downloading;
  row.children = {rv::TrayItem::command("Bajar ahora", 1003),
                  rv::TrayItem::command("Abrir su carpeta", 2003), rv::TrayItem::divider(),
                  rv::TrayItem::info("El panel contestó 500")};
  const std::vector<rv::TrayItem> model = {
      rv::TrayItem::divider(),  // nothing before it to carry the line
      rv::TrayItem::info("Próximo respaldo: nunca"),
      rv::TrayItem::divider(),
      row,
      rv::TrayItem::divider(),
      rv::TrayItem::divider(),  // two in a row make one line
      rv::TrayItem::command("", 0),
      rv::TrayItem::command("Salir", 53000),
  };
  EXPECT_EQ(lines(rv::tray_popup(model)),
            (std::vector<std::string>{"Próximo respaldo: nunca grey line",
                                      "R&&D @@lab  ·  42 % sub line", "Bajar ahora #1003",
                                      "Abrir su carpeta #2003 line",
                                      "El panel contestó 500 grey", "end", " grey",
                                      "Salir #53000", "end"}));
  EXPECT_EQ(lines(rv::tray_popup({})), std::vector<std::string>{"end"});
}

TEST(TrayPopup, TheProgramsMenuHasEveryCommandOnce) {
  std::vector<rv::Row> rows(2);
  rows[0].name = "a";
  rows[1].name = "b";
  rows[1].marked = false;
  const rv::TrayPopup popup = rv::tray_popup(rv::tray_menu(rows, false, 0, 0, 0, 0, 1000));
  std::vector<intptr_t> ids;
  for (const Fl_Menu_Item& m : popup.items)
    if (m.text && m.user_data_) ids.push_back(reinterpret_cast<intptr_t>(m.user_data_));
  EXPECT_EQ(ids, (std::vector<intptr_t>{1000, 2000, 50000, 51000, 52000, 53000}));
}

TEST(TrayPopup, FitUtf16) {
  struct Case {
    std::string text;
    size_t units;
    std::string fitted;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // two units
  const std::vector<Case> cases = {
      {"", 5, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ñandú", 4, "ñand"},
      {"a" + emoji + "b", 2, "a"},  // the pair is never split
      {"a" + emoji + "b", 3, "a" + emoji},
      {"ab\xE2\x82", 5, "ab\xE2\x82"},  // a sequence cut short at the end
      {"x\xFFy", 2, "x\xFF"},
      {std::string(200, 'x'), rv::tray_tip_units, std::string(127, 'x')},
      {std::string(300, 'y'), rv::tray_text_units, std::string(255, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(rv::fit_utf16(c.text, c.units), c.fitted) << c.text;
}

}  // namespace

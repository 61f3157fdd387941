// The tray menu model and its signature, in both builds: the whole tree of each case
// written out as an outline (greyed items marked "~", ids after "#", row states after
// "@", children indented, separators as "----").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "engine/text/display.h"
#include "support/build_language.h"

namespace {

// Appends one line per item to `out`, depth first, so a parent's line comes right before its
// children's. A whole menu tree becomes one string, and a mismatch in order, nesting, id or state
// shows up in a single comparison.
void outline(const std::vector<rv::TrayItem>& items, const std::string& indent,
             std::string& out) {
  for (const rv::TrayItem& item : items) {
    out += indent;
    // A separator prints only its dashes: an id, state or child set on one would not show in the
    // outline.
    if (item.separator) {
      out += "----\n";
      continue;
    }
    if (!item.enabled) out += "~";
    out += item.text;
    // Id 0 means the item carries no command, and a negative state means it stands for no row;
    // both are left out. rv::idle prints as "@0", so the state test has to be >= 0.
    if (item.id != 0) out += " #" + std::to_string(item.id);
    if (item.state >= 0) out += " @" + std::to_string(item.state);
    out += "\n";
    outline(item.children, indent + "  ", out);
  }
}

// Starts the recursion at the top level with no indent; this is the form the cases compare.
std::string outline(const std::vector<rv::TrayItem>& items) {
  std::string out;
  outline(items, "", out);
  return out;
}

// A row with the fields the menu cases vary; the rest keep the defaults of rv::Row. The defaults
// here give a ticked, idle row without a message.
rv::Row row(const std::string& name, bool marked = true, int32_t state = rv::idle,
            const std::string& message = "") {
  rv::Row r;
  r.name = name;
  r.marked = marked;
  r.state = state;
  r.message = message;
  return r;
}

// The end of each expected menu. During a run the "Back up now" line is absent, not greyed, so the
// tail is one line shorter.
std::string tail(bool running) {
  return es_en(running ? "" : "Respaldar ahora #50000\n", running ? "" : "Back up now #50000\n") +
         es_en("Abrir la carpeta de respaldos #51000\n"
               "Abrir la ventana… #52000\n"
               "----\n"
               "Salir #53000\n",
               "Open the backups folder #51000\n"
               "Open the window… #52000\n"
               "----\n"
               "Exit #53000\n");
}

// The start of the menu when both the next and the last time are 0, as in each of the cases below.
const std::string head_never = es_en("~Próximo respaldo: nunca\n~Último: nunca\n----\n",
                                     "~Next backup: never\n~Last: never\n----\n");

TEST(TrayMenu, Cases) {
  const std::string msg90(90, 'm');
  // 100 bytes, ten over the cut: the expected line keeps the 90 x's and puts "…" in place of the
  // digits. msg90 sits exactly on the limit and stays whole, without the ellipsis.
  const std::string msg100 = std::string(90, 'x') + "0123456789";
  // "é" takes bytes 90 and 91: the cut keeps whole characters.
  const std::string msg_accent = std::string(89, 'a') + "ébc";
  // With server_id set, the text in odoo_version is shown in brackets after the name: "ventas
  // (oficina)".
  rv::Row db = row("ventas");
  db.server_id = 3;
  db.odoo_version = "oficina";
  const std::string idle = es_en("sin bajar", "not downloaded");
  const std::string fail = es_en("No se ha podido bajar", "Could not be downloaded");
  const std::string backup = es_en("Bajar ahora", "Download now");
  const std::string folder = es_en("Abrir su carpeta", "Open its folder");
  // The two commands under a row. `i` is the row's position among all rows, unticked ones
  // included: with row 1 unticked, the second row shown still has ids 1002 and 2002.
  auto subs = [&](int i) {
    return "  " + backup + " #" + std::to_string(1000 + i) + "\n  " + folder + " #" +
           std::to_string(2000 + i) + "\n";
  };
  // `current` and `total` show only in the progress line of a running case; the others pass 0.
  struct Case {
    const char* what;
    std::vector<rv::Row> rows;
    bool running;
    int current, total;
    std::string expected;
  };
  // The rows' closing separator appears only if at least one row is shown, and the progress line
  // comes after it. Inside a submenu, the separator and greyed message need a row that failed and
  // has a message: row "c" failed without one and keeps just its two commands.
  const std::vector<Case> cases = {
      {"no rows, not running", {}, false, 0, 0, head_never + tail(false)},
      {"no rows, running 2 of 4", {}, true, 2, 4,
       head_never + es_en("~Respaldando… 2 de 4\n", "~Backing up… 2 of 4\n") + tail(true)},
      {"only unmarked rows: no row separator", {row("a", false), row("b", false)}, false, 0, 0,
       head_never + tail(false)},
      {"rows 0 and 2 marked", {row("tienda"), row("oculta", false), row("R&D")}, false, 0, 0,
       head_never + "tienda  ·  " + idle + " @0\n" + subs(0) + "R&D  ·  " + idle + " @0\n" +
           subs(2) + "----\n" + tail(false)},
      {"a database row shows its server", {db}, false, 0, 0,
       head_never + "ventas (oficina)  ·  " + idle + " @0\n" + subs(0) + "----\n" + tail(false)},
      {"failed rows: message of 100 bytes, of 90, none, accented", 
       {row("a", true, rv::failed, msg100), row("b", true, rv::failed, msg90),
        row("c", true, rv::failed, ""), row("d", true, rv::failed, msg_accent)},
       false, 0, 0,
       head_never + "a  ·  " + fail + " @7\n" + subs(0) + "  ----\n  ~" + std::string(90, 'x') +
           "…\n" + "b  ·  " + fail + " @7\n" + subs(1) + "  ----\n  ~" + msg90 + "\n" +
           "c  ·  " + fail + " @7\n" + subs(2) + "d  ·  " + fail + " @7\n" + subs(3) +
           "  ----\n  ~" + std::string(89, 'a') + "…\n" + "----\n" + tail(false)},
      {"a message on a row that did not fail is not shown",
       {row("q", true, rv::queued, "old failure")}, true, 1, 1,
       head_never + "q  ·  " + es_en("En cola", "Queued") + " @1\n" + subs(0) + "----\n" +
           es_en("~Respaldando… 1 de 1\n", "~Backing up… 1 of 1\n") + tail(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outline(rv::tray_menu(c.rows, c.running, c.current, c.total, 0, 0, 1000)),
              c.expected);
  }
}

// 32 rows less the two unticked leave 30, of which the menu takes 25. The total is 3 head lines,
// 25 rows, 1 separator and 5 tail items (three commands, a separator and Exit). The size is
// asserted first because the fixed indexes below rely on it.
TEST(TrayMenu, ThirtyMarkedRowsGiveTwentyFiveItems) {
  std::vector<rv::Row> rows;
  for (int i = 0; i < 32; ++i) rows.push_back(row("r" + std::to_string(i), i != 1 && i != 5));
  const std::vector<rv::TrayItem> items = rv::tray_menu(rows, false, 0, 0, 0, 0, 1000);
  ASSERT_EQ(items.size(), 3u + 25u + 1u + 5u);
  std::vector<int> positions;
  for (size_t k = 3; k < 28; ++k) {
    const rv::TrayItem& item = items[k];
    ASSERT_EQ(item.children.size(), 2u);
    // The row's position is recovered from its first command, then checked against the second
    // command and the label.
    const int i = item.children[0].id - 1000;
    EXPECT_EQ(item.children[1].id, 2000 + i);
    // rfind from position 0 is a prefix test. The spaces and dot after the name keep "r1" from
    // matching "r10".
    EXPECT_EQ(item.text.rfind("r" + std::to_string(i) + "  ·  ", 0), 0u) << item.text;
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.id, 0);
    positions.push_back(i);
  }
  // The first 25 marked rows in row order, by their position among all rows.
  std::vector<int> expected;
  // Runs to i = 26: 27 positions less 1 and 5 give 25, so rows 27 to 31 are the ones left out.
  for (int i = 0; expected.size() < 25; ++i)
    if (i != 1 && i != 5) expected.push_back(i);
  EXPECT_EQ(positions, expected);
  EXPECT_TRUE(items[28].separator);
  EXPECT_EQ(items[29].id, rv::tray_backup_now);
}

TEST(TrayMenu, TimesAreRelativeToNow) {
  const int64_t now = 1800000000;
  const std::vector<rv::TrayItem> items =
      rv::tray_menu({}, false, 0, 0, now + 3600, now - 7200, now);
  // The expected text comes from when_text itself, so this checks which time lands on which line,
  // not how a time is worded.
  EXPECT_EQ(items[0].text,
            es_en("Próximo respaldo: ", "Next backup: ") + rv::when_text(now + 3600, now));
  EXPECT_EQ(items[1].text, es_en("Último: ", "Last: ") + rv::when_text(now - 7200, now));
  // Without this, the two checks above would also pass if when_text answered "never" for
  // everything.
  EXPECT_NE(rv::when_text(now + 3600, now), rv::texts().time_never);
  // A next time before 1 reads as never.
  EXPECT_EQ(rv::tray_menu({}, false, 0, 0, -5, 0, now)[0].text,
            es_en("Próximo respaldo: nunca", "Next backup: never"));
}

// Each item reads as text|id|state{children}, joined with nothing between siblings. A divider has
// no text, id 0 and state -1, hence "|0|-1{}".
TEST(TrayMenu, Signature) {
  EXPECT_EQ(rv::tray_signature({}), "");
  rv::TrayItem parent = rv::TrayItem::info("p");
  parent.state = 4;
  parent.children = {rv::TrayItem::command("a", 1002), rv::TrayItem::divider()};
  EXPECT_EQ(rv::tray_signature({rv::TrayItem::divider(), parent}),
            "|0|-1{}p|0|4{a|1002|-1{}|0|-1{}}");
  // Flags are not part of it: a separator and an empty information line read the same.
  EXPECT_EQ(rv::tray_signature({rv::TrayItem::divider(), rv::TrayItem::divider()}),
            rv::tray_signature({rv::TrayItem::info(""), rv::TrayItem::info("")}));

  // The same rows at the same `now` must give the same signature; a changed row state or a started
  // run must change it.
  std::vector<rv::Row> rows = {row("a"), row("b")};
  const std::string before = rv::tray_signature(rv::tray_menu(rows, false, 0, 0, 0, 0, 1000));
  EXPECT_EQ(before, rv::tray_signature(rv::tray_menu(rows, false, 0, 0, 0, 0, 1000)));
  rows[1].state = rv::queued;
  EXPECT_NE(before, rv::tray_signature(rv::tray_menu(rows, false, 0, 0, 0, 0, 1000)));
  // Fresh idle rows, since rows[1] is queued by now: the run alone has to make the difference.
  EXPECT_NE(before, rv::tray_signature(rv::tray_menu({row("a"), row("b")}, true, 2, 4, 0, 0,
                                                     1000)));
}

}  // namespace

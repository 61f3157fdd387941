// Checks 29 to 57: sizes and dates for people, the schedule, the stored-file list with
// its retention, the settings file with the saved rows, merging rows, the tray menu.
#include <algorithm>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "app/tray_menu.h"
#include "diagnostics/demo_rows.h"
#include "diagnostics/selftest_checks.h"
#include "engine/store/downloaded.h"
#include "engine/store/merge.h"
#include "engine/store/schedule.h"
#include "engine/store/settings.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/local_time.h"

namespace rv::selftest_area {

namespace {

#ifdef TIDEWELL_SELFTEST_BROKEN
// A test build's deliberately wrong expectation: its run must report this check alone.
const char* const small_size = "512 bytes";
#else
const char* const small_size = "512 B";
#endif

void size_and_date_checks() {
  // The decimal separator follows the language. Units step by 1024: 1536 is 1.5 KB and 5368709120
  // is exactly 5 GB, still shown with its one decimal, while plain bytes have none.
  const std::string sep(1, texts().decimal_separator);
  check("tamaños", [&] {
    return size_text(512) == small_size && size_text(1536) == "1" + sep + "5 KB" &&
           size_text(5368709120LL) == "5" + sep + "0 GB";
  });
  // The time is shown as written, without its fraction or zone offset. Text that is no date comes
  // back unchanged.
  check("fecha ISO", [] {
    return date_text("2026-11-23T03:10:05.123+01:00") == "23/11/2026 03:10" &&
           date_text("x") == "x";
  });
}

// Sets t0 and a in the fixtures, which the tray checks need later.
void schedule_checks(Fixtures& f) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from 0, so 10 is November.
  fields.tm_year = 2026 - 1900;
  fields.tm_mon = 10;
  fields.tm_mday = 23;
  fields.tm_hour = 10;
  fields.tm_min = 30;
  f.t0 = platform::make_local(fields);
  f.a = next_run(f.t0, 24, 3, 0);
  const int64_t t0 = f.t0;

  struct Slot {
    const char* label;
    int32_t every, hour, wday;
    const char* expected;
    int steps = 1;  // 2: the slot after the first one
  };
  // Slots are counted from the chosen hour round the clock: every 6 hours from 3 means 3, 9, 15
  // and 21, so after 10:30 comes 15:00. Weekday 0 is Monday; t0 is a Monday already past 03:00, so
  // that slot falls on the 30th, but with hour 12 it is still today.
  static const Slot slots[] = {
      {"cada día a las 3", 24, 3, 0, "24 03:00"},
      {"cada día a las 23", 24, 23, 0, "23 23:00"},
      {"cada 12 h desde las 3", 12, 3, 0, "23 15:00"},
      {"cada 6 h desde las 3", 6, 3, 0, "23 15:00"},
      {"cada 6 h desde las 11", 6, 11, 0, "23 11:00"},
      {"cada hora", 1, 3, 0, "23 11:00"},
      {"cada hora, la siguiente", 1, 3, 0, "23 12:00", 2},
      {"cada 2 h desde las 3", 2, 3, 0, "23 11:00"},
      {"cada 2 h desde las 4", 2, 4, 0, "23 12:00"},
      {"cada 3 h desde las 3", 3, 3, 0, "23 12:00"},
      {"cada 4 h desde las 3", 4, 3, 0, "23 11:00"},
      {"cada semana el lunes", 168, 3, 0, "30 03:00"},
      {"cada semana el miércoles", 168, 3, 2, "25 03:00"},
      {"cada semana, hoy más tarde", 168, 12, 0, "23 12:00"},
  };
  for (const Slot& s : slots) {
    check(s.label, [&] {
      int64_t t = t0;
      // Each result is the next start, 10:30 to 11:00 to 12:00, so a slot must be strictly later
      // than the time given.
      for (int i = 0; i < s.steps; ++i) t = next_run(t, s.every, s.hour, s.wday);
      return day_time_text(t) == s.expected;
    });
  }

  // From 23 to 25 hours, because a local day can be shorter or longer when the clocks change.
  check("la siguiente, otro día", [&] {
    const int64_t gap = next_run(f.a, 24, 3, 0) - f.a;
    return gap >= 82800 && gap <= 90000;
  });
  // The weekly choice, 168 hours, must be the last of the eight.
  check("las frecuencias", [] {
    const auto first = std::find(std::begin(every_choices), std::end(every_choices), 168);
    return first - std::begin(every_choices) == 7 && std::size(every_choices) == 8;
  });
  check("cuándo", [&] {
    const bool en = english();
    return when_text(t0 + 3600, t0) == format(en ? "today {0}" : "hoy {0}", {"11:30"}) &&
           when_text(f.a, t0) == format(en ? "tomorrow {0}" : "mañana {0}", {"03:00"}) &&
           when_text(0, t0) == (en ? "never" : "nunca");
  });
}

// The times are whole days of 86400 seconds: files of "a" on days 95, 96 and 98, one of "b" on day
// 91, then 3.zip again on day 99. Adding a known path replaces its entry and moves it to the end
// of the list.
void retention_checks() {
  std::vector<Downloaded> list;
  add_downloaded(list, {"a", "/r/a/1.zip", 8208000, 1});
  add_downloaded(list, {"a", "/r/a/2.zip", 8294400, 1});
  add_downloaded(list, {"a", "/r/a/3.zip", 8467200, 1});
  add_downloaded(list, {"b", "/r/b/1.zip", 7862400, 1});
  add_downloaded(list, {"a", "/r/a/3.zip", 8553600, 1});

  check("el mismo archivo no cuenta dos veces", [&] { return list.size() == 4; });
  check("guardar los bajados", [&] {
    const std::vector<Downloaded> once = parse_downloaded(downloaded_text(list));
    const std::vector<Downloaded> twice = parse_downloaded(downloaded_text(once));
    return once.size() == 4 && !twice.empty() && twice[0].path == list[0].path;
  });
  // Zero days means no limit. prune_downloaded edits the list it is given and returns the paths
  // that left it, hence the copies.
  check("nunca se borran", [&] {
    std::vector<Downloaded> copy = list;
    return prune_downloaded(copy, 8640000, 0).empty() && copy.size() == 4;
  });
  // Now is day 100, so days 95 and 96 are too old. Day 91 is older still but stays, as the only
  // file of "b".
  check("se borran los de más de 3 días", [&] {
    std::vector<Downloaded> copy = list;
    return prune_downloaded(copy, 8640000, 3) ==
               std::vector<std::string>{"/r/a/1.zip", "/r/a/2.zip"} &&
           copy.size() == 2;
  });
  // On day 130 every file is past the limit of one day, yet the newest of each instance remains.
  check("siempre queda el último de cada instancia", [&] {
    std::vector<Downloaded> copy = list;
    return prune_downloaded(copy, 11232000, 1).size() == 2 && copy.size() == 2 &&
           copy[0].path == "/r/b/1.zip" && copy[1].path == "/r/a/3.zip";
  });
}

void settings_and_tray_checks(Fixtures& f) {
  Settings s;
  s.base = default_panel_address();
  s.folder = "/tmp/x y";
  s.every = 168;
  s.hour = 22;
  s.wday = 4;
  s.days = 14;
  s.fresh = true;
  s.fs = false;
  s.login = false;
  s.next = 1234;
  s.last = 0;
  // A reference, so the changes below stay in the fixture. They index up to row 4, so at least
  // five demo rows are needed.
  std::vector<Row>& d = f.rows;
  d = demo_rows(1000000);
  d[3].marked = false;
  d[4].state = failed;
  // The tab must come back from the saved text as a space.
  d[4].message = "malo\tcon tab";
  Settings s2;
  std::vector<Row> d2;
  parse_settings(settings_text(s, d), s2, d2);

  check("ajustes", [&] {
    return s2.folder == "/tmp/x y" && s2.every == 168 && s2.hour == 22 && s2.wday == 4 &&
           s2.days == 14 && s2.fresh && !s2.fs && s2.next == 1234;
  });
  check("instancias guardadas", [&] {
    return d2.size() == d.size() && !d2[3].marked && d2[1].backup_include_filestore &&
           d2[4].state == failed && d2[4].message == "malo con tab" &&
           d2[0].stored_size == d[0].stored_size;
  });
  // The new list sets the order and the version, while the old row keeps its cleared mark and its
  // stored_at. Old rows missing from the new list are dropped, and an unknown id enters as it is.
  check("juntar instancias", [&] {
    std::vector<Row> fresh = {d[3], d[0], Row()};
    fresh[0].marked = true;
    fresh[0].odoo_version = "20.1";
    fresh[2].id = 99;
    fresh[2].name = "nueva";
    fresh[2].marked = true;
    const std::vector<Row> m = merge_rows(d, fresh);
    return m.size() == 3 && !m[0].marked && m[0].odoo_version == "20.1" &&
           m[1].stored_at == d[0].stored_at && m[2].marked;
  });

  const std::vector<TrayItem> idle_menu = tray_menu(d, false, 0, 0, f.a, f.t0, f.t0);
  check("menú del icono", [&] {
    const auto with_state = std::count_if(idle_menu.begin(), idle_menu.end(),
                                          [](const TrayItem& i) { return i.state >= 0; });
    const auto backup_all = std::count_if(idle_menu.begin(), idle_menu.end(),
                                          [](const TrayItem& i) { return i.id == 50000; });
    return with_state == 6 && backup_all == 1;
  });
  // Only the arguments true, 2 and 4 differ from the idle menu, so the signature must react to
  // them.
  check("el menú cambia al respaldar", [&] {
    return tray_signature(tray_menu(d, true, 2, 4, f.a, f.t0, f.t0)) !=
           tray_signature(idle_menu);
  });
}

}  // namespace

// The schedule comes before the tray checks: without it, t0 and a would still be 0.
void times_and_store(Fixtures& f) {
  size_and_date_checks();
  schedule_checks(f);
  retention_checks();
  settings_and_tray_checks(f);
}

}  // namespace rv::selftest_area

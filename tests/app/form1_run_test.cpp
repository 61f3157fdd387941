// Connecting, the rows' derived fields, and runs with their results, driven through the
// window in-process with events made by the test.
#include "app/form1_fixture.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/hand_back.h"
#include "app/tray_menu.h"
#include "engine/panel/panel.h"
#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/store/row_folders.h"
#include "engine/store/schedule.h"
#include "engine/store/secrets.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/process.h"
#include "platform/write_fault.h"
#include "support/build_language.h"
#include "support/free_port.h"
#include "support/processes.h"
#include "support/remembered_state.h"

namespace {

// The expected wording is written out here instead of being read from rv::texts(), so a changed
// text in the program fails these comparisons and does not pass unnoticed.
const std::string kTokenMissing =
    es_en("Falta el token: escríbalo arriba y pulse Conectar",
          "The token is missing: type it above and press Connect");
const std::string kConnecting = es_en("Conectando con el panel…", "Connecting to the panel…");

// Fields without a parameter keep what rv::Ev starts them with, and the tests lean on that:
// event(rv::listing) with no server_id set stands for the panel's listing. Part path, size, rows
// and the like are set by the caller afterwards.
rv::Ev event(int kind, int id = 0, int state = 0, const std::string& text = {}) {
  rv::Ev ev;
  ev.kind = kind;
  ev.id = id;
  ev.state = state;
  ev.text = text;
  return ev;
}

// A row as a listing brings it. Folder and odoo_version are left alone on purpose, so a test can
// see that the window fills them in when it applies the event.
rv::Row listed(int id, const std::string& name, int server_id = 0) {
  rv::Row r;
  r.id = id;
  r.name = name;
  r.server_id = server_id;
  return r;
}

// Server 1, the id that the database rows below carry as their server_id. Having a server is also
// enough for a connect to go ahead without a panel token.
const std::string kOficina = server_line(1, "oficina", "127.0.0.1");

// Six rows go in and four stay, in file order. "huerfana" belongs to server 2, whose line has an
// empty name, and "perdida" to server 9, which has no line; both are dropped.
TEST_F(Form1Test, RebuildRowsGivesFoldersAndDropsRowsWithoutServer) {
  Form1& f = open(kOficina + "server\t2\t\t10.0.0.9\t22\troot\t0\t\n" +
                  inst_line(7, "crm", true) + inst_line(-1, "ventas", true, 1) +
                  inst_line(-2, "compras", false, 1) + inst_line(-3, "huerfana", true, 2) +
                  inst_line(-4, "perdida", true, 9) + inst_line(8, "crm/2", true));
  ASSERT_EQ(f.rows.size(), 4u);
  EXPECT_EQ(f.rows[0].name, "crm");
  EXPECT_EQ(f.rows[1].name, "ventas");
  EXPECT_EQ(f.rows[2].name, "compras");
  EXPECT_EQ(f.rows[3].name, "crm/2");
  // For a database row odoo_version holds the name of its server, taken from the settings: the
  // inst line left that field empty.
  EXPECT_EQ(f.rows[1].odoo_version, "oficina");
  EXPECT_EQ(f.rows[2].odoo_version, "oficina");
  // Recomputed over the finished list, since row_folders takes all the rows together. The rows
  // must carry exactly this result, so a row dropped after the folders were given out would show
  // here.
  const std::vector<std::string> folders = rv::row_folders(f.rows, f.settings.servers);
  for (size_t i = 0; i < f.rows.size(); ++i) EXPECT_EQ(f.rows[i].folder, folders[i]);
  EXPECT_EQ(f.rows[0].folder, "crm");
  EXPECT_EQ(f.rows[1].folder.rfind("oficina", 0), 0u);
  EXPECT_NE(f.rows[1].folder.find("ventas"), std::string::npos);
  EXPECT_NE(f.rows[1].folder, f.rows[2].folder);
  EXPECT_EQ(f.row_label(f.rows[0]), "crm");
  // The server's name is part of the label for a database row, so two databases with the same name
  // on different servers can be told apart in messages and in the history.
  EXPECT_EQ(f.row_label(f.rows[1]), "ventas (oficina)");
  EXPECT_EQ(f.row_label(f.rows[2]), "compras (oficina)");
}

TEST_F(Form1Test, ConnectRules) {
  struct Case {
    const char* name;
    std::string settings;
    std::string held_token;  // in the token secret
    const char* address;
    const char* typed;
    std::string entry;  // the address entry afterwards
    bool interactive;
    // Listings awaited after the call: the server gives one and the panel, when there is a token,
    // another, so a server and a typed token give 2.
    int pending;
    std::string message;
    std::string base;   // afterwards
    std::string token;  // afterwards
  };
  const std::string fake = "http://127.0.0.1:9";
  // Computed with the program's own function: the case checks that connecting applies it to the
  // entry and to the setting, not what the normal form looks like.
  const std::string normalised = rv::normalize_panel_address("panel.vantory.com/");
  // The address is stored before the missing token stops the connect, so the third case ends with
  // the token message and still has its new base. An empty address and token are no error when
  // there is a server to list.
  const Case cases[] = {
      {"a server, no token, nothing typed: only the server", kOficina, "", "", "", "", true, 1,
       kConnecting, rv::default_panel_address(), ""},
      {"a server and a typed token: both", kOficina, "", "http://127.0.0.1:9", "  tok ", fake,
       true, 2, kConnecting, fake, "tok"},
      {"no server, nothing typed: the address is kept normalised", "", "",
       "panel.vantory.com/", "", normalised, true, 0, kTokenMissing, normalised, ""},
      {"an address with a blank", "", "", "http://pan el", "tok", "http://pan el", true, 0,
       es_en("Esa dirección no vale: escriba algo como ",
             "That address is not valid: type something like ") +
           "panel.vantory.com",
       rv::default_panel_address(), ""},
      {"at load without token or server", "", "", "", "", rv::default_panel_address(), false,
       0, kTokenMissing, rv::default_panel_address(), ""},
      {"at load with a held token", "base\t" + fake + "\n", "held", "", "", fake, false, 1,
       kConnecting, fake, "held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written for every case, the empty token too, because the cases share one data folder and a
    // token held by one case must not reach the next. It comes before open() so that the window
    // finds it in place.
    rv::write_token(c.held_token);
    Form1& f = open(c.settings);
    if (c.interactive) {
      // The listings asked for at load have come back.
      f.pending = 0;
      // connecting is true exactly while pending is above 0, so the two are reset together. Left
      // set, they would make the click below do nothing, as the end of this loop checks.
      f.connecting = false;
      f.address_entry->value(c.address);
      f.token_entry->value(c.typed);
      f.connect_button_click();
    } else {
      f.connect(false);
    }
    EXPECT_EQ(f.pending, c.pending);
    EXPECT_EQ(f.connecting, c.pending > 0);
    EXPECT_EQ(f.status_text(), c.message);
    EXPECT_EQ(f.settings.base, c.base);
    EXPECT_EQ(f.token, c.token);
    EXPECT_EQ(std::string(f.address_entry->value()), c.entry);
    // A second connect while listings are awaited does nothing and says nothing.
    if (c.pending > 0) {
      // A text of the test's own is needed here. The status already says that it is connecting, so
      // a second connect that wrote the same message again would not be noticed.
      f.set_message("quiet");
      f.connect(true);
      EXPECT_EQ(f.pending, c.pending);
      EXPECT_EQ(f.status_text(), "quiet");
    }
    TearDown();
    // TearDown deletes the window but leaves this pointer as it is, and the framework calls
    // TearDown once more after the test body. Without the reset the last window would be deleted
    // twice.
    form = nullptr;
  }
}

// No listing is really asked for: the test sets the awaited count and hands the results to
// apply_result itself. Each result builds on the rows the one before left, so the order of the
// blocks matters.
TEST_F(Form1Test, ApplyingListings) {
  Form1& f = open(kOficina + inst_line(7, "crm", true) + inst_line(-1, "ventas", false, 1));
  // The failure, the panel and the server take this from 3 to 0, a failed listing counting like a
  // good one. connecting must stay true until the last of them.
  f.pending = 3;
  f.connecting = true;

  // A failure: the message and the history line, the rows untouched, one less awaited.
  rv::Ev failed = event(rv::listing, 0, 0, "No encuentro curl");
  f.apply_result(failed);
  EXPECT_EQ(f.pending, 2);
  EXPECT_TRUE(f.connecting);
  EXPECT_FALSE(f.connected);
  EXPECT_EQ(f.status_text(), "No encuentro curl");
  EXPECT_EQ(f.history.back(),
            es_en("No se pudo conectar: ", "Could not connect: ") + "No encuentro curl");
  ASSERT_EQ(f.rows.size(), 2u);

  // The panel: its block first, the marks kept, connected.
  rv::Ev panel = event(rv::listing);
  panel.rows = {listed(7, "crm"), listed(9, "erp")};
  // Unticked while the listing is under way. The incoming rows know nothing of marks, so the merge
  // has to take this one from the row already in the window, matched to the new one.
  f.rows[0].marked = false;
  f.apply_result(panel);
  EXPECT_EQ(f.pending, 1);
  EXPECT_TRUE(f.connected);
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("Conectado: {0} instancias", "Connected: {0} instances"), {"2"}));
  // crm and erp from the panel, then ventas, which belongs to server 1 and is untouched by the
  // panel's answer.
  ASSERT_EQ(f.rows.size(), 3u);
  EXPECT_FALSE(f.rows[0].marked);
  EXPECT_EQ(f.rows[1].folder, "erp");

  // A server: its databases with their folders and its name in the message.
  rv::Ev server = event(rv::listing);
  server.server_id = 1;
  server.rows = {listed(-1, "ventas", 1), listed(-2, "compras", 1)};
  f.apply_result(server);
  EXPECT_EQ(f.pending, 0);
  EXPECT_FALSE(f.connecting);
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("{0}: {1} bases de datos", "{0}: {1} databases"), {"oficina", "2"}));
  // Two panel rows and two databases. The server's answer replaces its own block alone, so its new
  // row comes at index 3, after ventas.
  ASSERT_EQ(f.rows.size(), 4u);
  EXPECT_EQ(f.rows[3].name, "compras");
  EXPECT_EQ(f.rows[3].odoo_version, "oficina");
  EXPECT_FALSE(f.rows[2].marked);  // ventas kept its mark

  // A server removed meanwhile: its block is dropped again, the name is empty; nothing
  // awaited stays at 0.
  rv::Ev gone = event(rv::listing);
  gone.server_id = 5;
  gone.rows = {listed(-9, "x", 5)};
  f.apply_result(gone);
  EXPECT_EQ(f.pending, 0);
  EXPECT_EQ(f.rows.size(), 4u);
  // The number in the message is what the event brought, 1, although that row is not kept.
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("{0}: {1} bases de datos", "{0}: {1} databases"), {"", "1"}));

  // The panel with no instances: its rows go, still connected.
  f.apply_result(event(rv::listing));
  // A good but empty listing means that the panel has no instances, so its two rows go and the two
  // databases stay. The failed listing at the start left every row in place.
  EXPECT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("Conectado: {0} instancias", "Connected: {0} instances"), {"0"}));
}

// The middle row is unticked, so a run over the marked rows has to skip an index: it takes ids 11
// and 13, which are rows 0 and 2.
std::string three_rows() {
  return inst_line(11, "crm", true) + inst_line(12, "demo", false) +
         inst_line(13, "crm-ventas", true);
}

// A run already going is refused before anything changes. After that the schedule is moved and
// saved before token, folder and marks are looked at, so a scheduled run that is refused does not
// stay due. Asking for a single row leaves the schedule alone but still saves.
TEST_F(Form1Test, StartRunRefusalsInOrderWithTheScheduleMovedFirst) {
  const std::string folder = "folder\t/tmp/x\n";
  struct Case {
    const char* name;
    std::string settings;
    bool running, token;
    // An index into the rows, or -1 for the marked ones. With three rows, 3 is the first index
    // past the end.
    int row;
    std::string message;
    bool moves_schedule, saves;
  };
  const Case cases[] = {
      {"a run is going", folder + three_rows(), true, true, -1,
       es_en("Ya hay un respaldo en curso", "A backup is already running"), false, false},
      {"neither token nor server", folder + three_rows(), false, false, -1, kTokenMissing,
       true, true},
      {"no folder", "folder\t  \n" + three_rows(), false, true, -1,
       es_en("Elija la carpeta donde guardar los respaldos",
             "Choose the folder where the backups go"),
       true, true},
      {"nothing marked", folder + inst_line(12, "demo", false), false, true, -1,
       es_en("Marque al menos una instancia", "Tick at least one instance"), true, true},
      {"a row outside the list", folder + three_rows(), false, true, 3,
       es_en("Marque al menos una instancia", "Tick at least one instance"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Live, so that saves and history lines would reach the disk. next lies 9999 seconds ahead,
    // which keeps a run from being due already.
    Form1& f = open(c.settings + "next\t" + std::to_string(rv::now() + 9999) + "\n", true);
    // open() has just written this file. With it gone, its presence after start_run shows that
    // start_run saved.
    std::remove(data.file("settings.tsv").c_str());
    f.running = c.running;
    f.token = c.token ? "t" : "";
    const int64_t next = f.settings.next;
    const int64_t now = rv::now();
    f.start_run(c.row);
    EXPECT_EQ(f.status_text(), c.message);
    EXPECT_EQ(f.running, c.running);
    // A live window writes its history to the log and another keeps it in memory. Both are
    // checked, since a refused run must leave no start line in either.
    EXPECT_TRUE(f.history.empty());
    EXPECT_FALSE(rv::file_exists(data.file("history.log")));
    for (const rv::Row& r : f.rows) EXPECT_EQ(r.state, rv::idle);
    if (c.moves_schedule) {
      // last is compared with a time taken before the call, and next is worked out again from last
      // itself, so a second passing in between cannot upset either check.
      EXPECT_GE(f.settings.last, now);
      EXPECT_EQ(f.settings.next, rv::next_run(f.settings.last, f.settings.every,
                                              f.settings.hour, f.settings.wday));
    } else {
      EXPECT_EQ(f.settings.next, next);
    }
    EXPECT_EQ(rv::file_exists(data.file("settings.tsv")), c.saves);
    if (c.saves) {
      EXPECT_NE(saved_settings().find("next\t" + std::to_string(f.settings.next) + "\n"),
                std::string::npos);
    }
    TearDown();
    form = nullptr;
  }
}

// The window is not live, so start_run marks the rows and sets the counters but starts no thread.
// The run stays open until the test applies a finished event.
TEST_F(Form1Test, StartRunTakesTheMarkedRowsOrOneRow) {
  Form1& f = open("folder\t/tmp/x\n" + three_rows());
  f.token = "t";
  // An error of an earlier run: it has to go as soon as the row is queued again.
  f.rows[0].message = "old";
  f.start_run(-1);
  ASSERT_TRUE(f.running);
  EXPECT_EQ(f.run_total, 2);
  // The run keeps row ids, not indexes, and events name their row by id as well.
  EXPECT_EQ(f.run_rows, (std::vector<int32_t>{11, 13}));
  EXPECT_EQ(f.rows[0].state, rv::queued);
  EXPECT_EQ(f.rows[0].message, "");
  EXPECT_EQ(f.rows[1].state, rv::idle);
  EXPECT_EQ(f.rows[2].state, rv::queued);
  EXPECT_EQ(f.history,
            std::vector<std::string>{rv::format(
                es_en("Empieza el respaldo de {0}", "Backup of {0} starts"), {"2"})});
  // The message names the row being worked on, so it says 1 of 2 while nothing is done yet.
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("Respaldando {0} de {1}…", "Backing up {0} of {1}…"), {"1", "2"}));
  EXPECT_FALSE(f.backup_now_button->active());

  // One unmarked row alone: the marks stay, the schedule does not move.
  f.apply_result(event(rv::finished));
  const int64_t next = f.settings.next, last = f.settings.last;
  // One second off what the schedule gave, so that working it out again would show as a change.
  f.settings.next = next + 1;
  // Action 1 backs up the row given second, here the unticked id 12. It works only because the
  // finished event above ended the first run; while one is going, a start is refused.
  f.row_action(1, 1);
  EXPECT_TRUE(f.running);
  EXPECT_EQ(f.run_rows, (std::vector<int32_t>{12}));
  EXPECT_FALSE(f.rows[1].marked);
  EXPECT_EQ(f.rows[1].state, rv::queued);
  EXPECT_EQ(f.settings.next, next + 1);
  EXPECT_EQ(f.settings.last, last);
}

// Backing up one row, by the row's button or the tray's item, leaves the schedule alone,
// the first row as well as the others.
TEST_F(Form1Test, OneRowBackupLeavesNextAndLastAlone) {
  // Neither handler is given a window, so they act on the current main window, the one open() has
  // just built. The tray's command carries the row as an offset: tray_row_backup + 2 means row 2.
  const struct {
    const char* name;
    void (*start)(int row);
  } ways[] = {
      {"the row's button", [](int row) { on_list_click(1, row); }},
      {"the tray's item", [](int row) { on_tray_command(rv::tray_row_backup + row); }},
  };
  const int32_t ids[] = {11, 12, 13};
  for (const auto& way : ways) {
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(std::string(way.name) + ", row " + std::to_string(row));
      Form1& f = open("folder\t/tmp/x\n" + three_rows());
      f.token = "t";
      // Set by hand after open(), so nothing done at load can have touched them, and compared
      // exactly after the start.
      const int64_t next = rv::now() + 12345, last = rv::now() - 777;
      f.settings.next = next;
      f.settings.last = last;
      way.start(row);
      EXPECT_TRUE(f.running);
      EXPECT_EQ(f.run_rows, std::vector<int32_t>{ids[row]});
      EXPECT_EQ(f.settings.next, next);
      EXPECT_EQ(f.settings.last, last);
      TearDown();
      form = nullptr;
    }
  }
}

// Follows row 11 through its events in the order a job sends them, from downloading over found to
// stored, then lets row 13 fail and ends the run. Each event is checked at once, since the next
// one builds on its result.
TEST_F(Form1Test, ApplyingARunsEvents) {
  Form1& f = open("folder\t/tmp/x\n" + three_rows());
  f.token = "t";
  f.start_run(-1);

  rv::Ev downloading = event(rv::update, 11, rv::downloading);
  downloading.part_path = "/tmp/x/crm/a.zip.part";
  downloading.total = 100;
  // Progress left by an earlier download. Entering the downloading state must set it back to 0, or
  // the row would show 55 of 100 before anything has arrived.
  f.rows[0].download_done = 55;
  f.apply_result(downloading);
  EXPECT_EQ(f.rows[0].state, rv::downloading);
  EXPECT_EQ(f.rows[0].part_path, downloading.part_path);
  EXPECT_EQ(f.rows[0].download_total, 100);
  EXPECT_EQ(f.rows[0].download_done, 0);

  rv::Ev found = event(rv::found, 11);
  found.backup_id = 5;
  found.file = "a.zip";
  found.created_at = "2024-05-01T03:00:00";
  found.size = 100;
  found.include_filestore = true;
  f.apply_result(found);
  EXPECT_EQ(f.rows[0].backup_id, 5);
  EXPECT_EQ(f.rows[0].backup_filename, "a.zip");
  EXPECT_EQ(f.rows[0].backup_created_at, "2024-05-01T03:00:00");
  EXPECT_EQ(f.rows[0].backup_file_size, 100);
  EXPECT_TRUE(f.rows[0].backup_include_filestore);

  rv::Ev stored = event(rv::stored, 11, rv::saved);
  stored.file = "/tmp/x/crm/a.zip";
  stored.size = 100;
  const int64_t now = rv::now();
  f.apply_result(stored);
  EXPECT_EQ(f.rows[0].state, rv::saved);
  EXPECT_EQ(f.rows[0].local_path, "/tmp/x/crm/a.zip");
  EXPECT_GE(f.rows[0].stored_at, now);
  EXPECT_EQ(f.rows[0].stored_size, 100);
  EXPECT_EQ(f.rows[0].part_path, downloading.part_path);  // left as it was
  ASSERT_EQ(f.downloaded.size(), 1u);
  // The event names no folder, so the entry is listed under the row's own.
  EXPECT_EQ(f.downloaded[0].key, f.rows[0].folder);
  EXPECT_EQ(f.downloaded[0].path, "/tmp/x/crm/a.zip");
  EXPECT_EQ(f.downloaded[0].size, 100);
  EXPECT_EQ(f.run_stored, 1);
  EXPECT_EQ(f.run_done, 1);
  EXPECT_GE(f.last_prune, now);  // a stored file prunes

  // A failure counts as done as well as failed, so 1 stored and 1 failed bring run_done to 2.
  f.apply_result(event(rv::update, 13, rv::failed, "x"));
  EXPECT_EQ(f.rows[2].state, rv::failed);
  EXPECT_EQ(f.rows[2].message, "x");
  EXPECT_EQ(f.run_failed, 1);
  EXPECT_EQ(f.run_done, 2);

  f.apply_result(event(rv::finished));
  EXPECT_FALSE(f.running);
  EXPECT_TRUE(f.run_rows.empty());
  // With at least one failure the summary gives both counts and, in brackets, the label and
  // message of the first row that failed.
  EXPECT_EQ(f.status_text(), rv::format(es_en("{0} bajados · {1} con errores ({2})",
                                              "{0} downloaded · {1} with errors ({2})"),
                                        {"1", "1", "crm-ventas: x"}));
  const std::vector<std::string> expected = {
      rv::format(es_en("Empieza el respaldo de {0}", "Backup of {0} starts"), {"2"}),
      "✓ crm: a.zip (" + rv::size_text(100) + ")",
      "✗ crm-ventas: x",
      rv::format(es_en("Fin: {0} bajados, {1} con errores", "End: {0} downloaded, {1} with errors"),
                 {"1", "1"}),
  };
  // The order is part of the check: start, one line for each row that ended, then the end line.
  // The downloading and found events add none.
  EXPECT_EQ(f.history, expected);
  // Counters stay until the next start.
  EXPECT_EQ(f.run_total, 2);
  EXPECT_EQ(f.run_stored, 1);
}

// The status line and the end line are both made from the rows' final states when the finished
// event comes, so each case only sets the outcomes and then ends the run.
TEST_F(Form1Test, RunSummaries) {
  const std::string long_message(200, 'e');
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> outcomes;  // row id, final state
    std::string message;                        // of a failed row
    std::string summary;
    std::string end_line;
  };
  const auto failed_summary = [](const char* ok, const char* failures, const std::string& first) {
    return rv::format(es_en("{0} bajados · {1} con errores ({2})",
                            "{0} downloaded · {1} with errors ({2})"),
                      {ok, failures, first});
  };
  const auto end = [](const char* ok, const char* failures) {
    return rv::format(es_en("Fin: {0} bajados, {1} con errores",
                            "End: {0} downloaded, {1} with errors"),
                      {ok, failures});
  };
  // "crm: " takes 5 bytes, so 155 of the 200 letters are kept. The ellipsis is added after the 160
  // bytes, not counted in them.
  const std::string cut = ("crm: " + long_message).substr(0, 160) + "…";
  // Two-byte characters from byte 5: byte 160 is the second byte of the 78th.
  std::string accents, cut_accents = "crm: ";
  for (int i = 0; i < 100; ++i) accents += "é";
  // 5 + 77 × 2 = 159 bytes fit. Counting from 0, a 78th character would take bytes 159 and 160,
  // and cutting at 160 would leave its first half, which is not valid UTF-8.
  for (int i = 0; i < 77; ++i) cut_accents += "é";
  cut_accents += "…";
  const Case cases[] = {
      {"all stored or present", {{11, rv::saved}, {13, rv::present}}, "",
       rv::format(es_en("{0} respaldos bajados", "{0} backups downloaded"), {"2"}), end("2", "0")},
      {"two failures: the first in run order", {{11, rv::failed}, {13, rv::failed}}, "boom",
       failed_summary("0", "2", "crm: boom"), end("0", "2")},
      {"a long first failure is cut at 160 bytes", {{11, rv::failed}, {13, rv::saved}},
       long_message, failed_summary("1", "1", cut), end("1", "1")},
      {"a long first failure is cut before the character that byte 160 is in",
       {{11, rv::failed}, {13, rv::saved}}, accents, failed_summary("1", "1", cut_accents),
       end("1", "1")},
      {"a row still queued counts as neither", {{13, rv::saved}}, "",
       rv::format(es_en("{0} respaldos bajados", "{0} backups downloaded"), {"1"}),
       end("1", "0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form1& f = open("folder\t/tmp/x\n" + three_rows());
    f.token = "t";
    f.start_run(-1);
    for (const auto& [id, state] : c.outcomes) {
      if (state == rv::failed) {
        f.apply_result(event(rv::update, id, rv::failed, c.message));
      } else {
        // A file that was there already comes as a stored event too, with the state present, and
        // counts like a saved one: one of each gives 2 in the summary.
        rv::Ev ev = event(rv::stored, id, state);
        ev.file = "/tmp/x/f" + std::to_string(id);
        f.apply_result(ev);
      }
    }
    // Ends the run whatever the rows have reached. In the last case id 11 is still queued, so the
    // end line counts 1 and 0 although the run had two rows.
    f.apply_result(event(rv::finished));
    EXPECT_EQ(f.status_text(), c.summary);
    EXPECT_EQ(f.history.back(), c.end_line);
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Test, EventsOutsideARunOrItsRows) {
  Form1& f = open("folder\t/tmp/x\n" + three_rows(), true);
  std::remove(data.file("settings.tsv").c_str());
  // A finished event with no run list only clears the running flag.
  f.running = true;
  f.set_message("kept");
  f.apply_result(event(rv::finished));
  // run_rows is empty here, and that is what makes the event skip the summary and the end line;
  // the flag is cleared all the same.
  EXPECT_FALSE(f.running);
  EXPECT_EQ(f.status_text(), "kept");
  EXPECT_FALSE(rv::file_exists(data.file("history.log")));
  EXPECT_TRUE(rv::file_exists(data.file("settings.tsv")));  // saved all the same

  // A stored event for an id no row has: no stored-file entry, no history line.
  rv::Ev stray = event(rv::stored, 99, rv::saved);
  stray.file = "/tmp/x/stray";
  f.apply_result(stray);
  EXPECT_TRUE(f.downloaded.empty());
  EXPECT_FALSE(rv::file_exists(data.file("history.log")));

  // A stored file is listed under the folder the job reports, else the row's own.
  rv::Ev reported = event(rv::stored, 12, rv::saved);
  reported.file = "/tmp/x/demo~1a2b3c4d/d.zip";
  // The entry follows the folder where the file really went: d.zip lies in demo~1a2b3c4d and is
  // listed under that name, although the row's own folder is demo.
  reported.folder = "demo~1a2b3c4d";
  f.apply_result(reported);
  ASSERT_EQ(f.downloaded.size(), 1u);
  EXPECT_EQ(f.downloaded[0].key, "demo~1a2b3c4d");
  rv::Ev plain = event(rv::stored, 12, rv::saved);
  plain.file = "/tmp/x/demo/e.zip";
  f.apply_result(plain);
  ASSERT_EQ(f.downloaded.size(), 2u);
  EXPECT_EQ(f.downloaded[1].key, f.rows[1].folder);
  EXPECT_EQ(f.rows[1].folder, "demo");
  f.downloaded.clear();

  // Any state but failed clears an old error.
  f.rows[0].state = rv::failed;
  f.rows[0].message = "old";
  f.apply_result(event(rv::update, 11, rv::searching));
  EXPECT_EQ(f.rows[0].state, rv::searching);
  EXPECT_EQ(f.rows[0].message, "");

  // The servers dialog's test result saves nothing; an unknown kind still saves.
  std::remove(data.file("settings.tsv").c_str());
  f.apply_result(event(rv::test));
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));
  // 42 is no known kind. It goes through without touching a row, and the save that follows an
  // applied event still happens.
  f.apply_result(event(42));
  EXPECT_TRUE(rv::file_exists(data.file("settings.tsv")));
}

TEST_F(Form1Test, LiveRunWritesTheStoredFileListAndTheHistoryLog) {
  Form1& f = open("folder\t" + home.path() + "\n" + inst_line(11, "crm", true), true);
  f.token = "t";
  // Not started through start_run: no thread runs against a real panel here.
  f.running = true;
  // Without a run list the finished event would only clear the flag, and the log would lack its
  // third line, the end line.
  f.run_rows = {11};
  f.append_history("Empieza");
  rv::Ev stored = event(rv::stored, 11, rv::saved);
  stored.file = home.file("crm/a.zip");
  stored.size = 2048;
  f.apply_result(stored);
  f.apply_result(event(rv::finished));
  const std::string list = read_text(data.file("downloaded.tsv"));
  EXPECT_EQ(list.rfind("crm\t" + home.file("crm/a.zip") + "\t", 0), 0u) << list;
  const std::string log = read_text(data.file("history.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  // The last line feed is taken off first, since splitting with it would give an empty fourth
  // line.
  const std::vector<std::string> lines = rv::split(log.substr(0, log.size() - 1), '\n');
  ASSERT_EQ(lines.size(), 3u) << log;
  for (size_t i = 0; i < 3; ++i) {
    // "YYYY-MM-DD HH:MM:SS  message"
    ASSERT_GT(lines[i].size(), 21u);
    EXPECT_EQ(lines[i][4], '-');
    // The stamp takes 19 characters and the two blanks bring it to 21, which is where the message
    // starts in the checks below.
    EXPECT_EQ(lines[i][13], ':');
    EXPECT_EQ(lines[i].substr(19, 2), "  ");
  }
  EXPECT_EQ(lines[0].substr(21), "Empieza");
  // No found event was applied in this run, so the name and the size come from the stored event:
  // the last part of its path and 2048 bytes.
  EXPECT_EQ(lines[1].substr(21), "✓ crm: a.zip (" + rv::size_text(2048) + ")");
  EXPECT_EQ(lines[2].substr(21),
            rv::format(es_en("Fin: {0} bajados, {1} con errores",
                             "End: {0} downloaded, {1} with errors"),
                       {"1", "0"}));
  // A live window sends its history to the log and keeps no copy in memory.
  EXPECT_TRUE(f.history.empty());
}

// In both turns the old entry leaves the list in memory. Only the live turn may delete the file
// and rewrite downloaded.tsv, which is why the last checks compare with live itself.
TEST_F(Form1Test, RetentionDeletesOnlyWhenLive) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live);
    const std::string old_file = home.file("old.zip"), new_file = home.file("new.zip");
    // Written anew in each turn, one byte long to agree with the size 1 in the list: a file of
    // another size would be spared.
    write_text(old_file, "o");
    write_text(new_file, "n");
    const int64_t now = rv::now();
    write_text(data.file("downloaded.tsv"),
               "crm\t" + old_file + "\t" + std::to_string(now - 10 * 86400) + "\t1\n" + "crm\t" +
                   new_file + "\t" + std::to_string(now) + "\t1\n");
    Form1& f = open("days\t1\n", live);
    ASSERT_EQ(f.downloaded.size(), 2u);
    f.prune();
    ASSERT_EQ(f.downloaded.size(), 1u);
    EXPECT_EQ(f.downloaded[0].path, new_file);
    EXPECT_EQ(rv::file_exists(old_file), !live);
    EXPECT_TRUE(rv::file_exists(new_file));
    EXPECT_EQ(read_text(data.file("downloaded.tsv")).find(old_file) == std::string::npos, live);
    TearDown();
    form = nullptr;
  }
}

// downloaded.tsv may name what the program never stored (a hand edit, a restored old
// copy, another user who can write to it): only a regular file, not a link, of the size
// in its entry is deleted; every old entry leaves the list all the same. One link is
// recorded at its target's size, one at its own: a guard that looked through links, or
// at the size alone, would delete one of them.
TEST_F(Form1Test, RetentionDeletesOnlyTheFilesItStored) {
  const int64_t now = rv::now(), old = now - 10 * 86400;
  const std::string stored = home.file("stored.zip"), resized = home.file("resized.zip"),
                    victim = home.file("victim.txt"), link = home.file("link.zip"),
                    own_size_link = home.file("own_size_link.zip"), newest = home.file("new.zip");
  ASSERT_TRUE(write_text(stored, "12345"));
  ASSERT_TRUE(write_text(resized, "123456"));
  ASSERT_TRUE(write_text(victim, "1234567"));
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), own_size_link.c_str()), 0);
  struct stat st;
  ASSERT_EQ(::lstat(own_size_link.c_str(), &st), 0);
  const int64_t own_size = st.st_size;
  ASSERT_NE(own_size, 7);
  ASSERT_TRUE(write_text(newest, "n"));
  const auto entry = [](const std::string& path, int64_t size, int64_t at) {
    return "crm\t" + path + "\t" + std::to_string(at) + "\t" + std::to_string(size) + "\n";
  };
  write_text(data.file("downloaded.tsv"),
             entry(stored, 5, old) + entry(resized, 5, old) + entry(link, 7, old) +
                 entry(own_size_link, own_size, old) + entry(home.file("gone.zip"), 1, old) +
                 entry(newest, 1, now));
  Form1& f = open("days\t1\n", true);
  ASSERT_EQ(f.downloaded.size(), 6u);
  f.prune();
  ASSERT_EQ(f.downloaded.size(), 1u);
  EXPECT_EQ(f.downloaded[0].path, newest);
  EXPECT_EQ(read_text(data.file("downloaded.tsv")), entry(newest, 1, now));
  EXPECT_FALSE(rv::file_exists(stored));
  EXPECT_EQ(read_text(resized), "123456");
  for (const std::string& l : {link, own_size_link}) {
    SCOPED_TRACE(l);
    EXPECT_TRUE(::lstat(l.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  }
  EXPECT_EQ(read_text(victim), "1234567");
  EXPECT_EQ(read_text(newest), "n");
}

// A full disk: neither the stored file nor its history line can be recorded. The person
// hears of it in the status line and on stderr; what was on disk stays as it was, and
// the next save once there is room again records the file.
TEST_F(Form1Test, FailedSavesAreToldAndLeaveTheFilesAsTheyWere) {
  const std::string settings = "folder\t" + home.path() + "\n" + inst_line(11, "crm", true);
  const std::string list =
      "crm\t" + home.file("crm/old.zip") + "\t" + std::to_string(rv::now()) + "\t1\n";
  // Both files are written before open(), so the window starts with the old entry in its list and
  // the log has something to lose.
  write_text(data.file("downloaded.tsv"), list);
  write_text(data.file("history.log"), "before\n");
  Form1& f = open(settings, true);
  f.token = "t";
  f.running = true;
  f.run_rows = {11};
  rv::Ev stored = event(rv::stored, 11, rv::saved);
  stored.file = home.file("crm/a.zip");
  stored.size = 2048;
  testing::internal::CaptureStderr();
  // From here writes fail at the first byte, until -1 turns the fault off again. It covers just
  // the one event, so that files written later by the test are not affected.
  rv::platform::set_write_fault(0);
  f.apply_result(stored);
  rv::platform::set_write_fault(-1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string& failed = rv::texts().save_failed;
  // The two files that could not be saved share one message, settings.tsv first. The failed
  // history line is told separately on stderr, and the status line keeps the message about the
  // saves.
  const std::string both = rv::format(failed, {rv::join_path(data.path(), "settings.tsv") + ", " +
                                               rv::join_path(data.path(), "downloaded.tsv")});
  EXPECT_EQ(f.status_text(), both);
  EXPECT_NE(err.find(both + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find(rv::format(failed, {rv::history_path()}) + "\n"), std::string::npos) << err;
  EXPECT_EQ(read_text(data.file("settings.tsv")), settings);
  EXPECT_EQ(read_text(data.file("downloaded.tsv")), list);
  EXPECT_EQ(read_text(data.file("history.log")), "before\n");
  // The new entry stayed in the window's list when writing failed, so an ordinary save is enough
  // to record it. Saving the settings writes downloaded.tsv as well.
  f.save_settings();
  EXPECT_NE(read_text(data.file("downloaded.tsv")).find(home.file("crm/a.zip")), std::string::npos);
}

// Events are posted from another thread and applied by this one inside Fl::wait, which is why the
// loop below must keep turning while the worker posts. The deadline of 30 seconds keeps a lost
// finished event from hanging the test.
TEST_F(Form1Test, WorkerResultsAreAppliedInTheOrderPosted) {
  Form1& f = open("folder\t/tmp/x\n" + three_rows());
  f.token = "t";
  f.start_run(-1);
  // A worker's burst: many states for one row, failures for another, then the end.
  std::thread worker([] {
    // The last turn has i = 2999, which is odd, so the row must end as searching. Any event
    // applied out of order near the end would leave it as creating.
    for (int i = 0; i < 3000; ++i)
      rv::post_event(new rv::Ev(event(rv::update, 11, i % 2 ? rv::searching : rv::creating)));
    for (int i = 0; i < 3; ++i)
      rv::post_event(new rv::Ev(event(rv::update, 13, rv::failed, std::to_string(i))));
    rv::post_event(new rv::Ev(event(rv::finished)));
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (f.running && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  worker.join();
  while (!f.incoming.empty() && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  EXPECT_FALSE(f.running);
  EXPECT_TRUE(f.incoming.empty());
  EXPECT_EQ(f.rows[0].state, rv::searching);  // the last one posted
  EXPECT_EQ(f.rows[2].message, "2");
  ASSERT_EQ(f.history.size(), 5u);
  EXPECT_EQ(f.history[1], "✗ crm-ventas: 0");
  EXPECT_EQ(f.history[3], "✗ crm-ventas: 2");
}

// A quit waits for the run's thread up to a bound; the thread marks its end as its last
// step, so a quit after the run has ended never waits for the bound.
TEST_F(Form1Test, TheRunsThreadMarksItsEndAsTheRunEnds) {
  TempFolder backups{"backups"};
  // A server at a port where nobody answers: its dump fails at once.
  Form1& f = open("folder\t" + backups.path() + "\n" +
                      server_line(1, "oficina", "127.0.0.1", free_port()) +
                      inst_line(-5, "ventas", true, 1),
                  true);
  f.start_run(-1);
  ASSERT_TRUE(f.running);
  ASSERT_NE(f.run_end, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (f.running && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  ASSERT_FALSE(f.running);
  EXPECT_EQ(f.rows[0].state, rv::failed);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(f.run_end->wait(30));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
}

// Nor does the wait end while the run goes on: the dump's ssh reaches a listener on
// loopback that takes the connection and never answers, so the run is still under way
// until the test closes that connection.
TEST_F(Form1Test, TheRunsThreadHasNotMarkedItsEndWhileTheRunGoesOn) {
  TempFolder backups{"backups"};
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  Form1& f = open("folder\t" + backups.path() + "\n" +
                      server_line(1, "oficina", "127.0.0.1", ntohs(at.sin_port)) +
                      inst_line(-5, "ventas", true, 1),
                  true);
  f.start_run(-1);
  ASSERT_TRUE(f.running);
  ASSERT_NE(f.run_end, nullptr);
  pollfd incoming{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&incoming, 1, 10000), 1);  // ssh has connected and waits for a banner
  const int held = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(held, 0);
  // Well inside ssh's own 15 s bound for the banner.
  EXPECT_FALSE(f.run_end->wait(2));
  Fl::wait(0.05);
  EXPECT_TRUE(f.running);
  ::close(held);
  ::close(listener);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (f.running && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
  ASSERT_FALSE(f.running);
  EXPECT_EQ(f.rows[0].state, rv::failed);
  EXPECT_TRUE(f.run_end->wait(30));
}

TEST_F(Form1Test, RowActions) {
  Form1& f = open("folder\t/tmp/x\n" + three_rows(), true);
  std::remove(data.file("settings.tsv").c_str());
  f.row_action(0, 5);   // outside the list: nothing at all
  f.row_action(0, -1);
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));
  // Action 0 turns the mark over: row 1 starts unticked in three_rows and is ticked afterwards.
  on_list_click(0, 1);  // the list's click handler is the same
  EXPECT_TRUE(f.rows[1].marked);
  // The first 16 characters, "inst", "12", "demo" and their tabs, end with the mark itself. The
  // rest of the line is left out, so the check depends on nothing but the row and its mark.
  EXPECT_NE(saved_settings().find(inst_line(12, "demo", true).substr(0, 16)), std::string::npos);
  f.row_action(7, 0);  // an unknown action changes nothing but saves
  EXPECT_TRUE(f.rows[0].marked);
}

// Results that reached the window but wait for the loop's idle time when the program
// quits: applied before the last save, so the file stored in the last moment is
// recorded, and a partial file announced in the last moment goes too.
TEST_F(Form1Test, QuitAppliesTheResultsStillWaitingBeforeTheLastSave) {
  TempFolder backups{"backups"};
  Form1& f = open("folder\t" + backups.path() + "\n" + three_rows(), true);
  const std::string stored_file = backups.file("crm/a.zip");
  const std::string part = backups.file("demo/d.zip.part");
  rv::create_folders(backups.file("crm"));
  rv::create_folders(backups.file("demo"));
  write_text(stored_file, "zip");
  write_text(part, "partial");
  // Makes sure that the partial file was there, or its absence at the end would prove nothing.
  ASSERT_TRUE(rv::file_exists(part));
  auto stored = std::make_unique<rv::Ev>(event(rv::stored, 11, rv::saved));
  stored->file = stored_file;
  stored->size = 3;
  auto downloading = std::make_unique<rv::Ev>(event(rv::update, 12, rv::downloading));
  downloading->part_path = part;
  // Put straight into the waiting list, with no turn of the loop afterwards, so nothing but quit()
  // can apply them. Row 12 learns its part path from the second event, and without it quit() would
  // not know of that file.
  f.incoming.push_back(std::move(stored));
  f.incoming.push_back(std::move(downloading));

  // The quitting copy talks to the display on a connection of its own: what it sent on
  // this test's would garble it.
  EXPECT_EXIT(
      {
        fl_display = XOpenDisplay(nullptr);
        f.quit();
      },
      ::testing::ExitedWithCode(0), "");
  // quit() ran in a forked child, so this process's window still has its old list. The checks read
  // the disk, which both share.
  EXPECT_NE(read_text(data.file("downloaded.tsv")).find(stored_file), std::string::npos);
  EXPECT_TRUE(rv::file_exists(stored_file));
  EXPECT_FALSE(rv::file_exists(part));
}

// A file stored by the run's thread a moment before the quit, its result handed over but
// not yet taken by the main loop (which has not turned since): the quit still applies it,
// so the file is in the list that retention reads and in the history.
TEST_F(Form1Test, AResultHandedOverJustBeforeTheQuitIsApplied) {
  TempFolder backups{"backups"};
  Form1& f = open("folder\t" + backups.path() + "\n" + three_rows(), true);
  const std::string stored_file = backups.file("crm/a.zip");
  rv::create_folders(backups.file("crm"));
  write_text(stored_file, "zip");
  rv::Ev stored = event(rv::stored, 11, rv::saved);
  stored.file = stored_file;
  stored.size = 3;
  std::thread([stored] { rv::post_event(new rv::Ev(stored)); }).join();
  const std::string line =
      rv::format(rv::texts().history_stored, {f.row_label(f.rows[0]), "a.zip", rv::size_text(3)});
  EXPECT_EXIT(
      {
        fl_display = XOpenDisplay(nullptr);  // not this test's connection
        f.quit();
      },
      ::testing::ExitedWithCode(0), "");
  rv::take_events();  // this process's copy, for no later window
  EXPECT_NE(read_text(data.file("downloaded.tsv")).find(stored_file), std::string::npos);
  EXPECT_NE(read_text(data.file("history.log")).find("  " + line + "\n"), std::string::npos)
      << read_text(data.file("history.log"));
}

// The worst order at a quit: the run's download child ends as the end begins, and only
// then does the run's thread give the file its final name and hand the result over,
// after the quit's one take of the results, followed by what the end caused (another
// job cut short, the run's end). The file is in the list that retention reads and in
// the history; what the end caused is not applied. A run thread that never ends holds
// the quit up only a bounded time. Each case in a copy of the test, since ending the
// children is once for a process.
TEST_F(Form1Test, AFileStoredWhileTheQuitEndsTheChildrenIsRecorded) {
  for (const bool thread_ends : {true, false}) {
    SCOPED_TRACE(thread_ends ? "the run's thread ends" : "the run's thread never ends");
    TempFolder backups{"backups"};
    std::remove(data.file("downloaded.tsv").c_str());
    std::remove(data.file("history.log").c_str());
    Form1& f = open("folder\t" + backups.path() + "\n" + three_rows(), true);
    const std::string final_file = backups.file("crm/a.zip");
    const std::string part = rv::partial_name(final_file);
    rv::create_folders(backups.file("crm"));
    write_text(part, "zip");
    // Applied before the quit: the run is going, row crm downloading into its partial file.
    f.running = true;
    f.run_rows = {11, 13};
    f.rows[0].state = rv::downloading;
    f.rows[0].part_path = part;
    f.run_end = std::make_shared<rv::WorkerEnd>();
    const std::string stored_line =
        rv::format(rv::texts().history_stored, {f.row_label(f.rows[0]), "a.zip", rv::size_text(3)});
    EXPECT_EXIT(
        {
          fl_display = XOpenDisplay(nullptr);  // not this test's connection
          // Whatever holds the quit up, this copy ends with a status of its own.
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(3);
          }).detach();
          std::thread([end = f.run_end, part, final_file, thread_ends] {
            rv::platform::Child child;
            child.argv = {"sleep", "60"};
            rv::platform::run_child(child);  // returns once the quit has ended it
            rv::Ev stored = event(rv::stored, 11, rv::saved);
            stored.file = rv::give_final_name(part, final_file);
            stored.size = 3;
            rv::post_event(new rv::Ev(stored));
            rv::post_event(new rv::Ev(event(rv::update, 13, rv::failed, "cut")));
            rv::post_event(new rv::Ev(event(rv::finished)));
            if (thread_ends) end->mark();
            std::this_thread::sleep_for(std::chrono::hours(1));
          }).detach();
          while (children_of(getpid()).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          f.quit();
        },
        ::testing::ExitedWithCode(0), "");
    rv::take_events();  // this process's copy, for no later window
    EXPECT_TRUE(rv::file_exists(final_file));
    EXPECT_FALSE(rv::file_exists(part));
    const std::string list = read_text(data.file("downloaded.tsv"));
    EXPECT_EQ(list.rfind("crm\t" + final_file + "\t", 0), 0u) << list;
    const std::string log = read_text(data.file("history.log"));
    EXPECT_NE(log.find("  " + stored_line + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("✗"), std::string::npos) << log;
    const std::string& end_line = rv::texts().history_end;
    EXPECT_EQ(log.find("  " + end_line.substr(0, end_line.find("{0}"))), std::string::npos) << log;
    EXPECT_EQ(remembered_state(data.file("settings.tsv"), 11), rv::saved);
    EXPECT_EQ(remembered_state(data.file("settings.tsv"), 13), rv::idle);
    // The next case opens a window of its own; this one goes as TearDown would.
    delete form;
    form = nullptr;
    main_form = nullptr;
  }
}

// A language switch ends the window's run as quitting does, before the sibling starts:
// the run's children ended and reaped, its partial files gone. Checked in a copy of the
// test, since ending the children is once for a process.
TEST_F(Form1Test, ALanguageSwitchEndsTheRunsChildrenAndRemovesItsPartialFiles) {
  TempFolder backups{"backups"};
  Form1& f = open("folder\t" + backups.path() + "\n" + three_rows(), true);
  const std::string part = backups.file("crm/a.zip.part");
  rv::create_folders(backups.file("crm"));
  write_text(part, "partial");
  // The state and the path a downloading event would have set. No event is waiting here, so the
  // partial file is found through the row alone.
  f.rows[0].state = rv::downloading;
  f.rows[0].part_path = part;
  EXPECT_EXIT(
      {
        fl_display = XOpenDisplay(nullptr);  // not this test's connection
        std::thread([] {
          // The sleep outlasts the check, so having no child left means that it was ended, not
          // that it had finished. run_child waits for its process, hence a thread of its own, and
          // the switch is made only once the process is seen running.
          rv::platform::Child child;
          child.argv = {"sleep", "60"};
          rv::platform::run_child(child);
        }).detach();
        while (children_of(getpid()).empty())
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        on_main_window(&f, nullptr);  // as the switch calls it
        std::_Exit(children_of(getpid()).empty() && !rv::file_exists(part) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

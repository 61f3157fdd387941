// The main window's state and settings: loading, the widgets, the schedule, the backup
// folder, the status line, the clock and the keyboard walk.
#include "app/form1_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "engine/store/files.h"
#include "engine/store/schedule.h"
#include "engine/store/secrets.h"
#include "engine/store/settings.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"
#include "support/build_language.h"
#include "support/processes.h"

namespace {

const std::string kNotConnected = es_en("Sin conectar: escriba arriba el panel y su token",
                                        "Not connected: type the panel and your token above");
const std::string kChooseFolder = es_en("Elija la carpeta donde guardar los respaldos",
                                        "Choose the folder where the backups go");

TEST_F(Form1Test, LoadingWithoutSettingsGivesTheDefaults) {
  const int64_t before = rv::now();
  Form1& f = open();
  const int64_t after = rv::now();
  EXPECT_EQ(f.settings.base, rv::default_panel_address());
  EXPECT_EQ(f.settings.folder, rv::default_backup_folder());
  EXPECT_NE(f.settings.folder.find(home.path()), std::string::npos);
  EXPECT_EQ(f.settings.every, 24);
  EXPECT_EQ(f.settings.hour, 3);
  EXPECT_EQ(f.settings.wday, 0);
  EXPECT_EQ(f.settings.days, 3);
  EXPECT_FALSE(f.settings.fresh || f.settings.fs || f.settings.login);
  EXPECT_TRUE(f.settings.next == rv::next_run(before, 24, 3, 0) ||
              f.settings.next == rv::next_run(after, 24, 3, 0));
  EXPECT_EQ(rv::local_time(f.settings.next).tm_hour, 3);
  EXPECT_EQ(rv::local_time(f.settings.next).tm_min, 0);
  EXPECT_EQ(f.status_text(), kNotConnected);
  EXPECT_STREQ(f.status_bar->label(), (" " + kNotConnected).c_str());
  // The widgets show the settings.
  EXPECT_EQ(std::string(f.address_entry->value()), f.settings.base);
  EXPECT_EQ(std::string(f.folder_entry->value()), f.settings.folder);
  EXPECT_STREQ(f.token_entry->value(), "");
  EXPECT_EQ(f.every_combo->value(), 6);
  EXPECT_EQ(f.hour_combo->value(), 3);
  EXPECT_EQ(f.wday_combo->value(), 0);
  EXPECT_EQ(f.days_combo->value(), 2);
  EXPECT_FALSE(f.filestore_check->active());
  EXPECT_TRUE(f.hour_combo->active());
  EXPECT_FALSE(f.wday_combo->active());
  // Set-up: the 24 hours and the seven days, the placeholder gone, no icon.
  ASSERT_EQ(f.hour_combo->size(), 25);  // FLTK counts the end mark
  EXPECT_STREQ(f.hour_combo->text(0), "00:00");
  EXPECT_STREQ(f.hour_combo->text(23), "23:00");
  ASSERT_EQ(f.wday_combo->size(), 8);
  EXPECT_EQ(std::string(f.wday_combo->text(6)), rv::weekday_name(6, false));
  EXPECT_FALSE(f.list_placeholder->visible());
  EXPECT_NE(f.list, nullptr);
  EXPECT_EQ(main_form, &f);
  EXPECT_STREQ(f.minimize_button->label(), es_en("Minimizar", "Minimize").c_str());
  EXPECT_FALSE(f.connecting);
  EXPECT_EQ(f.pending, 0);
  // Loading writes nothing, even when live.
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));
}

// ssh's password and error files left by a run that never cleaned up (a crash, a kill)
// go at load; other files of the data folder stay.
TEST_F(Form1Test, LoadRemovesStaleSshFilesOnly) {
  for (const char* name : {"ssh-12-3.pw", "ssh-12-3.err", "ssh-notes.txt", "downloaded.tsv"})
    write_text(data.file(name), "x");
  open("", true);
  EXPECT_FALSE(rv::file_exists(data.file("ssh-12-3.pw")));
  EXPECT_FALSE(rv::file_exists(data.file("ssh-12-3.err")));
  EXPECT_TRUE(rv::file_exists(data.file("ssh-notes.txt")));
  EXPECT_TRUE(rv::file_exists(data.file("downloaded.tsv")));
}

// So do the temporary files of a write killed midway whose writer has ended; a running
// writer's (this process's) stays.
TEST_F(Form1Test, LoadRemovesTheTemporaryFilesOfEndedWritersOnly) {
  const std::string ended = data.file("known_hosts.tmp-" + std::to_string(dead_pid()) + "-0"),
                    running = data.file("settings.tsv.tmp-" + std::to_string(::getpid()) + "-0");
  for (const std::string& path : {ended, running}) ASSERT_TRUE(write_text(path, "x"));
  open("", true);
  EXPECT_FALSE(rv::file_exists(ended));
  EXPECT_TRUE(rv::file_exists(running));
}

// The partial files a killed download or dump left in the rows' folders go at load too;
// a stored file of downloaded.tsv named like one stays (the panel names its backups), also
// one recorded while the backup folder was set through a link, and so does what lies
// behind a row folder that is a link.
TEST_F(Form1Test, LoadRemovesOnlyTheUnrecordedPartialFilesOfTheRowsOwnFolders) {
  TempFolder backups{"backups"}, downloads{"downloads"};
  const std::string stored = backups.file("acme/acme.zip.part"),
                    left = backups.file("acme/x.zip.part"), notes = downloads.file("notes.part"),
                    kept = backups.file("acme/old.zip.part");
  ASSERT_TRUE(rv::create_folders(backups.file("acme")));
  for (const std::string& path : {stored, left, notes, kept})
    ASSERT_TRUE(write_text(path, "12345"));
  ASSERT_EQ(::symlink(downloads.path().c_str(), backups.file("linked").c_str()), 0);
  const std::string through = home.file("Backups");  // the backup folder as it once was set
  ASSERT_EQ(::symlink(backups.path().c_str(), through.c_str()), 0);
  const std::string now = std::to_string(rv::now());
  write_text(data.file("downloaded.tsv"), "acme\t" + stored + "\t" + now + "\t5\nacme\t" +
                                              through + "/acme/old.zip.part\t" + now + "\t5\n");
  open("folder\t" + backups.path() + "\n" + inst_line(5, "acme", true) +
           inst_line(6, "linked", true),
       true);
  EXPECT_TRUE(rv::file_exists(stored));
  EXPECT_TRUE(rv::file_exists(kept));
  EXPECT_FALSE(rv::file_exists(left));
  EXPECT_TRUE(rv::file_exists(notes));
}

// Every file of the data folder by name: its bytes, or "<folder>".
std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out[e.path().filename().string()] = e.is_directory() ? "<folder>" : read_text(e.path());
  return out;
}

// A data file that is there but cannot be read stops the load before anything replaces
// what it holds: the message names the file and why, nothing connects with the stored
// token, and nothing is written from then on, by a save, the clock, the retention or a
// run. (The program then ends; the executable's test shows that.)
TEST_F(Form1Test, AnUnreadableDataFileStopsTheLoadAndNothingIsWritten) {
  for (const char* name : {"settings.tsv", "downloaded.tsv"}) {
    SCOPED_TRACE(name);
    for (const auto& e : std::filesystem::directory_iterator(data.path()))
      std::filesystem::remove_all(e.path());
    write_text(data.file("settings.tsv"), "base\thttp://127.0.0.1:9\nfolder\t" + home.path() +
                                              "\nnext\t5\n" + inst_line(11, "crm", true));
    write_text(data.file("downloaded.tsv"), "crm\t" + home.file("a.zip") + "\t5\t1\n");
    rv::write_token("stored-token");
    const std::string path = data.file(name);
    std::filesystem::remove(path);
    ASSERT_TRUE(rv::create_folders(path));
    const auto before = folder_contents(data.path());
    form = new Form1();
    form->setup();
    const std::string told = form->load_settings();
    EXPECT_EQ(told, rv::format(rv::texts().data_file_unreadable,
                               {rv::join_path(data.path(), name), rv::texts().read_folder}));
    EXPECT_FALSE(form->live);
    form->save_settings();
    form->clock_tick();
    form->prune();
    form->start_run(-1);
    form->append_history("x");
    EXPECT_FALSE(form->connecting);
    EXPECT_FALSE(form->running);
    EXPECT_EQ(folder_contents(data.path()), before);
    TearDown();
    form = nullptr;
  }
}

// Under a umask that would let anyone read and write them, every file the program makes
// in the data folder is its user's alone.
TEST_F(Form1Test, UnderAnOpenUmaskEveryDataFileIsTheUsersAlone) {
  const mode_t saved = ::umask(0);
  Form1& f = open("", true);
  rv::Row row;
  row.id = 11;
  row.name = row.folder = "crm";
  row.marked = true;
  f.rows = {row};
  f.running = true;
  f.run_rows = {11};
  f.append_history("Empieza");
  rv::Ev stored;
  stored.kind = rv::stored;
  stored.id = 11;
  stored.state = rv::saved;
  stored.file = home.file("crm/a.zip");
  stored.size = 1;
  f.apply_result(stored);
  rv::write_token("t");
  f.login_check->value(1);
  f.login_check_click();  // sandboxed: the login item is a file in the data folder
  f.save_settings();
  ::umask(saved);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(data.path())) {
    struct stat st;
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    names.push_back(e.path().filename().string());
    EXPECT_EQ(st.st_mode & (S_ISDIR(st.st_mode) ? 0077 : 0177), 0u)
        << names.back() << " " << std::oct << (st.st_mode & 07777);
  }
  for (const char* name : {"settings.tsv", "downloaded.tsv", "history.log", "token.key"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_GE(names.size(), 6u);  // also the login item and the key that protects the token
}

TEST_F(Form1Test, SettingsFileValuesReachTheWidgets) {
  struct Case {
    const char* text;
    int every, every_at, days, days_at;
    bool hour_active, wday_active, filestore_active;
  };
  const Case cases[] = {
      {"every\t5\n", 24, 6, 3, 2, true, false, false},
      {"every\t168\n", 168, 7, 3, 2, true, true, false},
      {"every\t1\n", 1, 0, 3, 2, false, false, false},
      {"every\t6\n", 6, 4, 3, 2, true, false, false},
      {"days\t5\n", 24, 6, 5, 2, true, false, false},
      {"days\t0\n", 24, 6, 0, 6, true, false, false},
      {"days\t30\nfresh\t1\nfs\t1\n", 24, 6, 30, 5, true, false, true},
      // Garbage lines are skipped; what they do not name keeps its default.
      {"nonsense\n\t\n\x01\x02\t\xff\nevery\tabc\nserver\t1\tx\ninst\t1\n", 24, 6, 3, 2,
       true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Form1& f = open(std::string("base\thttp://127.0.0.1:9\n") + c.text);
    EXPECT_EQ(f.settings.every, c.every);
    EXPECT_EQ(f.every_combo->value(), c.every_at);
    EXPECT_EQ(f.settings.days, c.days);
    EXPECT_EQ(f.days_combo->value(), c.days_at);
    EXPECT_EQ(f.hour_combo->active() != 0, c.hour_active);
    EXPECT_EQ(f.hour_label->active() != 0, c.hour_active);
    EXPECT_EQ(f.wday_combo->active() != 0, c.wday_active);
    EXPECT_EQ(f.wday_label->active() != 0, c.wday_active);
    EXPECT_EQ(f.filestore_check->active() != 0, c.filestore_active);
    EXPECT_EQ(f.settings.base, "http://127.0.0.1:9");
    EXPECT_TRUE(f.settings.servers.empty());
    EXPECT_TRUE(f.rows.empty());
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Test, TheNextRunAfterLoading) {
  const int64_t now = rv::now();
  struct Case {
    int64_t stored;
    int64_t low, high;  // the next due time after loading
  };
  const int64_t future = now + 5000;
  const Case cases[] = {
      {now - 3600, now + 60, now + 62},    // missed: a minute after start
      {now - 1, now + 60, now + 62},
      {future, future, future},            // still ahead: kept
      {0, now + 1, now + 86400 + 3600},    // none yet: the next slot
      {-5, now + 1, now + 86400 + 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Form1& f = open("next\t" + std::to_string(c.stored) + "\n");
    EXPECT_GE(f.settings.next, c.low);
    EXPECT_LE(f.settings.next, c.high);
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Test, SetFolderTrimsBlanksAndTrailingSeparators) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"  /srv/copias\\\\  ", "/srv/copias"},
      {"/srv/copias//", "/srv/copias"},
      {"/", "/"},
      {"\\", "\\"},
      {"C:\\", "C:"},
      {"/a/b", "/a/b"},
      {"   ", nullptr},
      {"", nullptr},
  };
  Form1& f = open("", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string before = f.settings.folder;
    f.folder_entry->value(c.typed);
    f.folder_entry_enter();
    if (c.stored) {
      EXPECT_EQ(f.settings.folder, c.stored);
      EXPECT_STREQ(f.folder_entry->value(), c.stored);
      EXPECT_EQ(f.status_text(), rv::format(es_en("Los respaldos se guardarán en {0}",
                                                  "Backups will be saved in {0}"),
                                            {c.stored}));
      EXPECT_NE(saved_settings().find(std::string("folder\t") + c.stored + "\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(f.settings.folder, before);
      EXPECT_EQ(std::string(f.folder_entry->value()), before);
      EXPECT_EQ(f.status_text(), kChooseFolder);
    }
  }
  EXPECT_FALSE(rv::file_exists("/srv/copias"));  // nothing is created here
}

TEST_F(Form1Test, ScheduleFromTheLists) {
  Form1& f = open("", true);
  struct Case {
    int every_at, hour_at, wday_at;
    int every, hour, wday;
  };
  const Case cases[] = {
      {7, 5, 4, 168, 5, 4},
      {0, 9, 1, 1, 9, 1},
      {-1, -1, -1, 24, 0, 0},  // nothing selected
      {6, 23, 0, 24, 23, 0},
  };
  for (const Case& c : cases) {
    f.every_combo->value(c.every_at);
    f.hour_combo->value(c.hour_at);
    f.wday_combo->value(c.wday_at);
    const int64_t now = rv::now();
    f.every_combo_change();
    EXPECT_EQ(f.settings.every, c.every);
    EXPECT_EQ(f.settings.hour, c.hour);
    EXPECT_EQ(f.settings.wday, c.wday);
    EXPECT_EQ(f.settings.next, rv::next_run(now, c.every, c.hour, c.wday));
    EXPECT_EQ(f.wday_combo->active() != 0, c.every == 168);
    EXPECT_EQ(f.hour_combo->active() != 0, c.every != 1);
    EXPECT_EQ(f.status_text(), rv::format(es_en("Próximo respaldo: {0}", "Next backup: {0}"),
                                          {rv::when_text(f.settings.next, now)}));
    EXPECT_NE(saved_settings().find("next\t" + std::to_string(f.settings.next) + "\n"),
              std::string::npos);
  }
}

TEST_F(Form1Test, ALongStatusIsCutWithAnEllipsisInsideTheBar) {
  Form1& f = open();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "mensaje largo ñandú ";
  f.set_message(text);
  const std::string shown = f.status_bar->label();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "…");
  EXPECT_EQ(text.rfind(shown.substr(1, shown.size() - 4), 0), 0u);  // a start of the text
  fl_font(f.status_bar->labelfont(), f.status_bar->labelsize());
  EXPECT_LE(fl_width(shown.c_str()), f.status_bar->w() - 8);
  // A short one is shown whole.
  f.set_message("hola");
  EXPECT_STREQ(f.status_bar->label(), " hola");
}

// Greyed out, a caption or check box lying flat on the top frame is drawn on the frame's
// own colour, as its active neighbours are, not on a darker block.
TEST_F(Form1Test, InactiveFlatWidgetsKeepTheTopFramesColour) {
  Form1& f = open();
  ASSERT_FALSE(f.wday_label->active());      // every day: no weekday
  ASSERT_FALSE(f.filestore_check->active());  // no new backup: no filestore
  Fl_Image_Surface surface(f.w(), f.h());
  qel::push_current(&surface);
  qel::draw_window(&f);
  qel::pop_current();
  std::unique_ptr<Fl_RGB_Image> image(surface.image());
  ASSERT_TRUE(image);
  const auto pixel = [&](int x, int y) {
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(image->data()[0]) + (y * f.w() + x) * image->d();
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> top = {0xf6, 0xf7, 0xfb};
  for (Fl_Widget* w : {static_cast<Fl_Widget*>(f.wday_label), static_cast<Fl_Widget*>(f.hour_label),
                       static_cast<Fl_Widget*>(f.filestore_check),
                       static_cast<Fl_Widget*>(f.fresh_check)}) {
    SCOPED_TRACE(w->label());
    EXPECT_EQ(pixel(w->x() + w->w() - 2, w->y() + 1), top);  // a corner, clear of the text
  }
}

TEST_F(Form1Test, StatusLineRules) {
  Form1& f = open(server_line(1, "oficina", "127.0.0.1") + inst_line(-5, "ventas", true, 1) +
                  inst_line(-6, "compras", false, 1) + "last\t0\n");
  const int64_t now = rv::now();
  const std::string regular =
      rv::format(es_en("{0} instancias · {1} marcadas", "{0} instances · {1} ticked"),
                 {"2", "1"}) +
      "  ·  " +
      rv::format(es_en("Próximo respaldo: {0}", "Next backup: {0}"),
                 {rv::when_text(f.settings.next, now)}) +
      "  ·  " + rv::format(es_en("Último: {0}", "Last: {0}"), {rv::when_text(0, now)});
  // With a server and no token: the counts, the next and the last run (once the
  // message of the connect at load has had its time).
  f.message_until = 0;
  EXPECT_EQ(f.status_text(), regular);

  // A message shows for 6 s: until its time has come, then the regular line again.
  f.set_message("hola");
  EXPECT_EQ(f.message_until, now + 6);
  EXPECT_EQ(f.status_text(), "hola");
  f.message_until = rv::now() + 1;  // the message's last second
  EXPECT_EQ(f.status_text(), "hola");
  f.message_until = rv::now();  // its end
  EXPECT_EQ(f.status_text(), regular);

  // A run counts the job in progress, never past the last.
  struct Case {
    int done, total;
    const char* job;
  };
  const Case cases[] = {{0, 3, "1"}, {1, 3, "2"}, {2, 3, "3"}, {3, 3, "3"}, {0, 1, "1"}};
  f.running = true;
  for (const Case& c : cases) {
    f.run_done = c.done;
    f.run_total = c.total;
    EXPECT_EQ(f.status_text(),
              rv::format(es_en("Respaldando {0} de {1}…", "Backing up {0} of {1}…"),
                         {c.job, std::to_string(c.total)}));
  }
  f.refresh();
  EXPECT_FALSE(f.backup_now_button->active());
  f.running = false;
  f.refresh();
  EXPECT_TRUE(f.backup_now_button->active());

  // Without server and token: not connected; a token alone counts as connected.
  f.settings.servers.clear();
  EXPECT_EQ(f.status_text(), kNotConnected);
  f.token = "t";
  EXPECT_NE(f.status_text(), kNotConnected);
}

TEST_F(Form1Test, ClockTickStartsTheDueRunPrunesAndFollowsDownloads) {
  Form1& f = open(server_line(1, "oficina", "127.0.0.1") + inst_line(-5, "ventas", true, 1) +
                  inst_line(-6, "compras", false, 1));
  // The first tick prunes (never pruned before); the run is not due yet.
  EXPECT_EQ(f.last_prune, 0);
  f.clock_tick();
  EXPECT_FALSE(f.running);
  EXPECT_GE(f.last_prune, rv::now() - 1);

  // Due: the tick starts a run of the marked rows and moves the schedule.
  f.settings.next = rv::now() - 1;
  f.last_prune = 0;
  f.clock_tick();
  ASSERT_TRUE(f.running);
  EXPECT_EQ(f.run_total, 1);
  EXPECT_GT(f.settings.next, rv::now());
  EXPECT_GE(f.settings.last, rv::now() - 1);
  EXPECT_EQ(f.last_prune, 0);  // a tick that started a run does not prune

  // During a run: no start, no prune, but the partial file's size is read each tick.
  write_text(data.file("part"), std::string(1234, 'x'));
  f.rows[0].state = rv::downloading;
  f.rows[0].part_path = data.file("part");
  f.rows[1].state = rv::downloading;
  f.rows[1].part_path = data.file("missing");
  f.rows[1].download_done = 77;
  f.settings.next = rv::now() - 1;
  f.clock_tick();
  EXPECT_EQ(f.last_prune, 0);
  EXPECT_EQ(f.rows[0].download_done, 1234);
  EXPECT_EQ(f.rows[1].download_done, 0);
}

TEST_F(Form1Test, ClockTickWithoutTokenOrServerStartsNothing) {
  Form1& f = open("next\t5\n" + inst_line(3, "crm", true));
  f.settings.next = rv::now() - 1;
  f.clock_tick();
  EXPECT_FALSE(f.running);
  EXPECT_LT(f.settings.next, rv::now());
}

// Sends one key press to the window as FLTK's event loop would.
void press(Form1& f, int key, int state = 0) {
  Fl::e_keysym = key;
  Fl::e_state = state;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  Fl::handle(FL_KEYBOARD, &f);
  Fl::e_state = 0;
}

TEST_F(Form1Test, TabWrapsOverTheWindowAndEscapeDoesNotClose) {
  Form1& f = open();
  f.show();
  Fl::flush();
  f.address_entry->take_focus();
  ASSERT_EQ(Fl::focus(), f.address_entry);
  press(f, FL_Tab);
  EXPECT_EQ(Fl::focus(), f.token_entry);
  press(f, FL_Tab, FL_SHIFT);
  EXPECT_EQ(Fl::focus(), f.address_entry);
  // From the first widget back to the last, and from the last on to the first.
  press(f, FL_Tab, FL_SHIFT);
  EXPECT_EQ(Fl::focus(), f.minimize_button);
  press(f, FL_Tab);
  EXPECT_EQ(Fl::focus(), f.address_entry);
  // Escape reaches the window's callback, which leaves it open.
  press(f, FL_Escape);
  EXPECT_TRUE(f.shown());
  EXPECT_TRUE(f.visible());
}

}  // namespace

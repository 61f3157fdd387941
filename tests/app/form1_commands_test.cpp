// The main window's commands driven in-process: the menu by path, the check boxes, the
// retention, the folder chooser and the buttons that hand something to the desktop (an
// xdg-open recorder of the test's own on PATH), the tray's command ids, the window
// callback's ways out that do not end the process, and the tray model handed over only
// when it changed. Ending the process (Salir, the close box) is shown by the tests
// that run the real executable.
#include "app/form1_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/language.h"
#include "app/run_app.h"
#include "app/tray.h"
#include "app/tray_menu.h"
#include "engine/store/files.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "panel/fake_panel.h"
#include "support/build_language.h"

namespace fs = std::filesystem;

namespace {

const int64_t kDay = 86400;

// The labels of every widget below the group, depth first.
void labels(Fl_Group* group, std::vector<std::string>& out) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (w->label()) out.push_back(w->label());
    if (Fl_Group* inner = w->as_group()) labels(inner, out);
  }
}

template <typename T>
T* find_widget(Fl_Group* group, const std::function<bool(T*)>& wanted) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (T* hit = dynamic_cast<T*>(w))
      if (wanted(hit)) return hit;
    if (Fl_Group* inner = w->as_group())
      if (T* hit = find_widget<T>(inner, wanted)) return hit;
  }
  return nullptr;
}

// Acts on the first modal window once one is shown, from the event loop of whatever
// modal box the code under test runs.
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(Fl_Window*)> act) : act_(std::move(act)) {
    Fl::add_timeout(0.05, poll, this);
  }
  ~ModalWatch() { Fl::remove_timeout(poll, this); }
  bool seen() const { return seen_; }

 private:
  static void poll(void* data) {
    ModalWatch* w = static_cast<ModalWatch*>(data);
    for (Fl_Window* win = Fl::first_window(); win; win = Fl::next_window(win)) {
      if (!win->modal() || !win->visible()) continue;
      w->seen_ = true;
      w->act_(win);
      return;
    }
    Fl::repeat_timeout(0.05, poll, data);
  }
  std::function<void(Fl_Window*)> act_;
  bool seen_ = false;
};

class Form1Commands : public Form1Test {
 protected:
  void SetUp() override {
    Form1Test::SetUp();
    fs::create_directories(bin.file("runs"));
    ASSERT_TRUE(write_text(bin.file("xdg-open"),
                           "#!/bin/sh\n"
                           "printf '%s\\n' \"$@\" > \"$RECORD/$$.tmp\"\n"
                           "mv \"$RECORD/$$.tmp\" \"$RECORD/$$\"\n",
                           0755));
  }

  // What the recorder was given over its runs, once `calls` runs have ended.
  std::vector<std::string> opened(size_t calls) {
    std::vector<std::string> runs;
    for (int i = 0; i < 100; ++i) {
      runs.clear();
      for (const auto& entry : fs::directory_iterator(bin.file("runs")))
        if (entry.path().extension() != ".tmp") runs.push_back(read_text(entry.path()));
      if (runs.size() >= calls) break;
      usleep(50 * 1000);
    }
    std::sort(runs.begin(), runs.end());
    return runs;
  }

  // A window with a token, a backup folder in the test's home and three remembered
  // rows, the first and last ticked.
  Form1& open_with_rows(bool live) {
    Form1& f = open("folder\t" + backups() + "\n" + inst_line(5, "acme", true) +
                        inst_line(6, "beta", false) + inst_line(7, "R&D/x", true),
                    live);
    f.token = "tok";
    return f;
  }
  std::string backups() const { return home.file("copias"); }

  TempFolder bin{"bin"};
  ScopedEnv path_{"PATH", bin.path() + ":" + std::getenv("PATH")};
  ScopedEnv record_{"RECORD", bin.file("runs")};
};

TEST_F(Form1Commands, MenuPathsOfTheBuildAndNothingElse) {
  const rv::Texts& t = rv::texts();
  Form1& f = open_with_rows(false);
  // Paths that match no item do nothing: the other build's, another case, the divider.
  for (const std::string& path :
       {es_en("File/Exit", "Archivo/Salir"), es_en("archivo/salir", "file/exit"), t.design_menu[4],
        std::string(""), t.design_menu[6] + " "}) {
    SCOPED_TRACE(path);
    f.main_menu_picked(path);
    EXPECT_FALSE(f.quitting);
    EXPECT_FALSE(f.running);
    EXPECT_TRUE(f.message.empty());
  }

  f.main_menu_picked(es_en("Archivo/Respaldar ahora", "File/Back up now"));
  EXPECT_TRUE(f.running);
  EXPECT_EQ(f.run_rows, (std::vector<int32_t>{5, 7}));

  f.folder_entry->value(home.file("otra").c_str());
  f.main_menu_picked(es_en("Archivo/Abrir la carpeta de respaldos", "File/Open the backups folder"));
  EXPECT_EQ(f.settings.folder, home.file("otra"));
  EXPECT_FALSE(fs::exists(home.file("otra")));  // not live: nothing opened nor created

  // Not live, the history is neither created nor opened.
  f.main_menu_picked(es_en("Archivo/Ver el historial", "File/View the history"));
  EXPECT_FALSE(rv::file_exists(rv::history_path()));

  // Salir while hidden in the tray: only asked for; the hidden loop quits.
  f.hidden = true;
  f.main_menu_picked(es_en("Archivo/Salir", "File/Exit"));
  EXPECT_TRUE(f.quitting);
  f.hidden = false;
}

TEST_F(Form1Commands, HelpAndAboutShowTheirTextInOneBox) {
  Form1& f = open();
  struct Case {
    std::string path, first_words;
    size_t paragraphs;
  };
  const Case cases[] = {
      {es_en("Ayuda/Cómo funciona", "Help/How it works"),
       es_en("Escriba la dirección de su panel", "Type the address of your Vantory panel"), 5},
      {es_en("Ayuda/Acerca de Respaldos de Vantory", "Help/About Vantory Backups"),
       es_en("Respaldos de Vantory es una demostración", "Vantory Backups is a demonstration"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> shown;
    std::string title;
    ModalWatch watch([&](Fl_Window* box) {
      labels(box, shown);
      title = box->label() ? box->label() : "";
      Fl::flush();
      XSync(fl_display, False);
      uitest::grab_png(fl_display, std::string(TIDEWELL_BINARY_DIR) + "/screenshots/box_" +
                                       (c.paragraphs > 1 ? "help_" : "about_") +
                                       rv::texts().lang + ".png");
      // On a 1280 pixel screen, the box and its buttons on it.
      EXPECT_LE(box->w(), 1280);
      for (int i = 0; i < box->children(); ++i) {
        Fl_Widget* w = box->child(i);
        if (!dynamic_cast<Fl_Button*>(w) || !w->visible()) continue;
        EXPECT_GE(box->x() + w->x(), 0);
        EXPECT_LE(box->x() + w->x() + w->w(), 1280) << w->label();
      }
      box->hide();
    });
    f.main_menu_picked(c.path);
    ASSERT_TRUE(watch.seen());
    const auto text = std::find_if(shown.begin(), shown.end(), [&](const std::string& s) {
      return s.rfind(c.first_words, 0) == 0;
    });
    ASSERT_NE(text, shown.end());
    // Wrapped: a line feed in place of a blank where a line breaks, the paragraphs an empty
    // line apart; joined again, the text itself.
    std::string joined = *text;
    for (size_t i = 0; i < joined.size(); ++i)
      if (joined[i] == '\n' && (i == 0 || joined[i - 1] != '\n') &&
          (i + 1 == joined.size() || joined[i + 1] != '\n'))
        joined[i] = ' ';
    EXPECT_EQ(joined, c.path == cases[0].path ? rv::texts().help_text : rv::texts().about_text);
    EXPECT_EQ(rv::split(joined, '\n').size(), 2 * c.paragraphs - 1);
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    for (const std::string& line : rv::split(*text, '\n')) EXPECT_LE(fl_width(line.c_str()), 600);
    EXPECT_EQ(title, rv::texts().design_title);
    EXPECT_NE(std::find(shown.begin(), shown.end(), es_en("Cerrar", "Close")), shown.end());
  }
  // The help text's paragraphs, whole.
  EXPECT_NE(rv::texts().help_text.find(es_en(
                "\n\nCerrar la ventana la esconde: sigue en la barra de menús (en Windows, junto "
                "al reloj), con el próximo respaldo, cada instancia y «Respaldar ahora».",
                "\n\nClosing the window hides it: it stays in the menu bar (on Windows, next to "
                "the clock), with the next backup, each instance and “Back up now”.")),
            std::string::npos);
}

TEST_F(Form1Commands, TheHistoryIsCreatedWithItsTitleThenOpened) {
  Form1& f = open("", true);
  ASSERT_FALSE(rv::file_exists(rv::history_path()));
  f.main_menu_picked(es_en("Archivo/Ver el historial", "File/View the history"));
  const std::string log = read_text(rv::history_path());
  EXPECT_NE(log.find("  " + es_en("Historial de los respaldos", "Backups history") + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(opened(1), std::vector<std::string>{rv::history_path() + "\n"});
  // A history already there is opened as it is.
  f.main_menu_picked(es_en("Archivo/Ver el historial", "File/View the history"));
  EXPECT_EQ(opened(2).size(), 2u);
  EXPECT_EQ(read_text(rv::history_path()), log);
}

TEST_F(Form1Commands, OpenTheFolderCreatesTheTypedOne) {
  Form1& f = open("", true);
  const std::string folder = home.file("nueva/sub carpeta");
  f.folder_entry->value(("  " + folder + "/ ").c_str());
  f.open_folder_button_click();
  EXPECT_EQ(f.settings.folder, folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(opened(1), std::vector<std::string>{folder + "\n"});
  // An empty entry is refused and the stored folder opened.
  f.folder_entry->value("   ");
  f.open_folder_button_click();
  EXPECT_EQ(f.settings.folder, folder);
  EXPECT_EQ(opened(2), (std::vector<std::string>{folder + "\n", folder + "\n"}));
}

// A row's own backup and folder, from the list or the tray, and the tray's own backup and
// backup folder go to the folder typed last without Enter, the one the field shows, as
// the window's own buttons do.
TEST_F(Form1Commands, ARowsActionsAndTheTraysTakeTheTypedFolder) {
  fake::Panel& panel = fake::Panel::get();
  ScopedEnv own_data("QEL_VXQBK_CONFIG", data.path());  // the panel's start moved it
  panel.set(fake::Script()
                .on("GET /api/backups/?instance=beta",
                    {fake::json(200, R"([{"id": 10, "instance": "beta", "filename": "beta_24.zip",
                                          "created_at": "2026-11-24T04:00:00+01:00",
                                          "file_size": 4096}])")})
                .on("GET /api/backups/10/download/", {fake::file(4096)}));
  enum What { backup, row_folder, backup_folder };
  const struct {
    const char* name;
    void (*act)();
    What what;
  } ways[] = {
      {"the row's Download", [] { on_list_click(1, 1); }, backup},
      {"the tray's Download now", [] { on_tray_command(rv::tray_row_backup + 1); }, backup},
      {"the tray's Back up now", [] { on_tray_command(rv::tray_backup_now); }, backup},
      {"the row's folder", [] { on_list_click(2, 1); }, row_folder},
      {"the tray's Open its folder", [] { on_tray_command(rv::tray_row_folder + 1); }, row_folder},
      {"the tray's Open the backup folder", [] { on_tray_command(rv::tray_open_backups); },
       backup_folder},
  };
  size_t opens = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Only beta is marked: a backup of all marked rows is beta's alone.
    Form1& f = open("base\t" + panel.http() + "\nfolder\t" + backups() + "\n" +
                        inst_line(5, "acme", false) + inst_line(6, "beta", true),
                    true);
    f.token = fake::kToken;
    const std::string typed = home.file("typed/" + std::to_string(&way - ways));
    f.folder_entry->value((typed + "/").c_str());
    way.act();
    EXPECT_EQ(f.settings.folder, typed);
    const std::string key = f.rows[1].folder;
    ASSERT_FALSE(key.empty());
    if (way.what == backup) {
      EXPECT_TRUE(f.running);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (f.running && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
      ASSERT_FALSE(f.running);
      EXPECT_EQ(rv::file_size(rv::join_path(rv::join_path(typed, key), "beta_24.zip")), 4096);
      EXPECT_EQ(f.rows[1].state, rv::saved) << f.rows[1].message;
    } else {
      const std::string folder = way.what == row_folder ? rv::join_path(typed, key) : typed;
      const std::vector<std::string> got = opened(++opens);
      EXPECT_NE(std::find(got.begin(), got.end(), folder + "\n"), got.end());
    }
    EXPECT_FALSE(fs::exists(backups()));  // the folder of before, never made
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Commands, TheFolderChooserStartsInTheFolderAndSetsThePick) {
  Fl::option(Fl::OPTION_FNFC_USES_GTK, false);  // FLTK's own chooser, driven from here
  Form1& f = open("folder\t" + backups() + "\n", true);
  const std::string picked = home.file("elegida");
  fs::create_directories(picked);
  std::string started_in;
  ModalWatch pick([&](Fl_Window* chooser) {
    Fl_File_Input* name =
        find_widget<Fl_File_Input>(chooser, [](Fl_File_Input*) { return true; });
    ASSERT_NE(name, nullptr);
    started_in = name->value();
    name->value(picked.c_str());
    Fl_Return_Button* ok =
        find_widget<Fl_Return_Button>(chooser, [](Fl_Return_Button*) { return true; });
    ASSERT_NE(ok, nullptr);
    ok->do_callback();
  });
  f.choose_folder_button_click();
  ASSERT_TRUE(pick.seen());
  EXPECT_TRUE(fs::is_directory(backups()));  // created to start in
  EXPECT_NE(started_in.find(backups()), std::string::npos) << started_in;
  EXPECT_EQ(f.settings.folder, picked);
  EXPECT_NE(saved_settings().find("folder\t" + picked + "\n"), std::string::npos);

  // Cancelled: nothing changes.
  ModalWatch cancel([&](Fl_Window* chooser) {
    Fl_Button* button = find_widget<Fl_Button>(
        chooser, [](Fl_Button* b) { return b->label() && std::string(b->label()) == fl_cancel; });
    ASSERT_NE(button, nullptr);
    button->do_callback();
  });
  f.choose_folder_button_click();
  ASSERT_TRUE(cancel.seen());
  EXPECT_EQ(f.settings.folder, picked);
}

TEST_F(Form1Commands, TheNewBackupBoxRulesTheFilestoreBox) {
  Form1& f = open("fresh\t1\nfs\t1\n", true);
  EXPECT_TRUE(f.filestore_check->active());
  f.fresh_check->value(0);
  f.fresh_check_click();
  EXPECT_FALSE(f.settings.fresh);
  EXPECT_FALSE(f.filestore_check->active());
  EXPECT_TRUE(f.settings.fs);  // kept
  EXPECT_EQ(f.filestore_check->value(), 1);
  EXPECT_NE(saved_settings().find("\nfresh\t0\n"), std::string::npos) << saved_settings();
  f.fresh_check->value(1);
  f.fresh_check_click();
  EXPECT_TRUE(f.filestore_check->active());
  f.filestore_check->value(0);
  f.filestore_check_click();
  EXPECT_FALSE(f.settings.fs);
  EXPECT_NE(saved_settings().find("\nfs\t0\n"), std::string::npos) << saved_settings();
}

TEST_F(Form1Commands, TheRetentionChoicePrunesAtOnce) {
  const int64_t now = rv::now();
  struct Stored {
    const char* key;
    const char* name;
    int64_t age;
  };
  // a1 an hour inside three days: the clock ticks on between writing the list and the
  // prune, and on a busy machine that can carry a copy of exactly three days past the edge
  // (the edge itself is the list's own test).
  const Stored stored[] = {{"acme", "a1.zip", 3 * kDay - 3600}, {"acme", "a2.zip", 2 * kDay},
                           {"acme", "a3.zip", 60}, {"beta", "b1.zip", 5 * kDay}};
  struct Case {
    int position;  // in the retention list
    int days;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {6, 0, {"a1.zip", "a2.zip", "a3.zip", "b1.zip"}},  // never: nothing goes
      {3, 7, {"a1.zip", "a2.zip", "a3.zip", "b1.zip"}},
      {0, 1, {"a3.zip", "b1.zip"}},  // beta's only copy is its newest: it stays
      {-1, 3, {"a1.zip", "a2.zip", "a3.zip", "b1.zip"}},  // no selection: days stay (3)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    std::string list;
    for (const Stored& s : stored) {
      const std::string path = home.file(std::string(s.key) + "/" + s.name);
      fs::create_directories(home.file(s.key));
      write_text(path, "x");
      list += std::string(s.key) + "\t" + path + "\t" + std::to_string(now - s.age) + "\t1\n";
    }
    write_text(data.file("downloaded.tsv"), list);
    Form1& f = open("", true);
    f.last_prune = now;  // the first tick's pass is not this one
    f.days_combo->value(c.position);
    f.days_combo_change();
    EXPECT_EQ(f.settings.days, c.days);
    EXPECT_GE(f.last_prune, now);
    std::vector<std::string> kept;
    for (const Stored& s : stored)
      if (rv::file_exists(home.file(std::string(s.key) + "/" + s.name))) kept.push_back(s.name);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(f.downloaded.size(), c.kept.size());
    EXPECT_NE(saved_settings().find("\ndays\t" + std::to_string(c.days) + "\n"),
              std::string::npos);
    const std::string listed = read_text(data.file("downloaded.tsv"));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), static_cast<long>(c.kept.size()));
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Commands, StartAtLoginOnOffAndAFailurePutsTheBoxBack) {
  const std::string on_text = es_en("Se abrirá al iniciar sesión, ya en la barra",
                                    "It will open at login, straight into the bar");
  const std::string off_text =
      es_en("Ya no se abrirá al iniciar sesión", "It will no longer open at login");
  const std::string failed_text =
      es_en("No he podido cambiar el inicio de sesión", "I couldn't change the login item");
  const std::string plist = data.file("login-item.plist");
  {
    // Not live (demo, UI self-test): the setting alone, nothing outside the program.
    Form1& f = open();
    f.login_check->value(1);
    f.login_check_click();
    EXPECT_TRUE(f.settings.login);
    EXPECT_EQ(f.status_text(), on_text);
    EXPECT_FALSE(rv::file_exists(plist));
    TearDown();
    form = nullptr;
  }
  Form1& f = open("", true);  // sandboxed: the property list in the data folder
  for (int round = 0; round < 2; ++round) {
    f.login_check->value(1);
    f.login_check_click();
    EXPECT_TRUE(f.settings.login);
    EXPECT_EQ(f.status_text(), on_text);
    EXPECT_TRUE(rv::file_exists(plist));
    EXPECT_NE(saved_settings().find("\nlogin\t1\n"), std::string::npos);
    f.login_check->value(0);
    f.login_check_click();
    EXPECT_FALSE(f.settings.login);
    EXPECT_EQ(f.status_text(), off_text);
    EXPECT_FALSE(rv::file_exists(plist));
    EXPECT_NE(saved_settings().find("\nlogin\t0\n"), std::string::npos);
  }
  // A folder where the list would go: neither on nor off can be put in place.
  fs::create_directories(plist + "/x");
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    f.settings.login = !on;
    f.login_check->value(on);
    f.login_check_click();
    EXPECT_EQ(f.settings.login, !on);
    EXPECT_EQ(f.login_check->value() != 0, !on);
    EXPECT_EQ(f.status_text(), failed_text);
  }
}

TEST_F(Form1Commands, TrayCommandIds) {
  struct Case {
    int id;
    bool live;  // runs are started not live (no thread), openings live
    bool running;
    std::vector<int32_t> run_rows;
    int opened;  // the row whose folder is opened; -1: none, -2: the backups folder
  };
  const std::vector<Case> cases = {
      {1000, false, true, {5}, -1},
      {1001, false, true, {6}, -1},  // a row not ticked, alone
      {1003, false, false, {}, -1},  // past the rows
      {50000, false, true, {5, 7}, -1},
      {2002, true, false, {}, 2},  // the row's own folder, created
      {2003, true, false, {}, -1},
      {51000, true, false, {}, -2},
      {2000, false, false, {}, -1},  // not live: nothing opened
      {99999, true, false, {}, -1},
      {0, true, false, {}, -1},
  };
  size_t opens = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Form1& f = open_with_rows(c.live);
    on_tray_command(c.id);
    EXPECT_EQ(f.running, c.running);
    EXPECT_EQ(f.run_rows, c.run_rows);
    if (c.opened != -1) {
      const std::string folder =
          c.opened == -2 ? backups() : rv::join_path(backups(), f.rows[size_t(c.opened)].folder);
      if (c.opened >= 0) {
        EXPECT_EQ(f.rows[size_t(c.opened)].folder, rv::safe_name("R&D/x"));
      }
      const std::vector<std::string> got = opened(++opens);
      EXPECT_NE(std::find(got.begin(), got.end(), folder + "\n"), got.end()) << folder;
      EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_EQ(opened(opens).size(), opens);
    EXPECT_FALSE(f.quitting);
    TearDown();
    form = nullptr;
  }
}

TEST_F(Form1Commands, ShowAndQuitCommandsWhileHidden) {
  Form1& f = open();
  f.hidden = true;
  on_tray_command(rv::tray_quit);
  EXPECT_TRUE(f.quitting);  // the hidden loop ends the process
  f.quitting = false;
  on_tray_command(rv::tray_open_window);
  EXPECT_FALSE(f.hidden);
  EXPECT_TRUE(f.shown());
  f.hide();
}

TEST_F(Form1Commands, EscapeDoesNothingAndTheLanguageSwitchSavesAndHides) {
  Form1& f = open("", true);
  f.show();
  Fl::e_number = FL_SHORTCUT;
  Fl::e_keysym = FL_Escape;
  f.do_callback();
  EXPECT_TRUE(f.shown());
  EXPECT_FALSE(f.quitting);
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));

  // The language switch calls the window's callback outside any close event.
  ASSERT_NE(rv::tray().window, nullptr);
  f.settings.hour = 7;
  Fl::e_number = FL_RELEASE;
  Fl::e_keysym = 0;
  f.do_callback();
  EXPECT_FALSE(f.shown());
  EXPECT_FALSE(f.hidden);
  EXPECT_FALSE(f.quitting);
  EXPECT_TRUE(f.cancel->load());  // the run ends with this build
  EXPECT_EQ(rv::tray().window, nullptr);  // the icon removed
  EXPECT_NE(saved_settings().find("\nhour\t7\n"), std::string::npos) << saved_settings();
}

// The switch as a person makes it: the other language picked in the menu and confirmed.
TEST_F(Form1Commands, ALanguageSwitchSavesRemovesTheIconAndLetsTheLoopEnd) {
  ScopedEnv appdata("APPDATA", home.path());
  Form1& f = open("", true);
  f.show();
  rv::add_language_menu(nullptr);
  ASSERT_NE(rv::tray().window, nullptr);
  f.settings.wday = 4;  // not saved yet
  const std::string other = rv::language_texts().menu + es_en("/English", "/Español");
  const Fl_Menu_Item* item = f.main_menu->find_item(other.c_str());
  ASSERT_NE(item, nullptr);
  ModalWatch confirm([](Fl_Window* box) {
    Fl_Button* ok = find_widget<Fl_Button>(box, [](Fl_Button* b) {
      return b->label() && rv::language_texts().ok == b->label();
    });
    ASSERT_NE(ok, nullptr);
    ok->do_callback();
  });
  f.main_menu->picked(item);
  ASSERT_TRUE(confirm.seen());
  EXPECT_EQ(relaunch_path, rv::other_language_exe());
  relaunch_path.clear();
  EXPECT_EQ(Fl::first_window(), nullptr);  // so the event loop ends
  EXPECT_FALSE(f.hidden);
  EXPECT_FALSE(f.quitting);
  EXPECT_TRUE(f.cancel->load());  // the run ends with this build
  EXPECT_EQ(rv::tray().window, nullptr);
  EXPECT_NE(saved_settings().find("\nwday\t4\n"), std::string::npos) << saved_settings();
}

TEST_F(Form1Commands, TheTrayGetsTheModelOnlyWhenItChanged) {
  Form1& f = open_with_rows(false);
  if (!rv::tray().window) rv::tray_create();
  ASSERT_NE(rv::tray().window, nullptr);
  // As when a tray host has the icon.
  rv::tray().shown = true;
  f.menu_signature.clear();
  f.refresh();
  const int64_t now = rv::now();
  const std::vector<rv::TrayItem> expected =
      rv::tray_menu(f.rows, false, 0, 0, f.settings.next, f.settings.last, now);
  EXPECT_EQ(rv::tray_signature(rv::tray().menu), rv::tray_signature(expected));
  EXPECT_EQ(f.menu_signature, rv::tray_signature(expected));
  EXPECT_EQ(rv::tray().tip, rv::texts().design_title + "\n" + f.status_text());

  rv::tray().menu = {rv::TrayItem::info("marca")};
  f.refresh();  // nothing changed: not handed over again
  ASSERT_EQ(rv::tray().menu.size(), 1u);

  f.rows[0].state = rv::failed;
  f.rows[0].message = "sin red";
  f.refresh();
  EXPECT_GT(rv::tray().menu.size(), 1u);
  EXPECT_NE(rv::tray_signature(rv::tray().menu).find("sin red"), std::string::npos);

  // The run's progress line.
  f.running = true;
  f.run_total = 2;
  f.run_done = 1;
  f.refresh();
  EXPECT_NE(rv::tray_signature(rv::tray().menu)
                .find(rv::format(es_en("Respaldando… {0} de {1}", "Backing up… {0} of {1}"),
                                 {"2", "2"})),
            std::string::npos);
  rv::tray().shown = false;
}

}  // namespace

namespace {

// The tray icon coming and going: the minimize button says what it will do, and a
// window hidden in the tray comes back when the icon is lost.
TEST_F(Form1Commands, TheMinimizeButtonAndAHiddenWindowFollowTheIcon) {
  Form1& f = open();
  const std::string with_icon = es_en("Minimizar a la barra", "Minimize to the bar");
  const std::string without = es_en("Minimizar", "Minimize");
  ASSERT_TRUE(rv::tray_presence);
  rv::tray_presence(true);
  EXPECT_EQ(std::string(f.minimize_button->label()), with_icon);
  f.hidden = true;  // as inside the hidden loop
  rv::tray_presence(false);
  EXPECT_EQ(std::string(f.minimize_button->label()), without);
  EXPECT_FALSE(f.hidden);
  EXPECT_TRUE(f.shown());
  f.hide();
}

}  // namespace

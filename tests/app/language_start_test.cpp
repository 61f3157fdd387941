// Real starts of the built executables on a private display: a start in the other
// build's language ends at once with status 0, having shown nothing, and the sibling's
// window comes up instead; a start in its own language keeps its window.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/read_only_folder.h"
#include "support/run_child.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

namespace fs = std::filesystem;

const std::string own = rv::texts().lang;
const std::string sibling = own == "es" ? "en" : "es";

std::string title_of(const std::string& lang) {
  return lang == "es" ? "Respaldos de Vantory" : "Vantory Backups";
}

bool has_window(uitest::Display* display, const std::string& title) {
  for (const uitest::TopWindow& w : uitest::top_windows(display))
    if (w.title == title) return true;
  return false;
}

// The sibling is started detached: its parent ends at once. As a subreaper this
// process adopts it, so a test can find it, see it end, and nothing outlives the test.
void adopt_orphans() {
  static const bool once = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  ASSERT_TRUE(once);
}

// This process's children now (the private Xvfb among them), from /proc.
std::set<long> children() {
  std::set<long> pids;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    long pid = 0;
    while (list >> pid) pids.insert(pid);
  }
  return pids;
}

// Waits for the child to end; its exit status, or -2 when it did not end in time.
int wait_for(long pid, double seconds) {
  for (int i = 0; i < int(seconds * 100); ++i) {
    int raw = 0;
    const pid_t done = waitpid(pid_t(pid), &raw, WNOHANG);
    if (done == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -2;
}

// The sibling's window is up, alone, and stays; its process is the one process more than
// `before` (adopted), and it ends with 0 when its window is closed.
void expect_sibling_took_over(const uitest::PrivateX& x, const std::set<long>& before) {
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 20), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(uitest::top_windows(x.display()).size(), 1u);
  EXPECT_FALSE(has_window(x.display(), title_of(own)));
  std::set<long> adopted = children();
  for (long pid : before) adopted.erase(pid);
  ASSERT_EQ(adopted.size(), 1u);
  for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
    if (w.title == title_of(sibling)) uitest::close_window(x.display(), w.id);
  EXPECT_EQ(wait_for(*adopted.begin(), 10), 0);
}

struct Start {
  const char* name;
  std::optional<std::string> file;  // the language file's text; none: no file
  std::string lang;                 // LANG alone names the system language; "": the build's own
  bool handed;                      // the start goes to the sibling
  bool sibling_beside = true;
};

TEST(LanguageStart, TheWantedLanguagesBuildShowsItsWindowAndOnlyThatOne) {
  adopt_orphans();
  const Start starts[] = {
      {"the language file names the sibling's language", sibling, "", true},
      {"no file, the system language Spanish of Mexico", std::nullopt, "es_MX.UTF-8",
       own == "en"},
      {"no file, the system language German", std::nullopt, "de_DE.UTF-8", own == "es"},
      {"the sibling's language but no sibling beside it", sibling, "", false, false},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    uitest::PrivateX x;
    ASSERT_TRUE(x.ok());
    TempFolder home("lang");
    std::vector<std::string> env = uitest::child_env(home.path(), x.name());
    if (!s.lang.empty()) uitest::set_system_language(env, s.lang);
    if (s.file) {
      fs::create_directories(home.path() + "/Velmora Studio Demos");
      write_text(home.path() + "/Velmora Studio Demos/lang", *s.file);
    }
    std::string exe = uitest::executable(own);
    if (!s.sibling_beside) {
      exe = home.path() + "/" + fs::path(exe).filename().string();
      fs::copy_file(uitest::executable(own), exe);
    }

    const std::set<long> before = children();
    uitest::Running first(exe, env);
    if (s.handed) {
      // The sibling takes this very process: its window alone shows, nothing else is
      // started, and closing it ends the process the caller started with 0.
      EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 20), 1u);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(uitest::top_windows(x.display()).size(), 1u);
      std::set<long> started = children();
      for (long pid : before) started.erase(pid);
      EXPECT_EQ(started, std::set<long>{first.pid()});
      for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
        if (w.title == title_of(sibling)) uitest::close_window(x.display(), w.id);
      EXPECT_EQ(first.wait(10), 0) << first.err();
    } else {
      EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(first.alive()) << first.err();
      EXPECT_FALSE(has_window(x.display(), title_of(sibling)));
      first.terminate();
      EXPECT_NE(first.wait(10), -2);
      EXPECT_EQ(children(), before);  // nothing else was started
    }
    // Nothing was written at start-up: the file is as it was, or still missing.
    if (s.file) {
      EXPECT_EQ(read_text(home.path() + "/Velmora Studio Demos/lang"), *s.file);
    } else {
      EXPECT_FALSE(fs::exists(home.path() + "/Velmora Studio Demos/lang"));
    }
  }
}

bool wait_for_top_windows(uitest::Display* display, size_t count, double seconds = 10) {
  for (int i = 0; i < int(seconds * 50) && uitest::top_windows(display).size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return uitest::top_windows(display).size() >= count;
}

bool wait_for_dialog(uitest::Display* display, uitest::Window main_window) {
  for (int i = 0; i < 500; ++i) {
    for (const uitest::TopWindow& w : uitest::top_windows(display)) {
      XWindowAttributes a;
      if (w.id != main_window && XGetWindowAttributes(display, w.id, &a) && a.width > 300)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Real input through the X server (XTEST), as a person's mouse and keys give it.
int xdotool(const std::vector<std::string>& env, std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::string out;
  return run_child(args, &out, env);
}

// The listing failure's history line in a build's language, up to the server's name.
std::string listing_failed(const std::string& lang, const std::string& server) {
  return (lang == "es" ? "No se pudo conectar: " : "Could not connect: ") + server + ": ";
}

bool wait_for_text(const std::string& path, const std::string& part, double seconds) {
  for (int i = 0; i < int(seconds * 20); ++i) {
    if (read_text(path).find(part) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The width of the titled top-level window; 0 when there is none.
int window_width(uitest::Display* display, const std::string& title) {
  for (const uitest::TopWindow& w : uitest::top_windows(display)) {
    XWindowAttributes a;
    if (w.title == title && XGetWindowAttributes(display, w.id, &a)) return a.width;
  }
  return 0;
}

// A build switched from its menu on a private display. The data folder is not
// redirected, so the lock is in force; the sibling started is adopted.
class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    adopt_orphans();
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(xdotool(env, {"version"}), 0) << "xdotool is missing: scripts/deps.sh installs it";
    fs::create_directories(data);
  }

  // Picks the sibling's language in the menu of the running build's window and confirms
  // the switch with real input. The language file is not written before the confirmation.
  void switch_by_menu(uitest::Running& first) {
    ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
    uitest::Window main_window = 0;
    for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
      if (w.title == title_of(own)) main_window = w.id;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the menu's first turn

    // A click opens the first menu of the bar; the keys walk to the third, the language
    // menu, and down to the sibling's item ("Español" first, "English" second).
    ASSERT_EQ(xdotool(env, {"mousemove", "--window", std::to_string(main_window), "10", "10",
                            "click", "1"}),
              0);
    ASSERT_TRUE(wait_for_top_windows(x.display(), 2));  // the menu is open
    ASSERT_EQ(xdotool(env, {"key", "Right", "Right"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With TIDEWELL_SHOTS set, the open language menu as a PNG in that folder.
    if (const char* shots = std::getenv("TIDEWELL_SHOTS"); shots && *shots) {
      EXPECT_TRUE(
          uitest::grab_png(x.display(), std::string(shots) + "/" + own + "-language-menu.png"));
    }
    std::vector<std::string> keys = {"key", "Down"};
    if (sibling == "en") keys.push_back("Down");
    keys.push_back("Return");
    ASSERT_EQ(xdotool(env, keys), 0);
    // The menu closes and the confirmation comes up, a window of its own wider than any
    // menu here; Return is its accepting button.
    ASSERT_TRUE(wait_for_dialog(x.display(), main_window));
    ASSERT_EQ(uitest::top_windows(x.display()).size(), 2u);
    EXPECT_TRUE(first.alive());
    EXPECT_FALSE(fs::exists(home.path() + "/Velmora Studio Demos/lang"));
    ASSERT_EQ(xdotool(env, {"key", "Return"}), 0);
  }

  uitest::PrivateX x;
  TempFolder home{"lang"};
  const std::vector<std::string> env = uitest::child_env(home.path(), x.name());
  const std::set<long> before = children();
  const std::string data = home.path() + "/Velmora Studio Demos/vxqbackup";
};

TEST_F(LanguageSwitch, PickedInTheMenuAndConfirmedTheSiblingTakesOverWithTheLock) {
  // The data folder holds one server where nobody answers, so each build that loads
  // these settings writes its failed listing to the history, in its own language.
  const std::string server = "server\t1\tnadie\t127.0.0.1\t" + std::to_string(free_port()) +
                             "\troot\t0\t\n";
  write_text(data + "/settings.tsv", server);

  uitest::Running first(uitest::executable(own), env);
  ASSERT_NO_FATAL_FAILURE(switch_by_menu(first));

  EXPECT_EQ(first.wait(10), 0) << first.err();
  EXPECT_EQ(read_text(home.path() + "/Velmora Studio Demos/lang"), sibling);
  // The switch saved the settings whole (loading alone writes nothing).
  const std::string saved = read_text(data + "/settings.tsv");
  EXPECT_NE(saved.find("\nevery\t24\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(server), std::string::npos) << saved;
  EXPECT_NE(read_text(data + "/history.log").find(listing_failed(own, "nadie")),
            std::string::npos);
  // The sibling got past the lock and loaded those settings from the same data folder:
  // an already-open sibling ends before it loads anything.
  EXPECT_TRUE(wait_for_text(data + "/history.log", listing_failed(sibling, "nadie"), 20))
      << read_text(data + "/history.log");
  // Its one window is the main window, not the already-open box of the same title.
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 20), 1u);
  EXPECT_EQ(window_width(x.display(), title_of(sibling)), 1100);
  // The sibling shows its window and no other (it got the lock: a held lock would have
  // given it the already-open box instead).
  expect_sibling_took_over(x, before);
}

// A switch whose last save fails ends as a quit does: with status 1 and the line naming
// the files not written. The sibling still takes over: the choice of language is kept,
// and the settings on disk are as the last save that went through left them.
TEST_F(LanguageSwitch, ALastSaveThatFailedEndsWithStatusOneAndTheSiblingStillTakesOver) {
  const std::string settings = "folder\t" + home.path() + "/backups\n";
  write_text(data + "/settings.tsv", settings);

  uitest::Running first(uitest::executable(own), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
  auto closed = std::make_unique<ReadOnlyFolder>(data);
  ASSERT_TRUE(closed->ok());
  ASSERT_NO_FATAL_FAILURE(switch_by_menu(first));

  EXPECT_EQ(first.wait(10), 1) << first.err();
  const std::string unsaved =
      rv::format(rv::texts().save_failed, {data + "/settings.tsv, " + data + "/downloaded.tsv"});
  EXPECT_NE(first.err().find(unsaved + "\n"), std::string::npos) << first.err();
  EXPECT_EQ(read_text(home.path() + "/Velmora Studio Demos/lang"), sibling);
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 20), 1u);
  EXPECT_EQ(window_width(x.display(), title_of(sibling)), 1100);
  EXPECT_EQ(read_text(data + "/settings.tsv"), settings);
  closed.reset();  // the sibling's own end saves
  expect_sibling_took_over(x, before);
}

}  // namespace

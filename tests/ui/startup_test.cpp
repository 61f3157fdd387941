// Start-up as the real executables do it: the modes in their order, the
// single-instance lock with its already-open message, and sandboxed instances side by
// side. Each test gives its children their own home and data folder (and so their own
// lock file) and, where windows matter, a display of their own.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/process.h"
#include "support/file_text.h"
#include "support/folder_state.h"
#include "support/read_only_folder.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

using uitest::child_env;
using uitest::executable;
using uitest::no_display_line;
using uitest::set_var;

const std::string own = rv::texts().lang;
const std::string sibling = own == "es" ? "en" : "es";

std::string title_of(const std::string& lang) {
  return lang == "es" ? "Respaldos de Vantory" : "Vantory Backups";
}

std::string already_open_of(const std::string& lang) {
  return lang == "es"
             ? "Respaldos de Vantory ya está abierta: búsquela en la barra de menús (en "
               "Windows, junto al reloj)."
             : "Vantory Backups is already open: look for it in the menu bar (on Windows, "
               "next to the clock).";
}

// The data folder under an APPDATA stand-in: child_env's home (APPDATA), or the
// XDG_CONFIG_HOME that a test names instead.
std::string data_of(const std::string& home) { return home + "/Velmora Studio Demos/vxqbackup"; }
std::string lock_of(const std::string& home) {
  return data_of(home) + "/VelmoraStudio.VantoryBackups";
}

// Holds the lock file of a home's data folder, as a running instance would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& home) {
    std::filesystem::create_directories(data_of(home));
    fd_ = open(lock_of(home).c_str(), O_RDWR | O_CREAT, 0600);
    locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

TEST(StartupModes, TheFirstVariableSetSelectsItsModeBeforeAnyWindowOrLock) {
  TempFolder home("ui");
  // Modes come before the lock: they run although "another instance" holds it, and
  // without a display, since nothing is shown.
  HeldLock lock(home.path());
  ASSERT_TRUE(lock.locked());
  const std::string password_file = home.path() + "/pw";
  std::ofstream(password_file) << "s3cret\n";
  const std::string shots = home.path() + "/shots";
  std::filesystem::create_directory(shots);

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> vars;
    int status;
    std::string out;       // the whole standard output, when `exact`
    bool exact;
    std::string absent;    // a text that must not appear
  } cases[] = {
      {"askpass before every other mode",
       {{"QEL_VXQBK_SELFTEST", ""}, {"QEL_VXQBK_SSH", "u@h"}, {"QEL_VXQBK_ASKPASS", password_file}},
       0, "s3cret\n", true, ""},
      {"empty askpass path replies with a lone line feed", {{"QEL_VXQBK_ASKPASS", ""}}, 0, "\n",
       true, ""},
      {"ssh live test before the panel live test",
       {{"QEL_VXQBK_LIVE", ""}, {"QEL_VXQBK_SSH", ""}}, 1, "QEL_VXQBK_SSH", false,
       "QEL_VXQBK_TOKEN"},
      {"empty self-test value selects the self-test",
       {{"QEL_VXQBK_UITEST", ""}, {"QEL_VXQBK_LIVE", ""}, {"QEL_VXQBK_SELFTEST", ""}}, 0,
       "selftest ok\n", true, ""},
      {"panel live test before the UI self-test",
       {{"QEL_VXQBK_SHOT", shots}, {"QEL_VXQBK_UITEST", ""}, {"QEL_VXQBK_LIVE", ""}}, 1,
       "QEL_VXQBK_TOKEN", false, "QEL_VXQBK_UITEST"},
      {"UI self-test before the screenshots",
       {{"QEL_VXQBK_SHOT", shots}, {"QEL_VXQBK_UITEST", ""}}, 1,
       no_display_line(own, "QEL_VXQBK_UITEST"), true, ""},
      {"screenshot mode", {{"QEL_VXQBK_SHOT", shots}}, 1, no_display_line(own, "QEL_VXQBK_SHOT"),
       true, "shots ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = child_env(home.path(), "");
    for (const auto& [name, value] : c.vars) set_var(env, name, value);
    const uitest::Outcome o = uitest::run(executable(own), env);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    if (c.exact) {
      EXPECT_EQ(o.out, c.out);
    } else {
      EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(o.out.find(c.absent), std::string::npos) << o.out;
    }
    EXPECT_EQ(o.err.find(already_open_of(own)), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(shots));
}

std::set<uitest::Window> window_ids(uitest::Display* display) {
  std::set<uitest::Window> ids;
  for (const uitest::TopWindow& w : uitest::top_windows(display)) ids.insert(w.id);
  return ids;
}

// The windows mapped since `before` (a message box coming up), waited for up to 10 s.
std::vector<uitest::Window> new_windows(uitest::Display* display,
                                        const std::set<uitest::Window>& before) {
  std::vector<uitest::Window> found;
  for (int i = 0; i < 200 && found.empty(); ++i) {
    for (uitest::Window id : window_ids(display))
      if (!before.count(id)) found.push_back(id);
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return found;
}

TEST(StartupLock, ASecondInstanceShowsTheAlreadyOpenTextAndExitsWhileTheFirstGoesOn) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("ui");
  const std::vector<std::string> env = child_env(home.path(), x.name());

  // The other build runs first: both builds take the same lock.
  uitest::Running first(executable(sibling), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 20), 1u);
  // The lock file in the data folder, which was made for it: both the user's alone.
  struct stat info;
  ASSERT_EQ(stat(lock_of(home.path()).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(data_of(home.path()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::set<uitest::Window> before = window_ids(x.display());

  uitest::Running second(executable(own), env);
  ASSERT_TRUE(second.wait_err(already_open_of(own) + "\n", 20)) << second.err();
  // The message box is on screen; close it the way a window manager would.
  const std::vector<uitest::Window> boxes = new_windows(x.display(), before);
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(second.alive());  // it waits for the box to be closed
  for (uitest::Window id : boxes) uitest::close_window(x.display(), id);
  EXPECT_EQ(second.wait(10), 0);
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 0.5), 0u);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(first.alive());
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 1), 1u);

  // The lock dies with the process that held it: the next start gets the window.
  first.terminate();
  EXPECT_NE(first.wait(10), -2);
  uitest::Running third(executable(own), env);
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
  EXPECT_TRUE(third.alive());
  EXPECT_EQ(third.err().find(already_open_of(own)), std::string::npos);
}

TEST(StartupLock, SandboxedInstancesRunBesideEachOtherAndBesideANormalOne) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("ui");
  const std::vector<std::string> env = child_env(home.path(), x.name());
  std::vector<std::string> sandboxed = env;
  set_var(sandboxed, "QEL_VXQBK_CONFIG", home.path() + "/data");

  uitest::Running normal(executable(own), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
  uitest::Running a(executable(own), sandboxed);
  uitest::Running b(executable(own), sandboxed);
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 3, 20), 3u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(normal.alive());
  EXPECT_TRUE(a.alive());
  EXPECT_TRUE(b.alive());
  EXPECT_EQ(a.err().find(already_open_of(own)), std::string::npos);
}

// One data folder, one instance, whatever the environment says about runtime folders:
// a start from a desktop session, then one from a terminal or script without
// XDG_RUNTIME_DIR, then one whose runtime folder takes no file (procfs: not even root
// creates one there). Each later start shows the already-open box, ends 0 once it is
// closed, and leaves every byte under the configuration folder as it was.
TEST(StartupLock, StartsSharingADataFolderExcludeEachOtherWhateverTheirRuntimeFolder) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("ui");
  const std::string config = home.path() + "/conf";
  // The data folder under XDG_CONFIG_HOME, as on a desktop; the first start's runtime
  // folder is the home, as child_env gives it.
  std::vector<std::string> env = child_env(home.path(), x.name());
  rv::platform::remove_env_entry(env, "APPDATA");
  set_var(env, "XDG_CONFIG_HOME", config);
  // The user's settings, which a second copy saving its own would replace.
  const std::string data = data_of(config);
  std::filesystem::create_directories(data);
  ASSERT_TRUE(write_text(data + "/settings.tsv", "folder\t" + home.path() + "/backups\n", 0600));

  uitest::Running first(executable(own), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u) << first.err();
  // Stopped, the first still holds the lock and writes nothing: what changes from now on
  // is a later start's doing.
  ASSERT_EQ(kill(pid_t(first.pid()), SIGSTOP), 0);
  const std::map<std::string, std::string> before = folder_state(config);
  const std::set<uitest::Window> windows = window_ids(x.display());

  const struct {
    const char* name;
    std::optional<std::string> runtime;
  } cases[] = {{"no runtime folder", std::nullopt}, {"a read-only runtime folder", "/proc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> later = env;
    if (c.runtime) {
      set_var(later, "XDG_RUNTIME_DIR", *c.runtime);
    } else {
      rv::platform::remove_env_entry(later, "XDG_RUNTIME_DIR");
    }
    uitest::Running second(executable(own), later);
    ASSERT_TRUE(second.wait_err(already_open_of(own) + "\n", 20)) << second.err();
    const std::vector<uitest::Window> boxes = new_windows(x.display(), windows);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(second.alive());  // it waits for the box to be closed
    uitest::close_window(x.display(), boxes[0]);
    EXPECT_EQ(second.wait(10), 0) << second.err();
    EXPECT_EQ(folder_state(config), before);
  }
  ASSERT_EQ(kill(pid_t(first.pid()), SIGCONT), 0);
  EXPECT_TRUE(first.alive());
  first.terminate();
  EXPECT_NE(first.wait(10), -2);
}

// The lock needs no write access: on a data folder that cannot be written (a read-only
// mount for root; for an ordinary user a folder of 0500 and a lock file of 0400), the
// lock file that is there still keeps a second copy out, also when the first took it
// while the folder could still be written.
TEST(StartupLock, AReadOnlyDataFolderStillKeepsASecondCopyOut) {
  for (const bool before_first : {true, false}) {
    SCOPED_TRACE(before_first ? "read-only from the first start on"
                              : "made read-only while the first runs");
    uitest::PrivateX x;
    ASSERT_TRUE(x.ok());
    TempFolder home("ui");
    const std::vector<std::string> env = child_env(home.path(), x.name());
    const std::string lock_file = lock_of(home.path());
    std::filesystem::create_directories(data_of(home.path()));
    ASSERT_TRUE(write_text(lock_file, "", 0600));
    std::unique_ptr<ReadOnlyFolder> closed;
    const auto close_folder = [&] {
      if (::geteuid() != 0) ::chmod(lock_file.c_str(), 0400);
      closed = std::make_unique<ReadOnlyFolder>(data_of(home.path()));
      return closed->ok();
    };
    if (before_first) {
      ASSERT_TRUE(close_folder());
    }

    uitest::Running first(executable(own), env);
    ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u) << first.err();
    if (!before_first) {
      ASSERT_TRUE(close_folder());
    }
    const std::set<uitest::Window> before = window_ids(x.display());

    uitest::Running second(executable(own), env);
    ASSERT_TRUE(second.wait_err(already_open_of(own) + "\n", 20)) << second.err();
    const std::vector<uitest::Window> boxes = new_windows(x.display(), before);
    ASSERT_EQ(boxes.size(), 1u);
    uitest::close_window(x.display(), boxes[0]);
    EXPECT_EQ(second.wait(10), 0) << second.err();
    EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 2, 0.5), 1u);
    EXPECT_TRUE(first.alive());
    first.terminate();
    EXPECT_NE(first.wait(10), -2);
    // The first took the lock: it said nothing about one not taken.
    const std::string not_taken = rv::format(rv::texts().lock_not_taken, {lock_file, ""});
    EXPECT_EQ(first.err().find(not_taken.substr(0, not_taken.find(lock_file) + lock_file.size())),
              std::string::npos)
        << first.err();
  }
}

// A read-only data folder without the lock file has no lock to give: the start says
// why, in the system's words for the open that would have made the file, and goes on.
TEST(StartupLock, AReadOnlyDataFolderWithoutTheLockFileIsSaidAndTheProgramGoesOn) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("ui");
  const std::string lock_file = lock_of(home.path());
  std::filesystem::create_directories(data_of(home.path()));
  ReadOnlyFolder closed(data_of(home.path()));
  ASSERT_TRUE(closed.ok());

  uitest::Running alone(executable(own), child_env(home.path(), x.name()));
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u) << alone.err();
  const std::string said = rv::format(
      rv::texts().lock_not_taken, {lock_file, std::strerror(::geteuid() == 0 ? EROFS : EACCES)});
  EXPECT_TRUE(alone.wait_err(said + "\n", 5)) << alone.err();
  EXPECT_TRUE(alone.alive());
  EXPECT_FALSE(std::filesystem::exists(lock_file));
  alone.terminate();
  EXPECT_NE(alone.wait(10), -2);
}

// A lock path that is not this user's own file (another user's, which they hold; a
// link; a folder) is left alone: standard error says why, and the program starts as the
// only copy.
TEST(StartupLock, ALockFileThatIsNotThisUsersOwnIsSaidAndTheProgramGoesOn) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  const rv::Texts& t = rv::texts();
  enum Prepared { others_held_file, link, folder };
  const struct {
    const char* name;
    Prepared prepared;
    const std::string& why;
  } cases[] = {
      {"another user's file, locked by them", others_held_file, t.lock_other_owner},
      {"a link to another file", link, t.lock_not_file},
      {"a folder", folder, t.lock_not_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home("ui");
    const std::vector<std::string> env = child_env(home.path(), x.name());
    const std::string lock_file = lock_of(home.path());
    const std::string target = home.path() + "/target";
    std::filesystem::create_directories(data_of(home.path()));
    std::unique_ptr<HeldLock> theirs;
    if (c.prepared == others_held_file) {
      std::ofstream(lock_file).flush();
      ASSERT_EQ(chown(lock_file.c_str(), 65534, 65534), 0);  // nobody's
      theirs = std::make_unique<HeldLock>(home.path());
      ASSERT_TRUE(theirs->locked());
    } else if (c.prepared == link) {
      std::ofstream(target) << "keep";
      std::filesystem::create_symlink(target, lock_file);
    } else {
      std::filesystem::create_directory(lock_file);
    }

    uitest::Running first(executable(own), env);
    EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u) << first.err();
    const std::string said = rv::format(t.lock_not_taken, {lock_file, c.why});
    EXPECT_TRUE(first.wait_err(said + "\n", 5)) << first.err();
    EXPECT_EQ(first.err().find(already_open_of(own)), std::string::npos) << first.err();
    EXPECT_TRUE(first.alive());
    if (c.prepared == link) {
      EXPECT_EQ(read_text(target), "keep");
      EXPECT_TRUE(std::filesystem::is_symlink(lock_file));
    }
    first.terminate();
    first.wait(10);
  }
}

TEST(StartupLoop, ClosingTheWindowEndsTheLoopWithStatusZeroAndStartsNothing) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("ui");
  const std::vector<std::string> env = child_env(home.path(), x.name());
  uitest::Running app(executable(own), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title_of(own), 1, 20), 1u);
  for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
    if (w.title == title_of(own)) uitest::close_window(x.display(), w.id);
  EXPECT_EQ(app.wait(10), 0) << app.err();
  // No language switch left a path behind: no other build comes up, and the lock is free.
  EXPECT_EQ(uitest::wait_for_windows(x.display(), title_of(sibling), 1, 1), 0u);
  EXPECT_EQ(uitest::top_windows(x.display()).size(), 0u);
  HeldLock lock(home.path());
  EXPECT_TRUE(lock.locked());
}

TEST(PrivateX, AWindowGoneWhileLookedAtDoesNotEndTheTestProcess) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  uitest::close_window(x.display(), 0x7fffff);  // no such window: BadWindow comes back
  EXPECT_TRUE(uitest::top_windows(x.display()).empty());
}

}  // namespace

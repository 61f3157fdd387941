// Quitting the real executable while it works: its children as /proc shows them, and
// "Salir" picked in its menu bar with the pointer and the keyboard (XTest). Include the
// test framework first: Xlib's macros clash with its names.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_driver.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "support/file_text.h"
#include "support/processes.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace quit {

// The running children of `parent`, zombies left out.
inline std::vector<ChildProcess> running_children(long parent) {
  std::vector<ChildProcess> out;
  for (const ChildProcess& p : children_of(parent))
    if (p.state != "Z") out.push_back(p);
  return out;
}

// The running child of `parent` named `name`; 0 when there is none.
inline long child_named(long parent, const std::string& name) {
  for (const ChildProcess& p : running_children(parent))
    if (p.name == name) return p.pid;
  return 0;
}

// Still there and not a zombie.
inline bool running(long pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 2, 1, "Z") != 0;
}

// Any process whose command line holds every one of `parts`.
inline bool any_command_with(const std::vector<std::string>& parts) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string cmd = read_text(entry.path().string() + "/cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    bool all = !cmd.empty();
    for (const std::string& p : parts) all = all && cmd.find(p) != std::string::npos;
    if (all) return true;
  }
  return false;
}

// The program's main window on a display without a window manager; 0 when it is not
// shown within 20 s.
inline Window main_window(Display* d, const std::string& title) {
  if (uitest::wait_for_windows(d, title, 1, 20) < 1) return 0;
  for (const uitest::TopWindow& w : uitest::top_windows(d))
    if (w.title == title) return w.id;
  return 0;
}

// A click in the middle of "Respaldar ahora" (898, 117, 186 x 30).
inline void click_backup_now(Display* d, Window window) {
  const desk::Place w = desk::place(d, window);
  desk::pointer_to(d, w.x + 991, w.y + 132);
  desk::click(d, 1);
}

// The real executable of this build on a private display of its own, with a sandboxed
// data folder holding the given settings.tsv.
struct Sandbox {
  uitest::PrivateX x;
  TempFolder home{"home"}, data{"data"}, backups{"backups"};
  std::unique_ptr<uitest::Running> program;
  Window window = 0;

  // Starts the program; false when its window did not show.
  bool start(const std::string& settings) {
    write_text(data.file("settings.tsv"), settings);
    return start_again();
  }
  // Starts it again on the data folder as it is.
  bool start_again() {
    std::vector<std::string> env = uitest::child_env(home.path(), x.name());
    uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
    program = std::make_unique<uitest::Running>(uitest::executable(rv::texts().lang), env);
    window = main_window(x.display(), rv::texts().design_title);
    return window != 0;
  }
  bool settings_hold(const std::string& text) const {
    return read_text(data.file("settings.tsv")).find(text) != std::string::npos;
  }
};

// What a quit during a job leaves: status 0, the child gone and no other, no partial
// file and nothing else in the job's folder, settings.tsv written since `before`.
inline void expect_clean_end(Sandbox& s, long child, const std::string& part,
                             const std::string& folder,
                             std::filesystem::file_time_type before) {
  EXPECT_EQ(s.program->wait(20), 0) << s.program->err();
  EXPECT_FALSE(running(child));
  EXPECT_TRUE(running_children(s.program->pid()).empty());
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_GE(std::filesystem::last_write_time(s.data.file("settings.tsv")) + std::chrono::seconds(1),
            before);
}

// What killing the program (`how`: SIGKILL, as the system does, or SIGTERM) during a
// job leaves. Killed: its child `child` gone within 3 s, and the partial file gone once
// the program starts again. Asked to end: as a quit (expect_clean_end).
inline void expect_end_by_signal(Sandbox& s, int how, long child, const std::string& part,
                                 const std::string& folder) {
  const auto before = std::filesystem::file_time_type::clock::now();
  ::kill(static_cast<pid_t>(s.program->pid()), how);
  if (how != SIGKILL) return expect_clean_end(s, child, part, folder, before);
  EXPECT_EQ(s.program->wait(20), 128 + SIGKILL);
  EXPECT_TRUE(desk::wait_for([&] { return !running(child); }, 3));
  ASSERT_TRUE(s.start_again());
  EXPECT_TRUE(desk::wait_for([&] { return !std::filesystem::exists(part); }, 20));
}

// "Archivo" (File) opened with a click at the left of the window's menu bar, then a
// click on its last item: "Salir" (Exit).
inline bool pick_exit(Display* d, Window window) {
  const desk::Place w = desk::place(d, window);
  desk::pointer_to(d, w.x + 30, w.y + 12);
  desk::click(d, 1);
  desk::Place menu;
  if (!desk::wait_for(
          [&] {
            const std::vector<desk::Place> shown = desk::popups(d, window);
            // The tallest: FLTK shows the picked title in a little window of its own.
            for (const desk::Place& p : shown)
              if (p.h > menu.h) menu = p;
            return !shown.empty();
          },
          5))
    return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  desk::pointer_to(d, menu.x + 30, menu.y + menu.h - 8);
  desk::click(d, 1);
  return true;
}

}  // namespace quit

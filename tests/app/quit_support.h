// Quitting the real executable while it works: its children as /proc shows them, and
// "Salir" picked in its menu bar with the pointer and the keyboard (XTest). Include the
// test framework first: Xlib's macros clash with its names.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_driver.h"
#include "engine/text/text.h"
#include "support/file_text.h"

namespace quit {

struct Process {
  long pid = 0;
  std::string name;  // /proc/PID/comm
};

// The processes whose parent is `parent`, zombies left out.
inline std::vector<Process> children_of(long parent) {
  std::vector<Process> out;
  const std::string want = std::to_string(parent);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = read_text(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    const std::vector<std::string> fields = rv::split(stat.substr(close + 2), ' ');
    if (fields.size() < 2 || fields[1] != want || fields[0] == "Z") continue;
    std::string name = read_text(entry.path().string() + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    out.push_back({std::stol(entry.path().filename().string()), name});
  }
  return out;
}

// The child of `parent` named `name`; 0 when there is none.
inline long child_named(long parent, const std::string& name) {
  for (const Process& p : children_of(parent))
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

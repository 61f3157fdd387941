#include "app/language.h"

#include <FL/Fl.H>

#include <fstream>
#include <vector>

#include "app/login_item.h"
#include "app/run_app.h"
#include "app/single_instance.h"
#include "engine/environment_names.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/relaunch.h"
#include "platform/ui_language.h"

namespace rv {

std::string language_file() { return join_path(demos_folder(), "lang"); }

std::string language_in_file(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // Only line ends and blanks go, one at a time from the end; a tab or anything at the
  // start stays and spoils the code.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
    line.pop_back();
  return line == "es" || line == "en" ? line : std::string();
}

std::string system_language() { return platform::ui_language() == "es" ? "es" : "en"; }

std::string wanted_language() {
  std::ifstream file(language_file(), std::ios::binary);
  if (file) {
    std::string first;
    std::getline(file, first);
    const std::string chosen = language_in_file(first);
    if (!chosen.empty()) return chosen;
  }
  return system_language();
}

std::string other_language_exe() {
  const std::string self = rv::exe_path();
  const size_t cut = self.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : self.substr(0, cut + 1);
  return folder + texts().sibling_executable;
}

namespace {

// This process's environment for the sibling it hands over to, marked so that the
// sibling keeps the start whatever language it finds wanted.
std::vector<std::string> handover_environment() {
  std::vector<std::string> env = platform::environment();
  platform::set_env_entry(env, env::handed_over, "1");
  return env;
}

}  // namespace

bool relaunch(const std::string& path) {
  // The menu was used, so the window was open: a start at login switched over must come
  // up shown, not back in the tray.
  return platform::start_detached(path, without_iconic(platform::own_arguments()),
                                  handover_environment());
}

void check_language() {
  // A start handed over never hands over again: two builds installed under each
  // other's names would otherwise start each other for ever.
  const bool handed_over = platform::take_variable(env::handed_over);
  if (!handed_over && wanted_language() != texts().lang) {
    const std::string sibling = other_language_exe();
    // The sibling takes this very process, so a mode's caller (a shell, ssh waiting for
    // its askpass answer) gets the sibling's output and status. A sibling that is there
    // but cannot be started (not executable, say) leaves the start to this build.
    if (std::ifstream(sibling).good())
      platform::replace_process(sibling, platform::own_arguments(), handover_environment());
  }
  Fl::add_timeout(0.0, add_language_menu, nullptr);
}

void relaunch_if_switched() {
  if (relaunch_path.empty()) return;
  // The sibling takes the lock as it comes up; this process no longer needs it.
  release_single_instance();
  relaunch(relaunch_path);
}

}  // namespace rv

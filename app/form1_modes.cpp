// The diagnostic modes and the askpass reply, chosen by environment variables before
// anything is shown or loaded.
#include <FL/fl_utf8.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "diagnostics/live_panel.h"
#include "diagnostics/live_ssh.h"
#include "diagnostics/selftest.h"
#include "engine/environment_names.h"
#include "engine/ssh/ssh.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"
#include "forms/ui_fonts.h"

namespace {

// The window being constructed, for the modes that drive it.
Form1* constructing = nullptr;

// The modes that draw the window need the X display, even off-screen: without one they
// say so in one line and end with 1.
bool display_or_say(const char* variable) {
  if (qel::open_display()) return true;
  std::printf("%s: no hay pantalla X (DISPLAY) en la que dibujar la ventana\n", variable);
  return false;
}

// The status a mode ends the process with: a fixed one, or what its handler returns.
constexpr int handler_result = -1;

struct Mode {
  const char* variable;
  int (*handler)(const char* value);
  int status;
};

// In the order they are tried.
const Mode modes[] = {
    {rv::env::askpass, [](const char* path) -> int { return rv::askpass_reply(path); }, 0},
    {rv::env::live_ssh, [](const char* server) { return rv::live_ssh(server); }, handler_result},
    {rv::env::selftest, [](const char*) { return rv::selftest(); }, handler_result},
    {rv::env::live_panel, [](const char* address) { return rv::live_test(address); },
     handler_result},
    {rv::env::uitest,
     [](const char*) {
       qel::set_ui_fonts();
       return display_or_say(rv::env::uitest) ? constructing->ui_selftest() : 1;
     },
     handler_result},
    // An empty folder is the current one, never the root.
    {rv::env::shot,
     [](const char* folder) {
       if (!display_or_say(rv::env::shot)) return 1;
       return constructing->save_shots(*folder ? folder : ".");
     },
     handler_result},
};

}  // namespace

void Form1::run_modes() {
  constructing = this;
  // An empty value selects its mode too: only whether the variable is set counts.
  for (const Mode& mode : modes) {
    const char* value = fl_getenv(mode.variable);
    if (!value) continue;
    const int result = mode.handler(value);
    std::exit(mode.status == handler_result ? result : mode.status);
  }
}

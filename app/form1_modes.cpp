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
#include "forms/ui_fonts.h"

namespace {

// A mode whose code is not part of this build says so on the console.
template <const char* variable>
int not_built(const char*) {
  std::printf("%s\n", rv::format(rv::texts().mode_not_built, {variable}).c_str());
  return 0;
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
     [](const char* value) {
       qel::set_ui_fonts();
       return not_built<rv::env::uitest>(value);
     },
     1},
    // The screenshot mode always ends with 0; without it nothing is written.
    {rv::env::shot, not_built<rv::env::shot>, 0},
};

}  // namespace

void Form1::run_modes() {
  // An empty value selects its mode too: only whether the variable is set counts.
  for (const Mode& mode : modes) {
    const char* value = fl_getenv(mode.variable);
    if (!value) continue;
    const int result = mode.handler(value);
    std::exit(mode.status == handler_result ? result : mode.status);
  }
}

// The diagnostic modes and the askpass reply, chosen by environment variables before
// anything is shown or loaded.
#include <FL/fl_utf8.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/form1.h"
#include "diagnostics/live_ssh.h"
#include "diagnostics/live_panel.h"
#include "engine/ssh/ssh.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/ui_fonts.h"

namespace {

// A mode whose code is not part of this build says so on the console.
int not_built(const char* variable, int status) {
  std::printf("%s\n", rv::format(rv::texts().mode_not_built, {variable}).c_str());
  return status;
}

}  // namespace

void Form1::run_modes() {
  // An empty value selects its mode too: only whether the variable is set counts.
  if (const char* path = fl_getenv("QEL_VXQBK_ASKPASS")) {
    rv::askpass_reply(path);
    std::exit(0);
  }
  if (const char* server = fl_getenv("QEL_VXQBK_SSH")) {
    std::exit(rv::live_ssh(server));
  }
  if (fl_getenv("QEL_VXQBK_SELFTEST")) {
    std::exit(not_built("QEL_VXQBK_SELFTEST", 1));
  }
  if (const char* address = fl_getenv("QEL_VXQBK_LIVE")) {
    std::exit(rv::live_test(address));
  }
  if (fl_getenv("QEL_VXQBK_UITEST")) {
    qel::set_ui_fonts();
    std::exit(not_built("QEL_VXQBK_UITEST", 1));
  }
  if (fl_getenv("QEL_VXQBK_SHOT")) {
    // The screenshot mode always ends with 0; without it nothing is written.
    std::exit(not_built("QEL_VXQBK_SHOT", 0));
  }
}

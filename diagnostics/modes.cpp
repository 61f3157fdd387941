#include "diagnostics/modes.h"

#include <cstdio>

#include "diagnostics/demo_window.h"
#include "diagnostics/live_panel.h"
#include "diagnostics/live_ssh.h"
#include "diagnostics/selftest.h"
#include "diagnostics/ui_selftest.h"
#include "engine/environment_names.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"
#include "forms/ui_fonts.h"

namespace rv {

namespace {

// The modes that draw the window need the X display, even off-screen: without one they
// say so in one line and end with 1.
bool display_or_say(const char* variable) {
  if (qel::open_display()) return true;
  std::printf("%s\n", format(texts().mode_no_display, {variable}).c_str());
  return false;
}

}  // namespace

const std::vector<Form1::Mode>& diagnostic_modes() {
  static const std::vector<Form1::Mode> modes = {
      {env::live_ssh, [](Form1&, const char* server) { return live_ssh(server); }},
      {env::selftest, [](Form1&, const char*) { return selftest(); }},
      {env::live_panel, [](Form1&, const char* address) { return live_test(address); }},
      {env::uitest,
       [](Form1& form, const char*) {
         qel::set_ui_fonts();
         return display_or_say(env::uitest) ? ui_selftest(form) : 1;
       }},
      // An empty folder is the current one, never the root.
      {env::shot,
       [](Form1& form, const char* folder) {
         if (!display_or_say(env::shot)) return 1;
         return save_shots(form, *folder ? folder : ".");
       }},
  };
  return modes;
}

}  // namespace rv

// The modes that run instead of the window, chosen by environment variables before
// anything is shown or loaded: the askpass reply, then the modes the executable handed in.
#include <FL/fl_utf8.h>

#include <cstdlib>

#include "app/form1.h"
#include "engine/environment_names.h"
#include "engine/ssh/ssh.h"

void Form1::run_modes(const std::vector<Mode>& modes) {
  // An empty value selects its mode too: only whether the variable is set counts.
  if (const char* path = fl_getenv(rv::env::askpass)) {
    rv::askpass_reply(path);
    std::exit(0);
  }
  for (const Mode& mode : modes) {
    const char* value = fl_getenv(mode.variable);
    if (value) std::exit(mode.run(*this, value));
  }
}

// The entry point of Tidewell and Tidewell-en: the window with the diagnostic modes it
// may run instead.
#include "app/language.h"
#include "app/run_app.h"
#include "diagnostics/modes.h"

int main(int argc, char** argv) {
  // Before anything else: a start in the other build's language goes to that build.
  rv::check_language();
  const int result = run_app(argc, argv, rv::diagnostic_modes());
  // After a language switch, the other build takes over.
  rv::relaunch_if_switched();
  return result;
}

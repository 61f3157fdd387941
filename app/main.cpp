// The entry point of Tidewell and Tidewell-en.
#include "app/run_app.h"

int main(int argc, char** argv) {
  // LANGUAGE-SEAM: rv::check_language() runs here, before anything else, once the
  // language choice is built; it may hand the start to the sibling build.
  const int result = run_app(argc, argv);
  // LANGUAGE-SEAM: when relaunch_path is set, rv::relaunch(relaunch_path) starts the
  // sibling build with this process's arguments.
  return result;
}

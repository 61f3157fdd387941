// The entry point of Tidewell and Tidewell-en.
#include "app/run_app.h"

int main(int argc, char** argv) {
  // The language check (which may hand the start to the sibling build) comes first here,
  // and the relaunch of the sibling after a language switch after run_app, once the
  // language choice is built.
  return run_app(argc, argv);
}

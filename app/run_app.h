// Bringing the program up on the main thread.
#pragma once

#include <string>

// The other build's executable to start once the event loop has ended; empty means
// nothing is started. Only a language switch sets it.
extern std::string relaunch_path;

// Builds the main window, shows it with the command line, arms the registered timers
// and fires the Load event: everything up to the event loop.
class Form1;
Form1* start_app(int argc, char** argv);

// Builds the main window, shows it, arms the timers, fires the Load event and runs
// FLTK's event loop; returns the loop's result.
int run_app(int argc, char** argv);

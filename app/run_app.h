// Bringing the program up on the main thread.
#pragma once

#include <string>
#include <vector>

#include "app/form1.h"

// The other build's executable to start once the event loop has ended; empty means
// nothing is started. Only a language switch sets it.
extern std::string relaunch_path;

// Builds the main window with the modes it may run instead (see Form1::Mode), shows it
// with the command line, arms the registered timers and fires the Load event:
// everything up to the event loop.
Form1* start_app(int argc, char** argv, const std::vector<Form1::Mode>& modes = {});

// The same, then runs FLTK's event loop; returns the status the window ended with
// (Form1::end_status) when the loop's result is 0.
int run_app(int argc, char** argv, const std::vector<Form1::Mode>& modes = {});

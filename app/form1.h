// The main window: the designer window plus the program's behaviour. Constructing it
// either ends the process (a diagnostic mode, or another instance already open) or
// leaves it holding the single-instance lock.
#pragma once

#include "engine/records.h"
#include "forms/form_design.h"

class Form1 : public FormDesign {
 public:
  Form1();
  ~Form1() override {}

  // The Load event, fired once by run_app after the window is shown.
  void form_create() override;
  // One-time set-up of the window.
  void setup();

  // FLTK's wake-up handler for a worker's result: data is a heap rv::Ev that this
  // handler owns. It is applied when the window is set up, and always freed.
  static void on_awake(void* data);
  // Applies one worker result on the main thread.
  void apply_result(const rv::Ev& ev);

 private:
  // The environment variables that turn the executable into a diagnostic mode or into
  // ssh's askpass program; the first one set runs and ends the process.
  void run_modes();
};

// The one main window, set by Form1::setup; null until then.
extern Form1* main_form;

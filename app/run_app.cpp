#include "app/run_app.h"

#include <FL/Fl.H>
#include <FL/Fl_Shared_Image.H>

#include "app/app_icon.h"
#include "app/form1.h"
#include "app/hand_back.h"
#include "forms/qel_timer.h"
#include "platform/termination.h"

std::string relaunch_path;

Form1* start_app(int argc, char** argv, const std::vector<Form1::Mode>& modes) {
  fl_register_images();
  Fl::scheme("gtk+");
  rv::set_window_identity();
  Form1* form = new Form1(modes);  // never deleted: every way out ends the process
  form->show(argc, argv);
  for (QelTimer* timer : timer_registry) {
    if (timer->running) continue;
    timer->running = true;
    Fl::add_timeout(timer->interval, QelTimer::tick, timer);
  }
  if (form->on_create) {
    form->on_create();
  } else {
    form->form_create();
  }
  return form;
}

int run_app(int argc, char** argv, const std::vector<Form1::Mode>& modes) {
  Form1* form = start_app(argc, argv, modes);
  // Asked to end from outside, the window ends as "Salir" ends it, on the main thread
  // between events. Only now: before the Load event there is nothing loaded to save.
  rv::platform::catch_termination([] { rv::post_awake(Form1::on_end_request, nullptr); });
  const int loop = Fl::run();
  // Only a language switch ends the loop and not the process: its last save decides the
  // status, as a quit's does.
  return loop != 0 ? loop : form->end_status;
}

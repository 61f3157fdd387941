#include "app/run_app.h"

#include <FL/Fl.H>
#include <FL/Fl_Shared_Image.H>

#include "app/app_icon.h"
#include "app/form1.h"
#include "forms/qel_timer.h"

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
  start_app(argc, argv, modes);
  return Fl::run();
}

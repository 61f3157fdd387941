#include "app/form1.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/single_instance.h"
#include "engine/text/texts.h"
#include "forms/ui_fonts.h"

Form1* main_form = nullptr;

Form1::Form1() {
  run_modes();
  if (!rv::single_instance()) {
    // Also on stderr: whoever started us from a terminal or a script sees it too.
    const std::string& text = rv::texts().already_open;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    fl_message("%s", text.c_str());
    std::exit(0);
  }
}

void Form1::form_create() {
  qel::set_ui_fonts();
  Fl::lock();
  setup();
}

void Form1::setup() { main_form = this; }

void Form1::on_awake(void* data) {
  std::unique_ptr<rv::Ev> ev(static_cast<rv::Ev*>(data));
  if (main_form) main_form->apply_result(*ev);
}

void Form1::apply_result(const rv::Ev& ev) { (void)ev; }

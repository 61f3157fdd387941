// Driving the SSH servers dialog in-process: its buttons by their labels and the
// status as it reads on screen.
#pragma once

#include <gtest/gtest.h>

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>

#include <string>

#include "app/form1.h"

// The dialog's widget with this label (the buttons without a member); null when none.
inline Fl_Widget* dialog_child(Form1& f, const std::string& label) {
  for (int i = 0; i < f.servers_window->children(); ++i) {
    Fl_Widget* w = f.servers_window->child(i);
    if (w->label() && label == w->label()) return w;
  }
  return nullptr;
}

inline void press(Form1& f, const std::string& label) {
  Fl_Widget* w = dialog_child(f, label);
  if (!w) {
    ADD_FAILURE() << "no button " << label;
    return;
  }
  w->do_callback();
}

// The status as it reads on screen: FLTK draws a doubled "@" as one.
inline std::string status(const Form1& f) {
  std::string out;
  for (const char* p = f.server_status->label(); p && *p; ++p) {
    out += *p;
    if (*p == '@' && p[1] == '@') ++p;
  }
  return out;
}

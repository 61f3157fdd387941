// Driving the SSH servers dialog in-process: its fields, its buttons by their labels
// and the status as it reads on screen.
#pragma once

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Secret_Input.H>

#include <chrono>
#include <functional>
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

// The button of the question a press asks (fl_choice) that answer_question presses.
inline std::string& question_answer() {
  static std::string answer;
  return answer;
}

// Presses that button of the question's window once it is up; looks again until then.
inline void answer_question(void*) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w == main_form->servers_window) continue;
    for (int i = 0; i < w->children(); ++i) {
      Fl_Widget* c = w->child(i);
      if (c->label() && question_answer() == c->label() && c->visible()) {
        c->do_callback();
        return;
      }
    }
  }
  Fl::repeat_timeout(0.05, answer_question);
}

// Presses the button and answers the question it asks with the button of that label.
inline void press_answering(Form1& f, const std::string& label, const std::string& answer) {
  question_answer() = answer;
  Fl::add_timeout(0.05, answer_question);
  press(f, label);
  Fl::remove_timeout(answer_question);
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

// What a person types into the fields.
struct Fields {
  std::string name, host, port = "22", user = "root";
  bool password_login = false;
  std::string key, password;
};

inline void type(Form1& f, const Fields& v) {
  f.server_name_input->value(v.name.c_str());
  f.server_host_input->value(v.host.c_str());
  f.server_port_input->value(v.port.c_str());
  f.server_user_input->value(v.user.c_str());
  f.server_auth_choice->value(v.password_login ? 1 : 0);
  f.server_auth_choice->do_callback();
  f.server_key_input->value(v.key.c_str());
  f.server_password_input->value(v.password.c_str());
}

// Pumps the window until `done` holds, for at most that long; false when it never did.
inline bool pump_until(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    Fl::wait(0.05);
  }
  return true;
}

// No host-key clean-up waits or runs on its thread.
inline bool no_key_cleanup(const Form1& f) { return f.key_cleanups.empty() && !f.forgetting; }

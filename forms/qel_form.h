// The top-level window with a Load and a Closing event. Each event calls its hook when
// one is set, else the virtual operation.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>

class QelForm : public Fl_Double_Window {
 public:
  QelForm(int w, int h, const char* title = nullptr);
  ~QelForm() override {}

  std::function<void()> on_close;   // the Closing hook
  std::function<void()> on_create;  // the Load hook

  virtual void form_create() {}  // the Load event
  virtual void form_close() {}   // the Closing event

  // The window's callback: the Closing event, then the window hides.
  static void on_window_close(Fl_Widget* widget, void* data);

  void set_back_color(const std::string& text);
};

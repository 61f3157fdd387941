/*
 * Ties the window's close callback to the Closing event and sets the background colour.
 */
#include "forms/qel_form.h"

#include "forms/qel_color.h"

QelForm::QelForm(int w, int h, const char* title) : Fl_Double_Window(w, h, title) {
  callback(QelForm::on_window_close, this);
}

void QelForm::on_window_close(Fl_Widget* widget, void* data) {
  QelForm* form = static_cast<QelForm*>(data);
  if (form->on_close) {
    form->on_close();
  } else {
    form->form_close();
  }
  // This callback replaces FLTK's own, which would have hidden the window.
  widget->hide();
}

void QelForm::set_back_color(const std::string& text) {
  color(parse_color(text));
  redraw();
}

// The Qel widget classes: FLTK widgets with the designer's colour, size and caption
// setters. All drawing and event handling stay FLTK's.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Secret_Input.H>

#include <string>
#include <type_traits>
#include <vector>

#include "forms/qel_color.h"

template <class T>
class Qel : public T {
 public:
  Qel(int x, int y, int w, int h, const char* label = nullptr) : T(x, y, w, h, label) {}
  ~Qel() override {}

  // A widget without a box gets a flat one, so that the colour shows.
  void set_back_color(const std::string& text) {
    if (this->box() == FL_NO_BOX) this->box(FL_FLAT_BOX);
    this->color(parse_color(text));
    this->redraw();
  }
  void set_fore_color(const std::string& text) {
    this->labelcolor(parse_color(text));
    this->redraw();
  }
  // Entries size their text; every other widget its caption.
  void set_font_size(int n) {
    if constexpr (std::is_base_of_v<Fl_Input_, T>) {
      this->textsize(n);
    } else {
      this->labelsize(n);
    }
    this->redraw();
  }
};

template <class T>
class QelField : public Qel<T> {
 public:
  using Qel<T>::Qel;
  ~QelField() override {}
};

template <class T>
class QelLabelled : public Qel<T> {
 public:
  using Qel<T>::Qel;
  ~QelLabelled() override {}

  void set_text(const std::string& text) {
    this->copy_label(text.c_str());
    this->redraw();
  }
  void set_bold(bool on) { this->labelfont(on ? FL_HELVETICA_BOLD : FL_HELVETICA); }
};

template <class T>
class QelChoiceButton : public QelLabelled<T> {
 public:
  using QelLabelled<T>::QelLabelled;
  ~QelChoiceButton() override {}
};

// A framed group. It is closed at once, so it does not collect the widgets created
// after it until a caller opens it with begin().
class QelFrame : public Qel<Fl_Group> {
 public:
  QelFrame(int x, int y, int w, int h, const char* label = nullptr)
      : Qel<Fl_Group>(x, y, w, h, label) {
    box(FL_ENGRAVED_BOX);
    end();
  }
  ~QelFrame() override {}
};

class QelCombo : public Qel<Fl_Choice> {
 public:
  using Qel<Fl_Choice>::Qel;
  ~QelCombo() override {}

  // Replaces the items by these texts, shown as written ('&', '/', '\' and '_' are
  // not read as FLTK marks), and selects none.
  void set_items(std::vector<std::string> texts);
  // Selects the first item whose label is exactly the text; else nothing changes.
  void select_text(const std::string& text);
};

class QelEntry : public QelField<Fl_Input> {
 public:
  using QelField<Fl_Input>::QelField;
  ~QelEntry() override {}
};

class QelPassword : public QelField<Fl_Secret_Input> {
 public:
  using QelField<Fl_Secret_Input>::QelField;
  ~QelPassword() override {}
};

class QelLabel : public QelLabelled<Fl_Box> {
 public:
  QelLabel(int x, int y, int w, int h, const char* label = nullptr)
      : QelLabelled<Fl_Box>(x, y, w, h, label) {
    align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  }
  ~QelLabel() override {}
};

class QelStatus : public QelLabelled<Fl_Box> {
 public:
  QelStatus(int x, int y, int w, int h, const char* label = nullptr)
      : QelLabelled<Fl_Box>(x, y, w, h, label) {
    box(FL_THIN_UP_BOX);
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  }
  ~QelStatus() override {}
};

class QelButton : public QelLabelled<Fl_Button> {
 public:
  using QelLabelled<Fl_Button>::QelLabelled;
  ~QelButton() override {}
};

class QelCheck : public QelChoiceButton<Fl_Check_Button> {
 public:
  using QelChoiceButton<Fl_Check_Button>::QelChoiceButton;
  ~QelCheck() override {}
};

// The designer layer of the main window: every widget with its geometry, texts and
// colours, the menu, the one-second clock, and one empty virtual slot per event. The
// application's window derives from it and overrides the slots it handles.
#pragma once

#include <string>

#include "forms/qel_form.h"
#include "forms/qel_menu.h"
#include "forms/qel_timer.h"
#include "forms/qel_widgets.h"

class FormDesign : public QelForm {
 public:
  FormDesign();
  ~FormDesign() override {}

  QelMenu* main_menu;
  QelTimer clock;
  QelFrame* top_frame;
  QelLabel* address_label;
  QelEntry* address_entry;
  QelLabel* token_label;
  QelPassword* token_entry;
  QelButton* connect_button;
  QelButton* servers_button;
  QelLabel* folder_label;
  QelEntry* folder_entry;
  QelButton* choose_folder_button;
  QelButton* open_folder_button;
  QelLabel* every_label;
  QelCombo* every_combo;
  QelLabel* hour_label;
  QelCombo* hour_combo;
  QelLabel* wday_label;
  QelCombo* wday_combo;
  QelLabel* days_label;
  QelCombo* days_combo;
  QelButton* backup_now_button;
  QelCheck* fresh_check;
  QelCheck* filestore_check;
  QelCheck* login_check;
  QelButton* minimize_button;
  QelFrame* list_frame;
  QelLabel* list_placeholder;
  QelStatus* status_bar;

  // The event slots; empty here.
  virtual void main_menu_picked(std::string path) { (void)path; }
  virtual void clock_tick() {}
  virtual void address_entry_enter() {}
  virtual void token_entry_enter() {}
  virtual void connect_button_click() {}
  virtual void servers_button_click() {}
  virtual void folder_entry_enter() {}
  virtual void choose_folder_button_click() {}
  virtual void open_folder_button_click() {}
  virtual void every_combo_change() {}
  virtual void hour_combo_change() {}
  virtual void wday_combo_change() {}
  virtual void days_combo_change() {}
  virtual void backup_now_button_click() {}
  virtual void fresh_check_click() {}
  virtual void filestore_check_click() {}
  virtual void login_check_click() {}
  virtual void minimize_button_click() {}

 private:
  // Every widget's callback is a static function whose data is the window. It calls
  // the widget's slot, so a derived window's override runs.
  template <void (FormDesign::*slot)()>
  static void call_slot(Fl_Widget* widget, void* window);
  // The menu bar's: the picked item's full path goes to main_menu_picked.
  static void call_menu_picked(Fl_Widget* widget, void* window);
};

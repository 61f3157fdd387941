// The window's own commands that connecting, the schedule and runs need, and how the
// window leaves the screen without a tray icon. The menu, the dialogs and hiding to the
// tray add theirs beside these.
#include <FL/Fl.H>
#include <FL/fl_utf8.h>

#include <cstdlib>

#include "app/form1.h"
#include "engine/text/texts.h"

void Form1::address_entry_enter() { connect(true); }
void Form1::token_entry_enter() { connect(true); }
void Form1::connect_button_click() { connect(true); }
void Form1::servers_button_click() { open_servers_dialog(); }

void Form1::main_menu_picked(std::string path) {
  if (path == rv::texts().design_menu[2]) open_servers_dialog();
}

void Form1::folder_entry_enter() { set_folder(folder_entry->value()); }
void Form1::every_combo_change() { update_schedule(); }
void Form1::hour_combo_change() { update_schedule(); }
void Form1::wday_combo_change() { update_schedule(); }

void Form1::backup_now_button_click() {
  set_folder(folder_entry->value());
  start_run(-1);
}

void Form1::form_close() { save_settings(); }

void Form1::quit() {
  cancel->exchange(true);
  for (const rv::Row& row : rows)
    if (row.state == rv::downloading && !row.part_path.empty()) fl_unlink(row.part_path.c_str());
  save_settings();
  hide();
  std::exit(0);
}

void on_main_window(Fl_Widget*, void*) {
  // Escape reaches a window's callback as a shortcut; it never closes this one.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  if (!main_form) return;
  if (Fl::event() == FL_CLOSE) {
    // Without a tray icon the close box quits.
    main_form->quitting = true;
    if (!main_form->hidden) main_form->quit();
    return;
  }
  // Any other call (a switch of language): saved and hidden, and the event loop ends.
  main_form->save_settings();
  main_form->hidden = false;
  main_form->hide();
}

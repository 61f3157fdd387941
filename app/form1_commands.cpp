// The window's commands: the menu, the fields, buttons and check boxes, and how the
// window leaves the screen: hidden in the tray (a nested wait loop keeps everything
// running), iconized without a tray icon, or gone when the program quits. Also the
// tray's command handler.
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/fl_utf8.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/form1.h"
#include "app/hand_back.h"
#include "app/login_item.h"
#include "app/shell_open.h"
#include "app/tray.h"
#include "engine/store/files.h"
#include "engine/store/schedule.h"
#include "engine/text/texts.h"
#include "forms/message_text.h"
#include "platform/process.h"

namespace {

// How long the run's children are given to end, and then the run's thread.
const double kEndGrace = 2.0;

void message_box(const std::string& text) {
  const rv::Texts& t = rv::texts();
  fl_message_title(t.design_title.c_str());
  fl_close = t.button_close.c_str();
  fl_message("%s", qel::message_text(text).c_str());
}

}  // namespace

void Form1::address_entry_enter() { connect(true); }
void Form1::token_entry_enter() { connect(true); }
void Form1::connect_button_click() { connect(true); }

void Form1::folder_entry_enter() { set_folder(folder_entry->value()); }
void Form1::every_combo_change() { update_schedule(); }
void Form1::hour_combo_change() { update_schedule(); }
void Form1::wday_combo_change() { update_schedule(); }

void Form1::backup_now_button_click() {
  set_folder(folder_entry->value());
  start_run(-1);
}

void Form1::form_close() { save_settings(); }

void Form1::main_menu_picked(std::string path) {
  const rv::Texts& t = rv::texts();
  // Each item's command, found by the path the menu reports.
  static const std::pair<rv::MenuItem, void (*)(Form1&)> commands[] = {
      {rv::menu_backup_now, [](Form1& f) { f.backup_now_button_click(); }},
      {rv::menu_open_folder, [](Form1& f) { f.open_folder_button_click(); }},
      {rv::menu_servers, [](Form1& f) { f.open_servers_dialog(); }},
      {rv::menu_history, [](Form1& f) { f.open_history(); }},
      {rv::menu_minimize, [](Form1& f) { f.minimize_to_tray(); }},
      {rv::menu_quit, [](Form1& f) { f.ask_quit(); }},
      {rv::menu_help, [](Form1&) { message_box(rv::texts().help_text); }},
      {rv::menu_about, [](Form1&) { message_box(rv::texts().about_text); }},
  };
  for (const auto& [item, run] : commands) {
    if (path == t.design_menu[item]) return run(*this);
  }
}

void Form1::servers_button_click() { open_servers_dialog(); }

void Form1::open_history() {
  if (!live) return;
  const std::string path = rv::history_path();
  if (rv::file_size(path) < 0) append_history(rv::texts().history_title);
  rv::shell_open(path);
}

void Form1::choose_folder_button_click() {
  Fl_Native_File_Chooser chooser;
  chooser.type(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
  chooser.title(rv::texts().folder_chooser_title.c_str());
  rv::create_folders(settings.folder);
  chooser.directory(settings.folder.c_str());
  if (chooser.show() == 0 && chooser.filename() && *chooser.filename())
    set_folder(chooser.filename());
}

void Form1::open_folder_button_click() {
  set_folder(folder_entry->value());
  if (live) rv::open_folder(settings.folder);
}

void Form1::days_combo_change() {
  const int at = days_combo->value();
  if (at >= 0 && at < 7) settings.days = rv::days_choices[at];
  prune();
  save_settings();
}

void Form1::fresh_check_click() {
  settings.fresh = fresh_check->value() != 0;
  if (settings.fresh) {
    filestore_check->activate();
  } else {
    filestore_check->deactivate();
  }
  save_settings();
}

void Form1::filestore_check_click() {
  settings.fs = filestore_check->value() != 0;
  save_settings();
}

void Form1::login_check_click() {
  const rv::Texts& t = rv::texts();
  const bool on = login_check->value() != 0;
  const bool ok = live ? rv::set_run_at_login(on) : true;
  if (!ok) {
    login_check->value(!on);
    set_message(t.login_failed);
    return;
  }
  settings.login = on;
  set_message(on ? t.login_on : t.login_off);
  save_settings();
}

void Form1::minimize_button_click() { minimize_to_tray(); }

void Form1::minimize_to_tray() {
  if (!rv::tray_shown()) {
    iconize();
    return;
  }
  hide_in_tray();
}

void Form1::hide_in_tray() {
  if (hidden) return;  // a loop already runs
  save_settings();
  hidden = true;
  hide();
  refresh();
  // The clock, the workers' results, the tray's commands and any dialog go on in here;
  // the tray's show command ends the loop.
  while (hidden) {
    if (quitting) quit();
    Fl::wait(1e20);
  }
  if (quitting) quit();
}

void Form1::show_from_tray() {
  const bool was_hidden = hidden;
  hidden = false;
  show();
  if (was_hidden) refresh();
}

void Form1::end_run() {
  // What the run handed over before the end began is its own: a file stored in the last
  // moment is recorded, so retention knows it. What comes after is what ending it did.
  receive(rv::take_events());
  cancel->exchange(true);
  // The downloads and dumps end before their partial files go: a child left running
  // would go on writing into a deleted file, and the server on dumping for no one.
  rv::platform::end_children(kEndGrace);
  while (!incoming.empty()) apply_incoming(this);
  // A job whose child had just ended when the end began goes on to give its file its
  // final name, which no removal of partial files undoes: that file is recorded too.
  // The rest handed over meanwhile (jobs cut short, the run's end) stays unapplied.
  if (run_end) run_end->wait(kEndGrace);
  for (const std::unique_ptr<rv::Ev>& ev : rv::take_events())
    if (ev->kind == rv::stored) apply_result(*ev, false);
  for (const rv::Row& row : rows)
    if (row.state == rv::downloading && !row.part_path.empty()) fl_unlink(row.part_path.c_str());
}

int Form1::end_window() {
  end_run();
  // Whoever ended us (a session manager, a script) learns that the settings or the list
  // of stored files could not be kept; stderr has said which.
  const bool saved = save_settings();
  rv::tray_remove();
  hidden = false;
  hide();
  return saved ? 0 : 1;
}

void Form1::quit() { std::exit(end_window()); }

void Form1::ask_quit() {
  quitting = true;
  if (!hidden) quit();  // else the hidden loop quits
}

void Form1::on_end_request(void*) {
  if (main_form) main_form->ask_quit();
}

void on_main_window(Fl_Widget*, void*) {
  // Escape reaches a window's callback as a shortcut; it never closes this one.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  if (!main_form) return;
  if (Fl::event() == FL_CLOSE) {
    if (rv::tray_shown()) {
      main_form->hide_in_tray();
      return;
    }
    main_form->ask_quit();
    return;
  }
  // Any other call (a switch of language): the run ended, saved, the icon gone, and the
  // window hidden so the event loop ends and the sibling starts. The status is a quit's.
  main_form->end_status = main_form->end_window();
}

void on_tray_command(int id) {
  Form1* f = main_form;
  if (!f) return;
  const int row = id % 1000;
  switch (id / 1000) {
    case 1:
    case 2:
      f->row_action(id / 1000, row);
      return;
    case 50:  // the window's own commands: the folder typed last counts, as there
      f->backup_now_button_click();
      return;
    case 51:
      f->open_folder_button_click();
      return;
    case 52:
      f->show_from_tray();
      return;
    case 53:
      f->ask_quit();
      return;
    case 54:
      f->minimize_to_tray();
      return;
    default:
      return;
  }
}

void on_tray_presence(bool shown) {
  Form1* f = main_form;
  if (!f) return;
  const rv::Texts& t = rv::texts();
  f->minimize_button->set_text(shown ? t.design_minimize : t.minimize_no_tray);
  // Without the icon nothing could bring the window back.
  if (!shown && f->hidden) f->show_from_tray();
}

void hide_to_tray(void*) {
  if (main_form) main_form->minimize_to_tray();
}

// The saved settings: loading them with the stored-file list and the token, saving
// them, and moving them between the settings record and the widgets.
#include <string>

#include "app/form1.h"
#include "engine/store/downloaded.h"
#include "engine/store/files.h"
#include "engine/store/schedule.h"
#include "engine/store/secrets.h"
#include "engine/store/settings.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace {

std::string data_file(const char* name) { return rv::join_path(rv::data_folder(), name); }

// The position of `value` in a table; `otherwise` when it is not there.
template <size_t N>
int position_in(const int32_t (&table)[N], int32_t value, int otherwise) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return static_cast<int>(i);
  return otherwise;
}

void activate_if(Fl_Widget* widget, bool on) {
  if (on) {
    widget->activate();
  } else {
    widget->deactivate();
  }
}

// The hour has no meaning for an hourly run, the weekday only for a weekly one.
void schedule_widgets(Form1& f, int32_t every) {
  activate_if(f.hour_label, every != 1);
  activate_if(f.hour_combo, every != 1);
  activate_if(f.wday_label, every == 168);
  activate_if(f.wday_combo, every == 168);
}

}  // namespace

void Form1::load_settings() {
  std::string text;
  if (rv::read_file(data_file("settings.tsv"), text)) rv::parse_settings(text, settings, rows);
  if (rv::read_file(data_file("downloaded.tsv"), text)) downloaded = rv::parse_downloaded(text);
  if (settings.folder.empty()) settings.folder = rv::default_backup_folder();
  token = rv::read_token();
  rebuild_rows();
  fill_widgets();
  const int64_t now = rv::now();
  if (settings.next <= 0) {
    settings.next = rv::next_run(now, settings.every, settings.hour, settings.wday);
  } else if (now >= settings.next) {
    // A run missed while the program was not running starts a minute after start.
    settings.next = now + 60;
  }
}

void Form1::save_settings() {
  if (!live) return;
  rv::create_folders(rv::data_folder());
  rv::write_file(data_file("settings.tsv"), rv::settings_text(settings, rows));
  rv::write_file(data_file("downloaded.tsv"), rv::downloaded_text(downloaded));
}

void Form1::fill_widgets() {
  address_entry->value(settings.base.c_str());
  token_entry->value(token.c_str());
  folder_entry->value(settings.folder.c_str());
  every_combo->value(rv::every_index(settings.every));
  hour_combo->value(settings.hour);
  wday_combo->value(settings.wday);
  days_combo->value(position_in(rv::days_choices, settings.days, 2));
  fresh_check->value(settings.fresh);
  filestore_check->value(settings.fs);
  activate_if(filestore_check, settings.fresh);
  login_check->value(settings.login);
  schedule_widgets(*this, settings.every);
}

void Form1::update_schedule() {
  const int every_at = every_combo->value();
  settings.every = every_at >= 0 && every_at < 8 ? rv::every_choices[every_at] : 24;
  settings.hour = hour_combo->value() >= 0 ? hour_combo->value() : 0;
  settings.wday = wday_combo->value() >= 0 ? wday_combo->value() : 0;
  schedule_widgets(*this, settings.every);
  const int64_t now = rv::now();
  settings.next = rv::next_run(now, settings.every, settings.hour, settings.wday);
  save_settings();
  set_message(rv::format(rv::texts().next_backup, {rv::when_text(settings.next, now)}));
}

void Form1::set_folder(const std::string& text) {
  std::string t = rv::trim(text);
  if (t.empty()) {
    set_message(rv::texts().folder_missing);
    folder_entry->value(settings.folder.c_str());
    return;
  }
  while (t.size() >= 2 && (t.back() == '/' || t.back() == '\\')) t.pop_back();
  settings.folder = t;
  folder_entry->value(t.c_str());
  save_settings();
  set_message(rv::format(rv::texts().folder_set, {t}));
}

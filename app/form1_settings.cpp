// The saved settings: loading them with the stored-file list and the token, saving
// them, and moving them between the settings record and the widgets.
#include <cstdio>
#include <string>
#include <vector>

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

std::string Form1::load_settings() {
  // A data file that is there but cannot be read holds what the person set up: loading
  // the defaults in its place would write them over it at the first save, and send the
  // stored token to the built-in panel address. Nothing is loaded or saved from then on.
  const auto unreadable = [this](const std::string& path, const rv::FileRead& read) {
    live = false;
    return rv::format(rv::texts().data_file_unreadable, {path, read.reason});
  };
  std::string text;
  const std::string settings_path = data_file("settings.tsv");
  const rv::FileRead settings_read = rv::read_data_file(settings_path, text);
  if (settings_read.state == rv::FileState::unreadable)
    return unreadable(settings_path, settings_read);
  if (settings_read.state == rv::FileState::read) rv::parse_settings(text, settings, rows);
  const std::string list_path = data_file("downloaded.tsv");
  const rv::FileRead list_read = rv::read_data_file(list_path, text);
  if (list_read.state == rv::FileState::unreadable) return unreadable(list_path, list_read);
  if (list_read.state == rv::FileState::read) downloaded = rv::parse_downloaded(text);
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
  return "";
}

bool Form1::save_settings() {
  if (!live) return true;
  rv::create_folders(rv::data_folder());
  std::vector<std::string> unsaved;
  const std::string settings_path = data_file("settings.tsv");
  if (!rv::write_file(settings_path, rv::settings_text(settings, rows)))
    unsaved.push_back(settings_path);
  const std::string list_path = data_file("downloaded.tsv");
  if (!rv::write_file(list_path, rv::downloaded_text(downloaded))) unsaved.push_back(list_path);
  save_failure = unsaved.empty() ? "" : tell_unsaved(unsaved);
  return unsaved.empty();
}

std::string Form1::tell_unsaved(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + path;
  const std::string text = rv::format(rv::texts().save_failed, {names});
  // Also on stderr: the status line shows it for a few seconds only.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  set_message(text);
  return text;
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
  // The message first: a failed save's own message then shows in its place.
  set_message(rv::format(rv::texts().next_backup, {rv::when_text(settings.next, now)}));
  save_settings();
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
  set_message(rv::format(rv::texts().folder_set, {t}));
  save_settings();
}

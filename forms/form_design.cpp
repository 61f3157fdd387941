#include "forms/form_design.h"

#include <FL/Fl.H>

#include "engine/text/texts.h"

namespace {

FormDesign* form_of(void* data) { return static_cast<FormDesign*>(data); }

// One static callback per widget; the data is the window, so the derived window's
// override of the slot runs.
void on_main_menu(Fl_Widget*, void* d) {
  FormDesign* f = form_of(d);
  f->main_menu_picked(f->main_menu->picked_path());
}
void on_address_entry(Fl_Widget*, void* d) { form_of(d)->address_entry_enter(); }
void on_token_entry(Fl_Widget*, void* d) { form_of(d)->token_entry_enter(); }
void on_connect_button(Fl_Widget*, void* d) { form_of(d)->connect_button_click(); }
void on_servers_button(Fl_Widget*, void* d) { form_of(d)->servers_button_click(); }
void on_folder_entry(Fl_Widget*, void* d) { form_of(d)->folder_entry_enter(); }
void on_choose_folder_button(Fl_Widget*, void* d) { form_of(d)->choose_folder_button_click(); }
void on_open_folder_button(Fl_Widget*, void* d) { form_of(d)->open_folder_button_click(); }
void on_every_combo(Fl_Widget*, void* d) { form_of(d)->every_combo_change(); }
void on_hour_combo(Fl_Widget*, void* d) { form_of(d)->hour_combo_change(); }
void on_wday_combo(Fl_Widget*, void* d) { form_of(d)->wday_combo_change(); }
void on_days_combo(Fl_Widget*, void* d) { form_of(d)->days_combo_change(); }
void on_backup_now_button(Fl_Widget*, void* d) { form_of(d)->backup_now_button_click(); }
void on_fresh_check(Fl_Widget*, void* d) { form_of(d)->fresh_check_click(); }
void on_filestore_check(Fl_Widget*, void* d) { form_of(d)->filestore_check_click(); }
void on_login_check(Fl_Widget*, void* d) { form_of(d)->login_check_click(); }
void on_minimize_button(Fl_Widget*, void* d) { form_of(d)->minimize_button_click(); }

void caption_style(QelLabel* label, const std::string& text) {
  label->set_text(text);
  label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  label->set_back_color("#f6f7fb");
  label->set_fore_color("#374151");
  label->set_font_size(13);
}

template <class Entry>
void entry_style(Entry* entry) {
  entry->set_font_size(14);
  entry->when(FL_WHEN_ENTER_KEY_ALWAYS);
}

template <size_t N>
std::vector<std::string> items(const std::string (&texts)[N]) {
  return std::vector<std::string>(texts, texts + N);
}

void accent_style(QelButton* button, const std::string& text, const char* back) {
  button->set_text(text);
  button->set_back_color(back);
  button->set_fore_color("#ffffff");
  button->set_bold(true);
}

}  // namespace

FormDesign::FormDesign()
    : QelForm(1100, 745, rv::texts().design_title.c_str()), clock(0, {}) {
  const rv::Texts& t = rv::texts();
  set_back_color("#f4f6f9");

  main_menu = new QelMenu(0, 0, 1100, 25);
  for (const std::string& path : t.design_menu) main_menu->add_path(path);
  main_menu->callback(on_main_menu, this);

  clock.interval = 1.0;
  clock.on_tick = [this] { clock_tick(); };

  top_frame = new QelFrame(0, 25, 1100, 172);
  top_frame->set_back_color("#f6f7fb");
  top_frame->begin();

  address_label = new QelLabel(16, 37, 90, 30);
  caption_style(address_label, t.design_address);
  address_entry = new QelEntry(106, 37, 300, 30);
  entry_style(address_entry);
  address_entry->callback(on_address_entry, this);

  token_label = new QelLabel(418, 37, 56, 30);
  caption_style(token_label, t.design_token);
  token_entry = new QelPassword(474, 37, 252, 30);
  entry_style(token_entry);
  token_entry->callback(on_token_entry, this);

  connect_button = new QelButton(738, 37, 150, 30);
  accent_style(connect_button, t.design_connect, "#2563eb");
  connect_button->callback(on_connect_button, this);

  servers_button = new QelButton(898, 37, 186, 30);
  servers_button->set_text(t.design_servers);
  servers_button->callback(on_servers_button, this);

  folder_label = new QelLabel(16, 77, 90, 30);
  caption_style(folder_label, t.design_folder);
  folder_entry = new QelEntry(106, 77, 620, 30);
  entry_style(folder_entry);
  folder_entry->callback(on_folder_entry, this);

  choose_folder_button = new QelButton(738, 77, 150, 30);
  choose_folder_button->set_text(t.design_choose_folder);
  choose_folder_button->callback(on_choose_folder_button, this);

  open_folder_button = new QelButton(898, 77, 186, 30);
  open_folder_button->set_text(t.design_open_folder);
  open_folder_button->callback(on_open_folder_button, this);

  every_label = new QelLabel(16, 117, 90, 30);
  caption_style(every_label, t.design_every);
  every_combo = new QelCombo(106, 117, 150, 30);
  every_combo->set_items(items(t.design_every_items));
  every_combo->select_text(t.design_every_items[6]);
  every_combo->callback(on_every_combo, this);

  hour_label = new QelLabel(266, 117, 50, 30);
  caption_style(hour_label, t.design_hour);
  hour_combo = new QelCombo(316, 117, 90, 30);
  hour_combo->set_items(items(t.design_hour_items));
  hour_combo->select_text(t.design_hour_items[1]);
  hour_combo->callback(on_hour_combo, this);

  wday_label = new QelLabel(416, 117, 30, 30);
  caption_style(wday_label, t.design_wday);
  wday_combo = new QelCombo(446, 117, 130, 30);
  wday_combo->set_items(items(t.design_wday_items));
  wday_combo->select_text(t.design_wday_items[0]);
  wday_combo->callback(on_wday_combo, this);

  days_label = new QelLabel(596, 117, 80, 30);
  caption_style(days_label, t.design_days);
  days_combo = new QelCombo(676, 117, 150, 30);
  days_combo->set_items(items(t.design_days_items));
  days_combo->select_text(t.design_days_items[2]);
  days_combo->callback(on_days_combo, this);

  backup_now_button = new QelButton(898, 117, 186, 30);
  accent_style(backup_now_button, t.design_backup_now, "#16a34a");
  backup_now_button->callback(on_backup_now_button, this);

  fresh_check = new QelCheck(16, 157, 330, 30);
  fresh_check->set_text(t.design_fresh);
  fresh_check->set_back_color("#f6f7fb");
  fresh_check->callback(on_fresh_check, this);

  filestore_check = new QelCheck(352, 157, 250, 30);
  filestore_check->set_text(t.design_filestore);
  filestore_check->set_back_color("#f6f7fb");
  filestore_check->callback(on_filestore_check, this);

  login_check = new QelCheck(610, 157, 270, 30);
  login_check->set_text(t.design_login);
  login_check->set_back_color("#f6f7fb");
  login_check->callback(on_login_check, this);

  minimize_button = new QelButton(898, 157, 186, 30);
  minimize_button->set_text(t.design_minimize);
  minimize_button->callback(on_minimize_button, this);
  top_frame->end();

  list_frame = new QelFrame(0, 197, 1100, 524);
  list_frame->set_back_color("#f4f6f9");
  list_frame->begin();
  list_placeholder = new QelLabel(150, 497, 800, 40);
  list_placeholder->set_text(t.design_placeholder);
  list_placeholder->set_back_color("#f4f6f9");
  list_placeholder->set_fore_color("#6b7280");
  list_placeholder->set_font_size(14);
  list_frame->end();

  status_bar = new QelStatus(0, 721, 1100, 24);
  end();

  on_close = [this] { form_close(); };
  on_create = [this] { form_create(); };
}

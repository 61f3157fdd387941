/*
 * Builds the main window's complete widget tree in one constructor, taking its texts from the
 * linked language table and its initial selections from default settings. Small style helpers keep
 * captions, entries and coloured buttons uniform. At run time an event travels from a widget's
 * callback, through a static function that receives the window as its data, to a virtual slot that
 * a derived class can override. The clock, close and create hooks reach their methods through
 * lambdas instead. Widgets join whichever group is open when they are constructed, so the order of
 * construction and of the begin and end calls defines the hierarchy.
 */
#include "forms/form_design.h"

#include <FL/Fl.H>

#include <cstddef>
#include <ctime>

#include "engine/store/schedule.h"
#include "engine/store/settings.h"
#include "engine/text/display.h"
#include "engine/text/texts.h"

namespace {

// The colours of the window.
const char* const window_back = "#f4f6f9";  // the window, the list frame, the placeholder
const char* const top_back = "#f6f7fb";     // the top frame and what lies flat on it
const char* const caption_fore = "#374151";
const char* const accent_fore = "#ffffff";
const char* const connect_back = "#2563eb";     // blue
const char* const backup_now_back = "#16a34a";  // green
const char* const placeholder_fore = "#6b7280";

// The layout: the window's bands from top to bottom, and the top frame's four rows of
// controls with the columns they share.
constexpr int form_w = 1100, form_h = 745;
constexpr int menu_h = 25;
constexpr int top_y = menu_h, top_h = 172;
constexpr int status_h = 24, status_y = form_h - status_h;
// The list takes what the other bands leave: it starts at 25 + 172 = 197 and the status bar at 745
// - 24 = 721, which leaves 524 pixels.
constexpr int list_y = top_y + top_h, list_h = status_y - list_y;
// Rows are 40 apart and 30 high, leaving gaps of 10. These are window coordinates, as FLTK expects
// for children of a group, so they already include the menu's height.
constexpr int address_row = 37, folder_row = 77, schedule_row = 117, options_row = 157;
constexpr int row_h = 30;
constexpr int caption_x = 16, caption_w = 90;   // the captions of the first column
constexpr int field_x = caption_x + caption_w;  // the entries and the first choice
constexpr int inner_x = 738, inner_w = 150;     // the inner button column
// The inner column ends at 738 + 150 = 888, 10 before this one, which ends at 1084 and so leaves
// the same margin of 16 on the right as caption_x does on the left.
constexpr int outer_x = 898, outer_w = 186;     // the outer button column
constexpr int caption_size = 13, text_size = 14;

void caption_style(QelLabel* label, const std::string& text) {
  label->set_text(text);
  // FL_ALIGN_INSIDE keeps the text within the label's own box; FL_ALIGN_LEFT alone would place it
  // outside, to the left. Wrapping lets a longer translation use a second line.
  label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  label->set_back_color(top_back);
  label->set_fore_color(caption_fore);
  label->set_font_size(caption_size);
}

template <class Entry>
void entry_style(Entry* entry) {
  entry->set_font_size(text_size);
  // Enter fires the callback even when the text has not changed, so the same address or folder can
  // be submitted again. Typing or leaving the field does not fire it.
  entry->when(FL_WHEN_ENTER_KEY_ALWAYS);
}

// The combo's items, then the one showing `selected`.
template <size_t N>
void set_choices(QelCombo* combo, const std::string (&items)[N], const std::string& selected) {
  combo->set_items(std::vector<std::string>(items, items + N));
  combo->select_text(selected);
}

// The item standing for `value` in a list kept by position of a choice table; "" (so
// nothing is selected) when the value is not in the table.
template <size_t N, class T>
std::string item_for(const std::string (&items)[N], const T (&table)[N], T value) {
  // Both arrays share the deduced N, so a text list and a choice table of different lengths do not
  // compile. A value found at table[2] gives items[2].
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return items[i];
  return "";
}

std::string hour_text(int hour) {
  // Zeroing the struct leaves the minutes at 0, so an hour of 3 is formatted as three o'clock
  // exactly.
  std::tm tm{};
  tm.tm_hour = hour;
  return rv::clock_text(tm);
}

// Flat on the top frame.
void check_style(QelCheck* check, const std::string& text) {
  check->set_text(text);
  check->set_back_color(top_back);
}

void accent_style(QelButton* button, const std::string& text, const char* back) {
  button->set_text(text);
  button->set_back_color(back);
  button->set_fore_color(accent_fore);
  button->set_bold(true);
}

}  // namespace

// One instance of this template exists per slot, which gives FLTK the plain function pointer it
// needs. The cast is valid because each registration passes this as a FormDesign pointer. Calling
// through a pointer to a virtual member still picks the override of the actual object.
template <void (FormDesign::*slot)()>
void FormDesign::call_slot(Fl_Widget*, void* window) {
  (static_cast<FormDesign*>(window)->*slot)();
}

void FormDesign::call_menu_picked(Fl_Widget*, void* window) {
  FormDesign* f = static_cast<FormDesign*>(window);
  f->main_menu_picked(f->main_menu->picked_path());
}

FormDesign::FormDesign() : QelForm(form_w, form_h, rv::texts().design_title.c_str()), clock(0, {}) {
  const rv::Texts& t = rv::texts();
  // The design-time selections show the settings' defaults.
  const rv::Settings defaults;
  set_back_color(window_back);
  // An FLTK window is fixed in size without a resizable; the designed size is the least.
  resizable(this);
  // Only the minimum is given; FLTK then sets no upper limit, so the window can grow but not
  // shrink below the design.
  size_range(form_w, form_h);

  main_menu = new QelMenu(0, 0, form_w, menu_h);
  // Paths are added in array order, which is the order of MenuItem, so reordering either one alone
  // would make the indexes name different items.
  for (const std::string& path : t.design_menu) main_menu->add_path(path);
  main_menu->callback(call_menu_picked, this);

  clock.interval = 1.0;
  // The lambda makes an ordinary virtual call on each tick, so an override in a derived window
  // runs. It captures this, so the clock must not tick after the window is gone.
  clock.on_tick = [this] { clock_tick(); };

  top_frame = new QelFrame(0, top_y, form_w, top_h);
  top_frame->set_back_color(top_back);
  // Widgets constructed from here to the matching end become children of top_frame. That end makes
  // the window the current group again, so list_frame becomes a sibling and not a child. The
  // groups delete their children, which is why the raw pointers need no delete.
  top_frame->begin();

  address_label = new QelLabel(caption_x, address_row, caption_w, row_h);
  caption_style(address_label, t.design_address);
  address_entry = new QelEntry(field_x, address_row, 300, row_h);
  entry_style(address_entry);
  address_entry->callback(call_slot<&FormDesign::address_entry_enter>, this);

  token_label = new QelLabel(418, address_row, 56, row_h);
  caption_style(token_label, t.design_token);
  token_entry = new QelPassword(474, address_row, 252, row_h);
  entry_style(token_entry);
  token_entry->callback(call_slot<&FormDesign::token_entry_enter>, this);

  connect_button = new QelButton(inner_x, address_row, inner_w, row_h);
  accent_style(connect_button, t.design_connect, connect_back);
  connect_button->callback(call_slot<&FormDesign::connect_button_click>, this);

  servers_button = new QelButton(outer_x, address_row, outer_w, row_h);
  servers_button->set_text(t.design_servers);
  servers_button->callback(call_slot<&FormDesign::servers_button_click>, this);

  folder_label = new QelLabel(caption_x, folder_row, caption_w, row_h);
  caption_style(folder_label, t.design_folder);
  folder_entry = new QelEntry(field_x, folder_row, 620, row_h);
  entry_style(folder_entry);
  folder_entry->callback(call_slot<&FormDesign::folder_entry_enter>, this);

  choose_folder_button = new QelButton(inner_x, folder_row, inner_w, row_h);
  choose_folder_button->set_text(t.design_choose_folder);
  choose_folder_button->callback(call_slot<&FormDesign::choose_folder_button_click>, this);

  open_folder_button = new QelButton(outer_x, folder_row, outer_w, row_h);
  open_folder_button->set_text(t.design_open_folder);
  open_folder_button->callback(call_slot<&FormDesign::open_folder_button_click>, this);

  every_label = new QelLabel(caption_x, schedule_row, caption_w, row_h);
  caption_style(every_label, t.design_every);
  every_combo = new QelCombo(field_x, schedule_row, 150, row_h);
  set_choices(every_combo, t.design_every_items,
              item_for(t.design_every_items, rv::every_choices, defaults.every));
  every_combo->callback(call_slot<&FormDesign::every_combo_change>, this);

  hour_label = new QelLabel(266, schedule_row, 50, row_h);
  caption_style(hour_label, t.design_hour);
  hour_combo = new QelCombo(316, schedule_row, 90, row_h);
  // The selection is made by text, so the formatted default hour has to match one of the sample
  // items exactly. The weekday below follows the same rule with its name.
  set_choices(hour_combo, t.design_hour_items, hour_text(defaults.hour));
  hour_combo->callback(call_slot<&FormDesign::hour_combo_change>, this);

  wday_label = new QelLabel(416, schedule_row, 30, row_h);
  caption_style(wday_label, t.design_wday);
  wday_combo = new QelCombo(446, schedule_row, 130, row_h);
  set_choices(wday_combo, t.design_wday_items, rv::weekday_name(defaults.wday, false));
  wday_combo->callback(call_slot<&FormDesign::wday_combo_change>, this);

  days_label = new QelLabel(596, schedule_row, 80, row_h);
  caption_style(days_label, t.design_days);
  days_combo = new QelCombo(676, schedule_row, 150, row_h);
  set_choices(days_combo, t.design_days_items,
              item_for(t.design_days_items, rv::days_choices, defaults.days));
  days_combo->callback(call_slot<&FormDesign::days_combo_change>, this);

  backup_now_button = new QelButton(outer_x, schedule_row, outer_w, row_h);
  accent_style(backup_now_button, t.design_backup_now, backup_now_back);
  backup_now_button->callback(call_slot<&FormDesign::backup_now_button_click>, this);

  fresh_check = new QelCheck(caption_x, options_row, 330, row_h);
  check_style(fresh_check, t.design_fresh);
  fresh_check->callback(call_slot<&FormDesign::fresh_check_click>, this);

  filestore_check = new QelCheck(352, options_row, 250, row_h);
  check_style(filestore_check, t.design_filestore);
  filestore_check->callback(call_slot<&FormDesign::filestore_check_click>, this);

  login_check = new QelCheck(610, options_row, 270, row_h);
  check_style(login_check, t.design_login);
  login_check->callback(call_slot<&FormDesign::login_check_click>, this);

  minimize_button = new QelButton(outer_x, options_row, outer_w, row_h);
  minimize_button->set_text(t.design_minimize);
  minimize_button->callback(call_slot<&FormDesign::minimize_button_click>, this);
  top_frame->end();

  list_frame = new QelFrame(0, list_y, form_w, list_h);
  list_frame->set_back_color(window_back);
  list_frame->begin();
  // The label is centred across the window: 150 on the left, 800 wide, 150 on the right. Its y is
  // also a window coordinate, 300 below the top of the list frame.
  list_placeholder = new QelLabel(150, 497, 800, 40);
  list_placeholder->set_text(t.design_placeholder);
  list_placeholder->set_back_color(window_back);
  list_placeholder->set_fore_color(placeholder_fore);
  list_placeholder->set_font_size(text_size);
  list_frame->end();

  status_bar = new QelStatus(0, status_y, form_w, status_h);
  end();

  on_close = [this] { form_close(); };
  on_create = [this] { form_create(); };
}

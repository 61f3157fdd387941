// The notification-area icon: a small window of the program's own that the desktop's
// tray host embeds, its tooltip, its popup menu built from the menu model each time it
// opens, and the balloon at the end of a run (a desktop notification). Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Menu_Item.H>

#include "app/tray_menu.h"

class Fl_Window;

namespace rv {

struct Tray {
  Fl_Window* window = nullptr;  // the icon's window; null before creation and after removal
  std::string tip;              // the tooltip, already cut to what it holds
  std::vector<TrayItem> menu;   // the model last handed over
  bool shown = false;           // a tray host has the icon
};

// Text limits, in UTF-16 units as the notification areas count them.
constexpr size_t tray_tip_units = 127;
constexpr size_t tray_title_units = 63;
constexpr size_t tray_text_units = 255;

Tray& tray();
// Gets every command id chosen in the icon's menu (and 52000 for a double click); an
// empty handler ignores them.
extern std::function<void(int)> tray_handler;
// Told, from the event loop, when the icon comes (true) or goes (false) with a tray
// host; an empty one is not told.
extern std::function<void(bool)> tray_presence;

// Creates the icon's window and hands it to the tray host; true when the icon is
// shown. Without a tray host the window stays, unmapped, and docks as soon as one
// appears; a host that restarts gets it again.
bool tray_create();
bool tray_shown();
// Hands the icon to the tray host again; shown follows the result.
bool tray_add();
void tray_set_tip(const std::string& text);
void tray_notify(const std::string& title, const std::string& text);
void tray_remove();
void tray_set_menu(const std::vector<TrayItem>& items);
// Opens the model's menu at the pointer; the chosen id reaches the handler afterwards.
void tray_show_menu();

// A model as an FLTK popup menu: texts shown as they are (no shortcut underlines, no
// symbols), information lines greyed, submenus in place; each item's user data is its
// command id. The labels live in `labels`.
struct TrayPopup {
  std::deque<std::string> labels;
  std::vector<Fl_Menu_Item> items;
};
TrayPopup tray_popup(const std::vector<TrayItem>& items);

// The longest start of the UTF-8 text that fits in `units` UTF-16 units, whole
// characters only.
std::string fit_utf16(const std::string& text, size_t units);

}  // namespace rv

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstring>

#include "app/language.h"
#include "app/run_app.h"
#include "app/tray.h"
#include "engine/store/files.h"
#include "engine/text/texts.h"
#include "forms/message_text.h"

namespace rv {
namespace {

// The items' data: each names its language in itself, in both builds.
const char spanish_code[] = "es";
const char english_code[] = "en";

const int bar_height = 26;

std::string item_path(const char* code) {
  return language_texts().menu + (std::strcmp(code, "es") == 0 ? "/Español" : "/English");
}

}  // namespace

const LanguageTexts& language_texts() {
  static const LanguageTexts spanish{
      "Idioma",
      "La aplicación se volverá a abrir en English. Lo que no esté guardado se perderá.",
      "Cancelar", "Aceptar"};
  static const LanguageTexts english{
      "Language", "The app will reopen in Español. Anything not saved will be lost.", "Cancel",
      "OK"};
  return texts().lang == "es" ? spanish : english;
}

Fl_Menu_Bar* find_menu_bar(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (Fl_Menu_Bar* bar = dynamic_cast<Fl_Menu_Bar*>(child)) return bar;
    if (Fl_Group* inner = child->as_group()) {
      if (Fl_Menu_Bar* bar = find_menu_bar(inner)) return bar;
    }
  }
  return nullptr;
}

void add_language_menu(void*) {
  if (!Fl::first_window()) return;
  // A modal box shown before the main window (the already-open message) is no place for
  // the menu: look again once it has gone.
  // Nor is the notification-area icon's own little window.
  Fl_Window* window = Fl::first_window();
  while (window && (window->modal() || window == tray().window))
    window = Fl::next_window(window);
  if (!window) {
    Fl::add_timeout(0.05, add_language_menu, nullptr);
    return;
  }
  Fl_Menu_Bar* bar = find_menu_bar(window);
  if (!bar) {
    // Room for the bar at the top, every child moved down unchanged: with its resizable
    // in force FLTK would stretch the children to the taller window first.
    Fl_Widget* resizable = window->resizable();
    window->resizable(nullptr);
    window->resize(window->x(), window->y(), window->w(), window->h() + bar_height);
    for (int i = 0; i < window->children(); ++i) {
      Fl_Widget* child = window->child(i);
      child->resize(child->x(), child->y() + bar_height, child->w(), child->h());
    }
    window->resizable(resizable);
    window->init_sizes();
    Fl_Group::current(window);
    bar = new Fl_Menu_Bar(0, 0, window->w(), bar_height);
    window->end();
  }
  const std::string own = texts().lang;
  for (const char* code : {spanish_code, english_code}) {
    const int flags = FL_MENU_RADIO | (own == code ? FL_MENU_VALUE : 0);
    bar->add(item_path(code).c_str(), 0, on_language_picked, const_cast<char*>(code), flags);
  }
  bar->redraw();
}

void on_language_picked(Fl_Widget* menu, void* data) {
  const std::string code = static_cast<const char*>(data);
  if (code == texts().lang) return;
  const LanguageTexts& t = language_texts();
  if (fl_choice("%s", t.cancel.c_str(), t.ok.c_str(), nullptr,
                qel::message_text(t.confirm).c_str()) != 1) {
    // FLTK moved the radio mark on the pick; it goes back to the language in use.
    if (Fl_Menu_* items = dynamic_cast<Fl_Menu_*>(menu)) {
      const Fl_Menu_Item* own = items->find_item(item_path(texts().lang.c_str()).c_str());
      if (own) items->setonly(const_cast<Fl_Menu_Item*>(own));
      items->redraw();
    }
    return;
  }
  // The folder above APPDATA's stand-in may be missing here too (a fresh home); a
  // failure shows only as a file not written, and the switch goes on.
  create_folders(demos_folder());
  write_file(language_file(), code);
  relaunch_path = other_language_exe();
  for (int i = 0; i < 50; ++i) {
    Fl_Window* window = Fl::first_window();
    if (!window) break;
    window->do_callback(window, window->user_data());
    if (window->shown()) window->hide();
  }
}

}  // namespace rv

// The language choice: each build speaks one language, and the program brings the user
// into the build of the language wanted, the sibling executable beside this one.
#pragma once

#include <string>

class Fl_Group;
class Fl_Menu_Bar;
class Fl_Widget;

namespace rv {

// The language file: the language picked in the menu, kept in demos_folder() (shared by
// redirected data folders).
std::string language_file();
// The language a language file's text names: its first line without the CR, LF and
// blanks at its end, counting only when exactly "es" or "en"; "" otherwise.
std::string language_in_file(const std::string& text);
// "es" when the system's interface language is Spanish (any country), else "en".
std::string system_language();
// The language file's language, else the system's.
std::string wanted_language();

// The sibling build's executable, in the folder of the running one.
std::string other_language_exe();
// Starts the program at `path` with this process's arguments but "-iconic", detached,
// marked as handed over. True when it was started.
bool relaunch(const std::string& path);

// Runs first in main: when the wanted language is the sibling's and the sibling can be
// started, this process becomes the sibling (same arguments, environment and standard
// streams). A start that was itself handed over keeps to its own build. Otherwise arms
// add_language_menu for the event loop's first turn.
void check_language();

// The texts of the language menu and its confirmation, in the build's language.
struct LanguageTexts {
  std::string menu;     // the menu title, followed by "/" in item paths
  std::string confirm;  // asked before switching
  std::string cancel;   // answer 0
  std::string ok;       // answer 1
};
const LanguageTexts& language_texts();

// FLTK timeout: adds the language menu with its two radio items ("Español", "English";
// the build's own one on) to the menu bar of the first shown window that is not modal
// (while only modal ones are shown, it looks again shortly; with none shown it adds
// nothing). A window without a menu bar gets one, 26 pixels high, above its children.
// The argument is not read.
void add_language_menu(void*);
// The first menu bar in the group's subtree, depth first in child order; null when none.
Fl_Menu_Bar* find_menu_bar(Fl_Group* group);
// The language items' callback; data is the picked item's code, "es" or "en". Picking
// the other language asks first; confirmed, it writes the language file, sets
// relaunch_path to the sibling and closes the windows so the event loop ends.
void on_language_picked(Fl_Widget* menu, void* data);

// What main does once the event loop has ended: when relaunch_path is set, gives up the
// single-instance lock and starts the sibling.
void relaunch_if_switched();

}  // namespace rv

// The texts of the notification-area icon, its menu and the start-at-login entry, in
// the language of the build's text table.
#pragma once

#include <string>

namespace rv {

struct TrayTexts {
  std::string title;           // first tooltip line and balloon title; the entry's name
  std::string next_line;       // {0}: when the next backup runs
  std::string last_line;       // {0}: when the last one ran
  std::string row_joiner;      // between a row's label and its state
  std::string server_open, server_close;  // around a database row's server
  std::string row_backup;      // submenu of a row: back it up now
  std::string row_folder;      // submenu of a row: open its folder
  std::string running_line;    // {0} of {1}
  std::string backup_now;
  std::string open_backups;
  std::string open_window;
  std::string quit;
  std::string cut_mark;        // ends an error text that was cut
};

const TrayTexts& tray_texts();

}  // namespace rv

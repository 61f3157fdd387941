// The saved settings and settings.tsv, the file that keeps them with the remembered
// rows of the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// The panel address used when the settings name none (a setting of the build).
std::string default_panel_address();

struct Settings {
  std::string base = default_panel_address();
  std::string folder;
  int32_t every = 24;  // one of every_choices
  int32_t hour = 3;    // 0..23
  int32_t wday = 0;    // 0..6, Monday = 0
  int32_t days = 3;    // days a stored file stays; 0 keeps every file
  bool fresh = false;  // ask the panel for a new backup first
  bool fs = false;     // new panel backups include the filestore
  bool login = false;  // start at login
  int64_t next = 0;    // next scheduled run; 0 = none
  int64_t last = 0;    // last run; 0 = never
  std::vector<Server> servers;
};

// The whole file text. Passwords, row folders and run-time row fields are not written.
std::string settings_text(const Settings& settings, const std::vector<Row>& rows);

// Reads a file text. Servers and rows are emptied first; every other field changes
// only when its key occurs.
void parse_settings(const std::string& text, Settings& settings, std::vector<Row>& rows);

}  // namespace rv

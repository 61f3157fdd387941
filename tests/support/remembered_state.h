// What a settings.tsv written by the program remembers of one row, read as the program
// reads it at its next start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/store/settings.h"
#include "support/file_text.h"

// The state remembered for the row `id`; -1 when the file has no such row.
inline int32_t remembered_state(const std::string& settings_path, int32_t id) {
  rv::Settings settings;
  std::vector<rv::Row> rows;
  rv::parse_settings(read_text(settings_path), settings, rows);
  for (const rv::Row& row : rows)
    if (row.id == id) return row.state;
  return -1;
}

// The notification-area icon's menu as a plain tree of values, independent of any
// window system, and a text signature so the tray only gets a menu that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

struct TrayItem {
  std::string text;       // UTF-8; empty for a separator
  int32_t id = 0;         // command sent when chosen; 0 = no command
  bool enabled = true;    // false for information lines, shown greyed
  bool separator = false;
  int32_t state = -1;     // the RowState of the row the item stands for, else -1
  std::vector<TrayItem> children;  // the submenu; empty for a plain item

  static TrayItem command(const std::string& text, int32_t id);
  static TrayItem info(const std::string& text);
  static TrayItem divider();
};

// Command ids: the row's position travels in the last three decimal digits.
constexpr int32_t tray_row_backup = 1000;   // + row position
constexpr int32_t tray_row_folder = 2000;   // + row position
constexpr int32_t tray_backup_now = 50000;
constexpr int32_t tray_open_backups = 51000;
constexpr int32_t tray_open_window = 52000;
constexpr int32_t tray_quit = 53000;
constexpr int32_t tray_hide = 54000;        // known to the handler; no item carries it
constexpr size_t tray_max_rows = 25;
constexpr size_t tray_message_bytes = 90;

// The menu for the rows (marked ones only, at most 25), the run's progress (current of
// total) or the back-up command, the next and last run times relative to now.
std::vector<TrayItem> tray_menu(const std::vector<Row>& rows, bool running, int current,
                                int total, int64_t next, int64_t last, int64_t now);

// Text, id and state of every item with its children's signature in braces; the
// enabled and separator flags are not part of it.
std::string tray_signature(const std::vector<TrayItem>& items);

}  // namespace rv

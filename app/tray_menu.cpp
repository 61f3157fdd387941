/*
 * Builds the tray menu as a tree of plain values and flattens such a tree into text that can be
 * compared. tray_menu puts the run times first, then a row_item submenu for each marked row up to
 * the limit, then the general commands. A row's command ids hold its index in the full row list,
 * so they stay right only while that list keeps its order.
 */
#include "app/tray_menu.h"

#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {

TrayItem TrayItem::command(const std::string& text, int32_t id) {
  TrayItem item;
  item.text = text;
  item.id = id;
  return item;
}

TrayItem TrayItem::info(const std::string& text) {
  TrayItem item;
  item.text = text;
  item.enabled = false;
  return item;
}

TrayItem TrayItem::divider() {
  TrayItem item;
  item.separator = true;
  return item;
}

namespace {

TrayItem row_item(const Row& row, size_t position, int64_t now) {
  const Texts& t = texts();
  std::string label = row.name;
  if (row.server_id != 0) label += t.tray_server_open + row.odoo_version + t.tray_server_close;
  TrayItem item;
  item.text = label + t.tray_row_joiner + state_text(row, now);
  item.state = row.state;
  const int32_t i = static_cast<int32_t>(position);
  // The row at position 3 gets ids 1003 and 2003. Position 1000 would give 2000 here, which is the
  // folder command of row 0.
  item.children.push_back(TrayItem::command(t.tray_row_backup, tray_row_backup + i));
  item.children.push_back(TrayItem::command(t.tray_row_folder, tray_row_folder + i));
  if (row.state == failed && !row.message.empty()) {
    std::string message = row.message;
    if (message.size() > tray_message_bytes) {
      // Back to a character's first byte, so the cut never leaves half a character.
      size_t keep = tray_message_bytes;
      while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;
      message = message.substr(0, keep) + t.tray_cut_mark;
    }
    item.children.push_back(TrayItem::divider());
    item.children.push_back(TrayItem::info(message));
  }
  return item;
}

}  // namespace

std::vector<TrayItem> tray_menu(const std::vector<Row>& rows, bool running, int current,
                                int total, int64_t next, int64_t last, int64_t now) {
  const Texts& t = texts();
  std::vector<TrayItem> items;
  items.push_back(TrayItem::info(
      format(t.next_backup, {next < 1 ? t.time_never : when_text(next, now)})));
  items.push_back(TrayItem::info(format(t.status_last, {when_text(last, now)})));
  items.push_back(TrayItem::divider());
  size_t row_items = 0;
  // Unmarked rows use up a position but not the limit: with rows 0 and 2 marked, the second
  // submenu carries 1002, not 1001.
  for (size_t i = 0; i < rows.size() && row_items < tray_max_rows; ++i) {
    if (!rows[i].marked) continue;
    items.push_back(row_item(rows[i], i, now));
    ++row_items;
  }
  if (row_items > 0) items.push_back(TrayItem::divider());
  if (running)
    items.push_back(TrayItem::info(
        format(t.tray_running_line, {std::to_string(current), std::to_string(total)})));
  else
    items.push_back(TrayItem::command(t.tray_backup_now, tray_backup_now));
  items.push_back(TrayItem::command(t.tray_open_backups, tray_open_backups));
  items.push_back(TrayItem::command(t.tray_open_window, tray_open_window));
  items.push_back(TrayItem::divider());
  items.push_back(TrayItem::command(t.tray_quit, tray_quit));
  return items;
}

// Walks depth first, so a changed time, progress count or row state anywhere in the tree changes
// the result.
std::string tray_signature(const std::vector<TrayItem>& items) {
  std::string out;
  for (const TrayItem& item : items) {
    out += item.text;
    out += '|';
    out += std::to_string(item.id);
    out += '|';
    out += std::to_string(item.state);
    out += '{';
    out += tray_signature(item.children);
    out += '}';
  }
  return out;
}

}  // namespace rv

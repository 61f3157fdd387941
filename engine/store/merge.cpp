/*
 * Replaces one source's rows with a fresh listing and leaves the other sources' rows in their
 * order. merge_listing picks out the old rows by server_id, has merge_rows carry over what was
 * remembered, and puts the result back as one block.
 */
#include "engine/store/merge.h"

namespace rv {

std::vector<Row> merge_rows(const std::vector<Row>& remembered, const std::vector<Row>& fresh) {
  std::vector<Row> out;
  out.reserve(fresh.size());
  for (const Row& f : fresh) {
    const Row* match = nullptr;
    for (const Row& r : remembered) {
      if (r.id == f.id || r.name == f.name) {
        match = &r;
        break;
      }
    }
    if (!match) {
      out.push_back(f);
      continue;
    }
    Row row = *match;
    row.id = f.id;
    row.name = f.name;
    row.odoo_version = f.odoo_version;
    row.status = f.status;
    // Reads the fresh row's own server_id, so a server's listing must have it set before the
    // merge.
    if (f.server_id > 0) row.backup_file_size = f.backup_file_size;  // the database's size now
    out.push_back(row);
  }
  return out;
}

std::vector<Row> merge_listing(const std::vector<Row>& rows, const std::vector<Row>& fresh,
                               int32_t source) {
  std::vector<Row> old;
  for (const Row& r : rows)
    if (r.server_id == source) old.push_back(r);
  std::vector<Row> block = merge_rows(old, fresh);
  // New rows need the mark too, or the next listing would not find them.
  for (Row& r : block) r.server_id = source;

  std::vector<Row> out;
  out.reserve(rows.size() + block.size());
  bool placed = false;
  auto place = [&] {
    out.insert(out.end(), block.begin(), block.end());
    placed = true;
  };
  for (const Row& r : rows) {
    if (r.server_id == source) {
      // With rows P, A1, B1, A2 and a fresh A1 alone, the result is P, A1, B1: the block goes in
      // once and later rows of the source are dropped.
      if (!placed) place();
      continue;
    }
    if (source == 0 && !placed) place();
    out.push_back(r);
  }
  // Covers an empty list and a server with no earlier rows.
  if (!placed) place();
  return out;
}

}  // namespace rv

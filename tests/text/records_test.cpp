// The plain records: their defaults and that copies are deep.
#include <gtest/gtest.h>

#include <utility>

#include "engine/records.h"

namespace {

// The arrays list the names in numeric order: states run from 0 to 7, event kinds from 1 to 6.
// Inserting a name in the middle of either enum shifts the later numbers and fails here.
TEST(Records, StateAndKindNumbers) {
  const int states[] = {rv::idle,        rv::queued, rv::creating, rv::searching,
                        rv::downloading, rv::saved,  rv::present,  rv::failed};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(states[i], i);
  const int kinds[] = {rv::update, rv::found, rv::stored, rv::finished, rv::listing, rv::test};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kinds[i], i + 1);
}

// Covers what a record holds when code fills in just some of its fields.
TEST(Records, Defaults) {
  const rv::Row row;
  EXPECT_EQ(row.id, 0);
  EXPECT_EQ(row.server_id, 0);
  EXPECT_TRUE(row.marked);  // a new row starts marked
  EXPECT_EQ(row.state, rv::idle);
  EXPECT_EQ(row.backup_id, 0);
  EXPECT_FALSE(row.backup_include_filestore);
  EXPECT_EQ(row.stored_at, 0);
  EXPECT_EQ(row.stored_size, 0);
  EXPECT_EQ(row.download_total, 0);
  EXPECT_EQ(row.download_done, 0);
  EXPECT_TRUE(row.name.empty() && row.folder.empty() && row.message.empty() &&
              row.local_path.empty() && row.part_path.empty());

  // A new server connects as root on port 22 and without a password unless told otherwise.
  const rv::Server server;
  EXPECT_EQ(server.id, 0);
  EXPECT_EQ(server.user, "root");
  EXPECT_EQ(server.port, 22);
  EXPECT_FALSE(server.use_password);
  EXPECT_TRUE(server.password.empty() && server.key_file.empty() && server.host.empty());

  const rv::Job job;
  EXPECT_EQ(job.id, 0);
  EXPECT_EQ(job.server_id, 0);
  EXPECT_TRUE(job.name.empty());

  const rv::Ev ev;
  // Event kinds start at 1, so a default event matches none of them.
  EXPECT_EQ(ev.kind, 0);
  EXPECT_EQ(ev.id, 0);
  EXPECT_EQ(ev.state, 0);
  EXPECT_EQ(ev.size, 0);
  EXPECT_EQ(ev.total, 0);
  EXPECT_FALSE(ev.include_filestore);
  EXPECT_TRUE(ev.rows.empty() && ev.text.empty() && ev.file.empty());
}

TEST(Records, EventCopiesAreDeep) {
  rv::Ev source;
  source.kind = rv::listing;
  source.server_id = 3;
  rv::Row row;
  row.id = -7;
  row.name = "ventas";
  source.rows.push_back(row);

  // Copying the event copies its rows as well. Renaming, unmarking and adding rows in the copy
  // must leave the source with its single row as it was.
  rv::Ev copy = source;
  copy.rows[0].name = "changed";
  copy.rows[0].marked = false;
  copy.rows.push_back(row);
  EXPECT_EQ(source.rows.size(), 1u);
  EXPECT_EQ(source.rows[0].name, "ventas");
  EXPECT_TRUE(source.rows[0].marked);

  // A heap copy, as events cross threads, outlives its source.
  rv::Ev* heap = new rv::Ev(source);
  // If the heap copy shared its rows with the source, this would empty it and at(0) would throw.
  source.rows.clear();
  EXPECT_EQ(heap->rows.at(0).id, -7);
  delete heap;

  // copy held two rows, the one taken from source and the one added, and both arrive with the
  // move.
  rv::Ev moved = std::move(copy);
  EXPECT_EQ(moved.rows.size(), 2u);
  EXPECT_EQ(moved.kind, rv::listing);
}

}  // namespace

// Merging one source's fresh listing into the list.
#include <gtest/gtest.h>

#include "engine/store/merge.h"

namespace {

rv::Row row(int32_t id, const std::string& name, int32_t server = 0) {
  rv::Row r;
  r.id = id;
  r.name = name;
  r.server_id = server;
  r.odoo_version = "old-version";
  r.status = "old-status";
  return r;
}

// A remembered row with what the program keeps about it.
rv::Row remembered(int32_t id, const std::string& name, int32_t server = 0) {
  rv::Row r = row(id, name, server);
  r.marked = false;
  r.state = rv::saved;
  r.message = "kept message";
  r.local_path = "/b/" + name;
  r.stored_at = 77;
  r.stored_size = 88;
  r.backup_file_size = 99;
  r.backup_filename = name + ".zip";
  return r;
}

rv::Row fresh(int32_t id, const std::string& name, int32_t server = 0) {
  rv::Row r = row(id, name, server);
  r.odoo_version = "18.0";
  r.status = "running";
  r.backup_file_size = 555;
  return r;
}

std::vector<std::string> names(const std::vector<rv::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name + "@" + std::to_string(r.server_id));
  return out;
}

TEST(Merge, RowsMatchByIdOrName) {
  const std::vector<rv::Row> old = {remembered(1, "alpha"), remembered(2, "beta")};
  // Renamed on the panel (same id), and re-created (new id, same name).
  const auto merged = rv::merge_rows(old, {fresh(1, "alpha-2"), fresh(9, "beta"), fresh(5, "new")});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].id, 1);
  EXPECT_EQ(merged[0].name, "alpha-2");
  EXPECT_FALSE(merged[0].marked);
  EXPECT_EQ(merged[0].state, rv::saved);
  EXPECT_EQ(merged[0].local_path, "/b/alpha");
  EXPECT_EQ(merged[0].odoo_version, "18.0");
  EXPECT_EQ(merged[0].status, "running");
  EXPECT_EQ(merged[0].backup_file_size, 99);  // a panel row keeps its remembered size
  EXPECT_EQ(merged[1].id, 9);
  EXPECT_EQ(merged[1].message, "kept message");
  EXPECT_EQ(merged[1].local_path, "/b/beta");
  EXPECT_TRUE(merged[2].marked);  // new: the fresh row itself
  EXPECT_EQ(merged[2].state, rv::idle);
}

TEST(Merge, EarlierNameMatchWinsOverLaterIdMatch) {
  const std::vector<rv::Row> old = {remembered(1, "x"), remembered(2, "y")};
  const auto merged = rv::merge_rows(old, {fresh(2, "x")});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].local_path, "/b/x");
  EXPECT_EQ(merged[0].id, 2);
  // One remembered row can serve several fresh rows.
  const auto twice = rv::merge_rows(old, {fresh(7, "y"), fresh(2, "z")});
  EXPECT_EQ(twice[0].local_path, "/b/y");
  EXPECT_EQ(twice[1].local_path, "/b/y");
}

TEST(Merge, DatabaseTakesTheFreshSize) {
  const auto merged = rv::merge_rows({remembered(-3, "erp", 5)}, {fresh(-3, "erp", 5)});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_FALSE(merged[0].marked);
  EXPECT_EQ(merged[0].backup_file_size, 555);
}

TEST(Merge, ListingPlacesTheBlock) {
  const std::vector<rv::Row> list = {remembered(1, "p1"), remembered(2, "p2"),
                                     remembered(-1, "d1", 5), remembered(-2, "d2", 5)};
  // A server listed again: its block in place of its rows.
  auto out = rv::merge_listing(list, {fresh(-1, "d1", 5), fresh(-3, "d3", 5)}, 5);
  EXPECT_EQ(names(out), (std::vector<std::string>{"p1@0", "p2@0", "d1@5", "d3@5"}));
  EXPECT_FALSE(out[2].marked);
  EXPECT_EQ(out[2].local_path, "/b/d1");
  EXPECT_TRUE(out[3].marked);

  // A server listed for the first time goes to the end.
  out = rv::merge_listing(list, {fresh(-9, "e1", 7)}, 7);
  EXPECT_EQ(names(out), (std::vector<std::string>{"p1@0", "p2@0", "d1@5", "d2@5", "e1@7"}));

  // The panel's block always goes first.
  const std::vector<rv::Row> servers_first = {remembered(-1, "d1", 5), remembered(1, "p1"),
                                              remembered(-4, "f1", 6), remembered(2, "p2")};
  out = rv::merge_listing(servers_first, {fresh(2, "p2"), fresh(1, "p1")}, 0);
  EXPECT_EQ(names(out), (std::vector<std::string>{"p2@0", "p1@0", "d1@5", "f1@6"}));

  // A server's block sits where its first row was, between other sources' rows.
  const std::vector<rv::Row> mixed = {remembered(1, "p1"), remembered(-1, "d1", 5),
                                      remembered(-4, "f1", 6), remembered(-2, "d2", 5)};
  out = rv::merge_listing(mixed, {fresh(-2, "d2", 5)}, 5);
  EXPECT_EQ(names(out), (std::vector<std::string>{"p1@0", "d2@5", "f1@6"}));

  // An empty listing removes that source's rows and nothing else.
  out = rv::merge_listing(list, {}, 0);
  EXPECT_EQ(names(out), (std::vector<std::string>{"d1@5", "d2@5"}));
  out = rv::merge_listing(list, {}, 5);
  EXPECT_EQ(names(out), (std::vector<std::string>{"p1@0", "p2@0"}));

  // An empty list: the result is the block, every row of the source.
  out = rv::merge_listing({}, {fresh(-1, "d1", 0)}, 5);
  EXPECT_EQ(names(out), (std::vector<std::string>{"d1@5"}));
}

}  // namespace

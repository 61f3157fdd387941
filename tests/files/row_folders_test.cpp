// The rows' folder keys: the plain layout where safe names do not collide, distinct keys
// where they do, the same key for a row whatever the order of the list, and retention
// that keeps the newest copy of each of two rows whose names once shared a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "engine/store/downloaded.h"
#include "engine/store/row_folders.h"

namespace {

rv::Row panel_row(int32_t id, const std::string& name) {
  rv::Row r;
  r.id = id;
  r.name = name;
  return r;
}

rv::Row db_row(int32_t server_id, const std::string& name) {
  rv::Row r;
  r.id = -static_cast<int32_t>(rv::name_hash(name) % 1000) - server_id * 1000;
  r.server_id = server_id;
  r.name = name;
  return r;
}

rv::Server server(int32_t id, const std::string& name) {
  rv::Server s;
  s.id = id;
  s.name = name;
  return s;
}

std::string renamed(const std::string& plain, const std::string& exact) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", rv::name_hash(exact));
  return plain + "~" + hex;
}

TEST(RowFolders, KeysForEachKindOfRow) {
  const std::vector<rv::Server> servers = {server(4, "Caja: central"), server(5, "otro"),
                                           server(6, "")};
  struct Case {
    std::vector<rv::Row> rows;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      // No collision: exactly the safe names, a database below its server's folder.
      {{panel_row(5, "acme"), panel_row(11, "mi instancia/1"), db_row(4, "ventas/2024:q1"),
        db_row(5, "ventas/2024:q1")},
       {"acme", "mi instancia_1", "Caja_ central/ventas_2024_q1", "otro/ventas_2024_q1"}},
      // Colliding safe names: the smaller exact name keeps the plain text.
      {{panel_row(21, "a:b"), panel_row(22, "a/b")}, {renamed("a_b", "a:b"), "a_b"}},
      {{db_row(4, "sales?2024"), db_row(4, "sales:2024")},
       {"Caja_ central/" + renamed("sales_2024", "sales?2024"), "Caja_ central/sales_2024"}},
      // A name that needed no change keeps it, whatever else collides with it.
      {{panel_row(1, "a:b"), panel_row(2, "a_b"), panel_row(3, "a/b")},
       {renamed("a_b", "a:b"), "a_b", renamed("a_b", "a/b")}},
      // Trimmed ends and empty names collide too.
      {{panel_row(1, "db."), panel_row(2, "db"), panel_row(3, ""), panel_row(4, "..")},
       {renamed("db", "db."), "db", "_", renamed("_", "..")}},
      // Panel rows and each server's databases never collide with each other.
      {{panel_row(1, "x:y"), db_row(4, "x?y"), db_row(5, "x/y")},
       {"x_y", "Caja_ central/x_y", "otro/x_y"}},
      // No server, or one without a name: no key, and no part in any collision.
      {{db_row(9, "a:b"), db_row(6, "a?b"), db_row(4, "a/b")}, {"", "", "Caja_ central/a_b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rv::row_folders(c.rows, servers), c.keys);
}

TEST(RowFolders, ServersThatCollideGetTheirOwnFolders) {
  const std::vector<rv::Server> servers = {server(2, "prod?1"), server(1, "prod:1"),
                                           server(3, "prod_1"), server(2, "ignored: later")};
  const std::vector<rv::Row> rows = {db_row(1, "tienda"), db_row(2, "tienda"),
                                     db_row(3, "tienda")};
  EXPECT_EQ(rv::row_folders(rows, servers),
            (std::vector<std::string>{renamed("prod_1", "prod:1") + "/tienda",
                                      renamed("prod_1", "prod?1") + "/tienda",
                                      "prod_1/tienda"}));
  // A server's folder is the same whether or not its rows are listed.
  EXPECT_EQ(rv::row_folders({db_row(2, "otra")}, servers),
            std::vector<std::string>{renamed("prod_1", "prod?1") + "/otra"});
}

TEST(RowFolders, EqualNamesAndTakenSuffixesStayDistinct) {
  // Two instances of one name are told apart by id; a row literally named like the
  // other's renamed key pushes that one to its next candidate.
  const std::string literal = renamed("a_b", "a/b");
  const auto keys = rv::row_folders(
      {panel_row(6, "acme"), panel_row(5, "acme"), panel_row(1, "a/b"), panel_row(2, "a_b"),
       panel_row(3, literal)},
      {});
  EXPECT_EQ(keys[1], "acme");
  EXPECT_EQ(keys[0], renamed("acme", "acme"));
  EXPECT_EQ(keys[3], "a_b");
  EXPECT_EQ(keys[4], literal);
  EXPECT_EQ(keys[2], renamed("a_b", "a/b~2"));
}

TEST(RowFolders, ShuffledListsGiveEveryRowTheSameDistinctKey) {
  // Names from a few letters and the characters safe_name replaces or trims, so that
  // most of them collide, on two colliding servers and the panel.
  std::mt19937 random(7);
  const std::string letters = "ab_:?/. *";
  std::set<std::pair<int32_t, std::string>> seen;
  std::vector<rv::Row> rows;
  while (rows.size() < 300) {
    std::string name;
    for (size_t n = 1 + random() % 4; n > 0; --n) name += letters[random() % letters.size()];
    const int32_t server_id = static_cast<int32_t>(random() % 3);
    if (!seen.insert({server_id, name}).second) continue;
    rows.push_back(server_id == 0 ? panel_row(static_cast<int32_t>(rows.size()) + 1, name)
                                  : db_row(server_id, name));
  }
  std::vector<rv::Server> servers = {server(1, "s:1"), server(2, "s/1")};
  std::map<std::pair<int32_t, std::string>, std::string> first;
  {
    const auto keys = rv::row_folders(rows, servers);
    ASSERT_EQ(keys.size(), rows.size());
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) first[{rows[i].server_id, rows[i].name}] = keys[i];
  }
  for (int round = 0; round < 20; ++round) {
    std::shuffle(rows.begin(), rows.end(), random);
    std::shuffle(servers.begin(), servers.end(), random);
    const auto keys = rv::row_folders(rows, servers);
    for (size_t i = 0; i < rows.size(); ++i)
      ASSERT_EQ(keys[i], (first[{rows[i].server_id, rows[i].name}])) << rows[i].name;
  }
}

TEST(RowFolders, RetentionKeepsTheNewestCopyOfEachRow) {
  // "a/b" and "a:b" once shared the folder a_b, so retention saw one row and kept one
  // newest copy for both; with their own keys each keeps its last copy.
  const auto keys = rv::row_folders({panel_row(21, "a/b"), panel_row(22, "a:b")}, {});
  ASSERT_NE(keys[0], keys[1]);
  const int64_t day = 86400;
  std::vector<rv::Downloaded> list;
  rv::add_downloaded(list, {keys[0], "/r/" + keys[0] + "/old.zip", 10 * day, 1});
  rv::add_downloaded(list, {keys[1], "/r/" + keys[1] + "/only.zip", 11 * day, 1});
  rv::add_downloaded(list, {keys[0], "/r/" + keys[0] + "/new.zip", 12 * day, 1});
  const auto removed = rv::prune_downloaded(list, 30 * day, 3);
  EXPECT_EQ(removed, std::vector<std::string>{"/r/" + keys[0] + "/old.zip"});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].path, "/r/" + keys[1] + "/only.zip");
  EXPECT_EQ(list[1].path, "/r/" + keys[0] + "/new.zip");
}

}  // namespace

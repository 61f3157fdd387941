// The demo rows that the screenshots and the UI self-test start from.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "diagnostics/demo_rows.h"
#include "engine/ssh/databases.h"
#include "support/build_language.h"

namespace {

// Fixed, so that stored times can be checked exactly. As Unix seconds it is 2026-11-23 02:13:20
// UTC, the day named in three of the panel files.
const int64_t now = 1795400000;

std::string word() { return es_en("Respaldos Vantory", "Vantory backups"); }

// Compares rows 0 to 4 field by field with a literal table; rows 5 and 6 are databases, which the
// next test checks.
TEST(DemoRows, FivePanelInstancesAsTheTableGivesThem) {
  const std::vector<rv::Row> rows = rv::demo_rows(now);
  ASSERT_EQ(rows.size(), 7u);
  const struct {
    int32_t id;
    const char* name;
    const char* version;
    int32_t state;
    // The age is in seconds before now, so 97200 means stored 27 hours ago; the idle row has no
    // stored copy and its 0 is not used. The size is expected as the backup's file size and,
    // unless the row is idle, as the stored size too.
    int64_t age, size;
    const char* file;
    bool marked;
  } table[] = {
      {12, "tienda-online", "19.0", rv::saved, 10800, 851443712,
       "tienda-online_20261123_030012.zip", true},
      {14, "erp-empresa", "18.0", rv::saved, 10800, 2462056448,
       "erp-empresa_20261123_030144.zip", true},
      {17, "crm-ventas", "17.0", rv::present, 10800, 161480704, "crm-ventas_20261123_030201.zip",
       true},
      {21, "pruebas-v20", "20.0", rv::idle, 0, 100663296, "pruebas-v20_20261120_030005.zip",
       false},
      {23, "academia", "18.0", rv::saved, 97200, 451936256, "academia_20261122_030320.zip", true},
  };
  for (size_t i = 0; i < 5; ++i) {
    const auto& e = table[i];
    const rv::Row& r = rows[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(r.id, e.id);
    EXPECT_EQ(r.server_id, 0);
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.odoo_version, e.version);
    EXPECT_EQ(r.status, "running");
    EXPECT_EQ(r.state, e.state);
    EXPECT_EQ(r.marked, e.marked);
    EXPECT_EQ(r.backup_id, e.id * 10);
    EXPECT_EQ(r.backup_filename, e.file);
    EXPECT_EQ(r.backup_file_size, e.size);
    // The minute ends in the last digit of the id: 14 gives 03:04, 21 gives 03:01. The time in the
    // file name is a separate value.
    EXPECT_EQ(r.backup_created_at,
              "2026-11-23T03:0" + std::to_string(e.id % 10) + ":12+01:00");
    EXPECT_EQ(r.backup_include_filestore, r.name == "erp-empresa");
    // The folder key is still empty at this stage; the snapshot test expects it filled once
    // load_demo has run.
    EXPECT_TRUE(r.message.empty() && r.folder.empty() && r.part_path.empty());
    EXPECT_EQ(r.download_total, 0);
    EXPECT_EQ(r.download_done, 0);
    if (e.state == rv::idle) {
      EXPECT_EQ(r.stored_at, 0);
      EXPECT_EQ(r.stored_size, 0);
      EXPECT_EQ(r.local_path, "");
    } else {
      EXPECT_EQ(r.stored_at, now - e.age);
      EXPECT_EQ(r.stored_size, e.size);
      EXPECT_EQ(r.local_path,
                "/Users/demo/Documents/" + word() + "/" + e.name + "/" + e.file);
    }
  }
  // Pins the formula above to a literal, for id 12.
  EXPECT_EQ(rows[0].backup_created_at, "2026-11-23T03:02:12+01:00");
}

TEST(DemoRows, TheDemoServersTwoDatabasesStoredAQuarterOfTheirSize) {
  const rv::Server server = rv::demo_server();
  EXPECT_EQ(server.id, 1);
  EXPECT_EQ(server.name, "ubuntu-oficina");
  EXPECT_EQ(server.host, "192.0.2.10");
  EXPECT_EQ(server.user, "root");
  EXPECT_EQ(server.port, 22);
  EXPECT_EQ(server.key_file, "");
  EXPECT_FALSE(server.use_password);
  EXPECT_EQ(server.password, "");

  const std::vector<rv::Row> rows = rv::demo_rows(now);
  // The demo rows must carry the same ids, names and sizes as rows parsed from a server's
  // name|bytes listing.
  const std::vector<rv::Row> listed =
      rv::parse_databases("erp_produccion|1460000000\nnominas|212000000\n", server);
  ASSERT_EQ(listed.size(), 2u);
  // 1460000000 / 4 = 365000000 and 212000000 / 4 = 53000000.
  const int64_t stored[] = {365000000, 53000000};
  for (size_t i = 0; i < 2; ++i) {
    const rv::Row& r = rows[5 + i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.id, listed[i].id);
    EXPECT_EQ(r.id, rv::database_row_id(1, listed[i].name));
    EXPECT_EQ(r.server_id, 1);
    EXPECT_EQ(r.name, listed[i].name);
    EXPECT_EQ(r.backup_file_size, listed[i].backup_file_size);
    EXPECT_EQ(r.state, rv::saved);
    EXPECT_EQ(r.stored_at, now - 10800);
    EXPECT_EQ(r.stored_size, stored[i]);
    // Unlike a panel backup, a database has its server's name as an extra folder level and ends in
    // .dump.
    EXPECT_EQ(r.local_path, "/Users/demo/Documents/" + word() + "/ubuntu-oficina/" + r.name +
                                "/" + r.name + "_20261123_030512.dump");
  }
}

// Every field of a row but stored_at.
auto without_time(const rv::Row& r) {
  // The tuple holds references into r, so the row must outlive it. A field added to Row is
  // compared only once it is listed here too.
  return std::tie(r.id, r.server_id, r.name, r.odoo_version, r.status, r.folder, r.marked,
                  r.backup_id, r.backup_filename, r.backup_created_at, r.backup_file_size,
                  r.backup_include_filestore, r.state, r.message, r.local_path, r.part_path,
                  r.stored_size, r.download_total, r.download_done);
}

// Two calls with the same time must agree in full, which rules out a hidden clock or random value;
// a call one second later may differ only in stored_at.
TEST(DemoRows, ASecondLaterOnlyTheStoredTimesMove) {
  const std::vector<rv::Row> a = rv::demo_rows(now), again = rv::demo_rows(now),
                             b = rv::demo_rows(now + 1);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].name);
    EXPECT_TRUE(without_time(a[i]) == without_time(again[i]));
    EXPECT_EQ(a[i].stored_at, again[i].stored_at);
    EXPECT_TRUE(without_time(a[i]) == without_time(b[i]));
    // Zero marks a row with nothing stored, so it must stay 0 and not become 1.
    EXPECT_EQ(b[i].stored_at, a[i].stored_at == 0 ? 0 : a[i].stored_at + 1);
  }
}

}  // namespace

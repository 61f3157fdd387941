// settings.tsv: writing, reading back, and the reader's clamps and skips.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/store/settings.h"
#include "files/peak_memory.h"

namespace {

// Checks the text form of the settings in memory: rv::settings_text writes a Settings and its
// rows, rv::parse_settings reads them back, and hand-written lines show what the reader clamps,
// skips or keeps. The helpers build rows that fill both saved and unsaved fields, so a round trip
// shows what is kept and what is dropped. Reading replaces the server and row lists but changes a
// single field only when its line is there, which is why most tests start from a default Settings.
// Rows and servers are compared by position, so the order of the sample data matters.
rv::Row panel_row(int32_t id, const std::string& name, int32_t state, bool marked) {
  rv::Row r;
  r.id = id;
  r.name = name;
  r.odoo_version = "17.0";
  r.status = "running";
  r.marked = marked;
  r.state = state;
  r.local_path = "/b/" + name + "/" + name + ".zip";
  r.stored_at = 1000000 - id * 3600;
  r.stored_size = 1000 * id + 7;
  r.backup_id = id * 10;
  r.backup_filename = name + ".zip";
  r.backup_created_at = "2026-11-23T03:00:12+01:00";
  r.backup_file_size = 5000 + id;
  r.folder = name;
  r.part_path = "/b/x.part";
  r.download_total = 9;
  r.download_done = 4;
  return r;
}

// RoundTrip checks these rows by index (0 saved, 2 downloading, 4 failed, 5 the queued database),
// so a new sample belongs at the end.
std::vector<rv::Row> sample_rows() {
  std::vector<rv::Row> rows = {
      panel_row(12, "erp-tienda", rv::saved, true),
      panel_row(15, "erp-empresa", rv::present, true),
      panel_row(21, "crm", rv::downloading, true),
      panel_row(33, "academia", rv::idle, false),
      panel_row(40, "web", rv::failed, true),
  };
  rows[1].backup_include_filestore = true;
  // The TAB must come back as a space; written raw it would shift the fields after the message by
  // one.
  rows[4].message = "malo\tcon tab";
  rv::Row db;
  // Negative ids must survive: the reader drops an inst line for id 0, not for an id below it.
  db.id = -7;
  db.server_id = 1;
  db.name = "erp_produccion";
  db.odoo_version = "ubuntu-oficina";
  db.status = "root@192.0.2.10";
  db.backup_file_size = 1460000000;
  db.state = rv::queued;
  rows.push_back(db);
  return rows;
}

void parse(const std::string& text, rv::Settings& s, std::vector<rv::Row>& rows) {
  rv::parse_settings(text, s, rows);
}

// Starts from a default Settings, so a key that the text lacks or the reader refuses shows its
// default in the result.
rv::Settings parsed(const std::string& text) {
  rv::Settings s;
  std::vector<rv::Row> rows;
  parse(text, s, rows);
  return s;
}

TEST(Settings, Defaults) {
  const rv::Settings s;
  EXPECT_FALSE(s.base.empty());
  EXPECT_EQ(s.base, rv::default_panel_address());
  EXPECT_EQ(s.folder, "");
  EXPECT_EQ(s.every, 24);
  EXPECT_EQ(s.hour, 3);
  EXPECT_EQ(s.wday, 0);
  EXPECT_EQ(s.days, 3);
  EXPECT_FALSE(s.fresh || s.fs || s.login);
  EXPECT_EQ(s.next, 0);
  EXPECT_EQ(s.last, 0);
  EXPECT_TRUE(s.servers.empty());
}

TEST(Settings, TextHasTheKeyLinesInOrder) {
  rv::Settings s;
  // The trailing TAB is trimmed away on writing, not turned into a space at the end of the line.
  s.base = "https://panel.example\t";
  s.folder = "/tmp/x y";
  s.next = -5;
  const std::string text = rv::settings_text(s, {});
  EXPECT_EQ(text,
            "base\thttps://panel.example\nfolder\t/tmp/x y\nevery\t24\nhour\t3\nwday\t0\n"
            "days\t3\nfresh\t0\nfs\t0\nlogin\t0\nnext\t-5\nlast\t0\n");
}

// A text with a TAB or a line end, written as it is, would break its line and give the
// fields after it (or a new line of its own, such as a "base" line) to the reader.
TEST(Settings, EveryWrittenTextIsOneLine) {
  // Each TAB, LF and CR becomes one space and the ends are trimmed. The middle holds a complete
  // "base" line, so a raw LF would give the reader a second address.
  const std::string raw = "\tA\tB\nbase\tevil\rC ";
  const std::string clean = "A B base evil C";
  struct Case {
    const char* field;
    // Picks the field under test, and is applied twice: to the data before writing and to the data
    // read back.
    std::string* (*at)(rv::Settings&, std::vector<rv::Row>&);
  };
  const Case cases[] = {
      {"base", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.base; }},
      {"folder", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.folder; }},
      {"server name", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.servers[0].name; }},
      {"server host", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.servers[0].host; }},
      {"server user", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.servers[0].user; }},
      {"key file", [](rv::Settings& s, std::vector<rv::Row>&) { return &s.servers[0].key_file; }},
      {"row name", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].name; }},
      {"row version", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].odoo_version; }},
      {"row status", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].status; }},
      {"row message", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].message; }},
      {"local path", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].local_path; }},
      {"backup file", [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].backup_filename; }},
      {"created at",
       [](rv::Settings&, std::vector<rv::Row>& r) { return &r[0].backup_created_at; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    rv::Settings s;
    s.base = "https://panel.example";
    rv::Server server;
    server.id = 1;
    // A server line with id 0 or an empty host is skipped by the reader, so both must be set for
    // the server to come back.
    server.host = "127.0.0.1";
    s.servers = {server};
    std::vector<rv::Row> rows = {panel_row(12, "erp", rv::saved, true)};
    *c.at(s, rows) = raw;
    const std::string text = rv::settings_text(s, rows);
    // Eleven key lines, one server and one row make 13; an LF that got through would make it 14.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    rv::Settings back;
    std::vector<rv::Row> back_rows;
    parse(text, back, back_rows);
    // The accessors index element 0 of these lists, so the test has to stop here if either came
    // back empty.
    ASSERT_EQ(back.servers.size(), 1u);
    ASSERT_EQ(back_rows.size(), 1u);
    EXPECT_EQ(*c.at(back, back_rows), clean);
    // For the other fields the address must be untouched: a later "base" line wins, so one that
    // slipped out of the raw text would show here.
    if (std::string(c.field) != "base") {
      EXPECT_EQ(back.base, "https://panel.example");
    }
  }
}

TEST(Settings, RoundTrip) {
  rv::Settings s;
  s.folder = "/tmp/x y";
  s.every = 168;
  s.hour = 22;
  s.wday = 4;
  s.days = 14;
  s.fresh = true;
  s.next = 1234;
  // The user is left unset, so that the default "root" is what gets written and read back.
  rv::Server k;
  k.id = 3;
  k.name = "oficina";
  k.host = "127.0.0.1";
  k.port = 2222;
  k.key_file = "/home/u/.ssh/id_ed25519";
  rv::Server p;
  p.id = 4;
  p.name = "con\tclave";
  p.host = "localhost";
  p.user = "backup";
  p.use_password = true;
  // Must never reach the settings text; after reading, the field is empty while use_password stays
  // set.
  p.password = "secret-pw";
  s.servers = {k, p};
  const std::vector<rv::Row> rows = sample_rows();

  const std::string text = rv::settings_text(s, rows);
  EXPECT_EQ(text.find("secret-pw"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  rv::Settings r;
  // Begins with one stale row, so the size check below fails if the reader appends instead of
  // replacing.
  std::vector<rv::Row> back = {rv::Row()};
  parse(text, r, back);
  EXPECT_EQ(r.base, s.base);
  EXPECT_EQ(r.folder, "/tmp/x y");
  EXPECT_EQ(r.every, 168);
  EXPECT_EQ(r.hour, 22);
  EXPECT_EQ(r.wday, 4);
  EXPECT_EQ(r.days, 14);
  EXPECT_TRUE(r.fresh);
  EXPECT_FALSE(r.fs);
  EXPECT_FALSE(r.login);
  EXPECT_EQ(r.next, 1234);
  EXPECT_EQ(r.last, 0);

  ASSERT_EQ(r.servers.size(), 2u);
  EXPECT_EQ(r.servers[0].id, 3);
  EXPECT_EQ(r.servers[0].port, 2222);
  EXPECT_EQ(r.servers[0].key_file, "/home/u/.ssh/id_ed25519");
  EXPECT_EQ(r.servers[0].user, "root");
  EXPECT_FALSE(r.servers[0].use_password);
  EXPECT_TRUE(r.servers[1].use_password);
  EXPECT_EQ(r.servers[1].name, "con clave");
  EXPECT_EQ(r.servers[1].user, "backup");
  EXPECT_EQ(r.servers[1].password, "");

  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back[i].id, rows[i].id);
    EXPECT_EQ(back[i].name, rows[i].name);
    EXPECT_EQ(back[i].server_id, rows[i].server_id);
    EXPECT_EQ(back[i].marked, rows[i].marked);
    EXPECT_EQ(back[i].local_path, rows[i].local_path);
    EXPECT_EQ(back[i].stored_at, rows[i].stored_at);
    EXPECT_EQ(back[i].stored_size, rows[i].stored_size);
    EXPECT_EQ(back[i].backup_filename, rows[i].backup_filename);
    EXPECT_EQ(back[i].backup_created_at, rows[i].backup_created_at);
    EXPECT_EQ(back[i].backup_file_size, rows[i].backup_file_size);
    // Not saved: rebuilt or refreshed at run time.
    EXPECT_EQ(back[i].folder, "");
    // The sample rows gave these fields values other than the defaults (row 0 has backup_id 120),
    // so a zero here means the value was not carried over.
    EXPECT_EQ(back[i].backup_id, 0);
    EXPECT_EQ(back[i].part_path, "");
    EXPECT_EQ(back[i].download_total, 0);
    EXPECT_EQ(back[i].download_done, 0);
  }
  EXPECT_FALSE(back[3].marked);
  EXPECT_TRUE(back[1].backup_include_filestore);
  EXPECT_FALSE(back[0].backup_include_filestore);
  // States are compared as plain numbers because those numbers are what the file holds:
  // renumbering the enum would change the meaning of files already saved.
  EXPECT_EQ(back[4].state, 7);
  EXPECT_EQ(back[4].message, "malo con tab");
  // Only saved, present and failed survive; a running state is remembered as idle.
  EXPECT_EQ(back[0].state, 5);
  EXPECT_EQ(back[1].state, 6);
  EXPECT_EQ(back[2].state, 0);
  EXPECT_EQ(back[5].state, 0);
  EXPECT_EQ(back[5].backup_file_size, 1460000000);
  EXPECT_EQ(back[5].status, "root@192.0.2.10");
}

TEST(Settings, ReaderClampsNumbers) {
  struct Case {
    std::string line;
    int32_t every, hour, wday, days;
  };
  // A step outside the accepted ones, such as 5, falls back to 24. The "freq" key holds an index
  // that is clamped and then turned into hours: -1 gives 6, 1 gives 12, 2 gives 24 and 9 gives
  // 168. Hours are held to 0 to 23 and weekdays to 0 to 6, while days have no upper limit but the
  // largest int32_t.
  const Case cases[] = {
      {"every\t5", 24, 3, 0, 3},     {"every\t168", 168, 3, 0, 3}, {"every\t12.9", 12, 3, 0, 3},
      {"every\tx", 24, 3, 0, 3},     {"freq\t2", 24, 3, 0, 3},     {"freq\t9", 168, 3, 0, 3},
      {"freq\t-1", 6, 3, 0, 3},      {"freq\t1", 12, 3, 0, 3},     {"hour\t30", 24, 23, 0, 3},
      {"hour\t-2", 24, 0, 0, 3},     {"hour\t 7", 24, 7, 0, 3},    {"wday\t9", 24, 3, 6, 3},
      {"days\t-5", 24, 3, 0, 0},     {"days\t400", 24, 3, 0, 400},
      {"days\t99999999999", 24, 3, 0, 2147483647},
  };
  for (const Case& c : cases) {
    const rv::Settings s = parsed(c.line + "\n");
    EXPECT_EQ(s.every, c.every) << c.line;
    EXPECT_EQ(s.hour, c.hour) << c.line;
    EXPECT_EQ(s.wday, c.wday) << c.line;
    EXPECT_EQ(s.days, c.days) << c.line;
  }
  // 9000000000 does not fit in 32 bits, so times must be parsed and held in 64; negative times are
  // kept, not clamped.
  EXPECT_EQ(parsed("next\t9000000000\nlast\t-3\n").next, 9000000000LL);
  EXPECT_EQ(parsed("last\t-3").last, -3);
}

TEST(Settings, ReaderTakesFieldsAsWritten) {
  EXPECT_FALSE(parsed("fresh\t1\r\n").fresh);  // the CR stays in the field
  // Only the exact text "1" turns a flag on.
  EXPECT_FALSE(parsed("fresh\ttrue\n").fresh);
  EXPECT_TRUE(parsed("fresh\t1\n").fresh);
  // The last line counts even without a line end.
  EXPECT_TRUE(parsed("login\t1\nfs\t1").fs);
  EXPECT_EQ(parsed("folder\t/b\r\n").folder, "/b\r");
  // A key with no TAB after it leaves the field alone, whereas "base" with an empty field, below,
  // clears it.
  EXPECT_EQ(parsed("base\n").base, rv::default_panel_address());
  // Unknown keys are skipped, and keys are case-sensitive.
  EXPECT_EQ(parsed("nonsense\t5\nBASE\tx\n").base, rv::default_panel_address());
  EXPECT_EQ(parsed("base\tx\ty\n").base, "x");
  EXPECT_EQ(parsed("base\t\n").base, "");
  EXPECT_EQ(parsed("hour\t5\nhour\t6\n").hour, 6);  // the later line wins
}

// A caller that reads into a Settings already in use keeps its old single values for missing keys,
// but loses its servers and rows.
TEST(Settings, EmptyTextKeepsFieldsAndEmptiesLists) {
  rv::Settings s;
  s.folder = "/keep";
  s.hour = 9;
  s.servers.resize(2);
  std::vector<rv::Row> rows(3);
  parse("", s, rows);
  EXPECT_EQ(s.folder, "/keep");
  EXPECT_EQ(s.hour, 9);
  EXPECT_TRUE(s.servers.empty());
  EXPECT_TRUE(rows.empty());
}

TEST(Settings, ServerLines) {
  // A line needs eight fields, a non-zero id and a host, so the first three are dropped. Ports are
  // clamped to 1 to 65535: 0 and an empty field give 1, and 70000 gives 65535. Fields past the
  // eighth are ignored.
  const rv::Settings s = parsed(
      "server\t0\tzero\th\t22\tu\t0\t\n"     // id 0
      "server\t2\tnohost\t\t22\tu\t0\t\n"    // empty host
      "server\t3\tshort\th\t22\tu\t0\n"      // 7 fields
      "server\t5\tp0\th\t0\tu\t0\t\n"
      "server\t6\tpe\th\t\t\t1\t/k\textra\n"
      "server\t7\tpbig\th\t70000\tu\tyes\t\n"
      "server\t5\tdup\th2\t22\tu\t0\t\n");
  ASSERT_EQ(s.servers.size(), 4u);
  EXPECT_EQ(s.servers[0].port, 1);
  EXPECT_EQ(s.servers[1].port, 1);
  EXPECT_EQ(s.servers[1].user, "");  // the default "root" does not survive
  EXPECT_TRUE(s.servers[1].use_password);
  EXPECT_EQ(s.servers[1].key_file, "/k");
  EXPECT_EQ(s.servers[2].port, 65535);
  EXPECT_FALSE(s.servers[2].use_password);
  EXPECT_EQ(s.servers[3].name, "dup");  // duplicates are kept in file order
}

TEST(Settings, InstLines) {
  rv::Settings s;
  std::vector<rv::Row> rows;
  // Fifteen fields are the fewest accepted. The sixteenth is the server id, which is 0 when
  // absent, as for this line; a seventeenth is ignored.
  const std::string fifteen = "inst\t9\tn\tv\tst\t1\t3\tm\t/p\t10\t20\tf.zip\tc\t30\t1";
  parse(fifteen + "\n" +
            "inst\t0\tzero\tv\tst\t1\t5\tm\t/p\t10\t20\tf\tc\t30\t1\t0\n" +  // id 0
            "inst\t-4\tdb\tsrv\taddr\t0\t99\t\t\t0\t0\t\t\t77\t0\t2\tmore\n" +
            "inst\t8\tshort\tv\tst\t1\t5\tm\t/p\t10\t20\tf\tc\t30\n",  // 14 fields
        s, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 9);
  EXPECT_EQ(rows[0].server_id, 0);
  EXPECT_EQ(rows[0].state, 3);  // read as written, although never written so
  EXPECT_TRUE(rows[0].marked);
  EXPECT_TRUE(rows[0].backup_include_filestore);
  EXPECT_EQ(rows[0].stored_at, 10);
  EXPECT_EQ(rows[0].stored_size, 20);
  EXPECT_EQ(rows[0].backup_file_size, 30);
  EXPECT_EQ(rows[1].id, -4);
  EXPECT_EQ(rows[1].server_id, 2);
  // The reader does not check the state against the known ones, so code that uses a row just read
  // must cope with other numbers.
  EXPECT_EQ(rows[1].state, 99);
  EXPECT_FALSE(rows[1].marked);
  EXPECT_EQ(rows[1].backup_file_size, 77);
}

// A settings.tsv of one long line, or of many empty ones, costs little to read.
TEST(Settings, ALargeFileIsReadInLittleMoreThanItsOwnSize) {
  // The first text is "base" followed by 32 Mi TABs, the second 32 Mi line ends. Each may add less
  // than 8 MiB (32768 / 4 = 8192 KiB), which rules out storing a string, or even a view, for each
  // field or line. The parsing runs in a forked child, so its results are lost and only the peak
  // is checked.
  expect_light_reading("base", [](const std::string& text) {
    rv::Settings s;
    std::vector<rv::Row> rows;
    rv::parse_settings(text, s, rows);
  });
}

}  // namespace

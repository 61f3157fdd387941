// The SSH road against a real sshd and a real PostgreSQL 15 on loopback: logins with a
// key and with a password (the test binary answering as askpass), listings, dumps of
// awkward names, every failure ssh, sudo and pg_dump give, and concurrent calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <thread>

#include "engine/ssh/databases.h"
#include "engine/store/files.h"
#include "engine/runner.h"
#include "engine/ssh/ssh.h"
#include "engine/ssh/ssh_errors.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "ssh/rig_env.h"
#include "ssh/rig_environment.h"
#include "engine/store/row_folders.h"
#include "files/peak_memory.h"
#include "ssh/support.h"
#include "support/free_port.h"
#include "support/small_disk.h"

namespace sshtest {
namespace {

const bool registered = rig::register_environment(
    {{"tienda", 5000}, {"mi base", 20}, {"it's", 20}, {"dbname=tienda", 20}, {"x/y:z", 20}});

}  // namespace

const char* const kDatabases[5] = {"tienda", "mi base", "it's", "dbname=tienda", "x/y:z"};

testing::AssertionResult restorable(const std::string& file, const std::string& db) {
  if (read_text(file).substr(0, 5) != "PGDMP") return testing::AssertionFailure() << "no PGDMP";
  std::string out;
  if (run_child({"pg_restore", "-f", "/dev/null", file}, &out) != 0)
    return testing::AssertionFailure() << "pg_restore: " << out;
  if (run_child({"pg_restore", "-l", file}, &out) != 0)
    return testing::AssertionFailure() << "pg_restore -l: " << out;
  if (out.find(";     dbname: " + db + "\n") == std::string::npos ||
      out.find("TABLE public marker") == std::string::npos)
    return testing::AssertionFailure() << "not the dump of " << db << ": " << out;
  return testing::AssertionSuccess();
}

}  // namespace sshtest

using namespace sshtest;

namespace {

struct Size {
  std::string name;
  int64_t bytes;
};

std::vector<Size> expected_sizes(rig::Rig& rig) {
  std::string out;
  rig.sql("postgres",
          "select datname, pg_database_size(datname) from pg_database where datallowconn and "
          "not datistemplate and datname <> 'postgres' order by 1",
          &out);
  std::vector<Size> sizes;
  for (const auto& row : rv::parse_databases(out, rv::Server{}))
    sizes.push_back({row.name, row.backup_file_size});
  return sizes;
}

void expect_listing(const rv::Ev& ev, const std::vector<Size>& want, const rv::Server& s) {
  EXPECT_EQ(ev.text, "") << s.name;
  ASSERT_EQ(ev.rows.size(), want.size()) << s.name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ev.rows[i].name, want[i].name);
    EXPECT_NEAR(static_cast<double>(ev.rows[i].backup_file_size),
                static_cast<double>(want[i].bytes), 256 * 1024.0);
    EXPECT_GT(ev.rows[i].backup_file_size, 1000000);
    EXPECT_EQ(ev.rows[i].server_id, s.id);
    EXPECT_EQ(ev.rows[i].id, rv::database_row_id(s.id, want[i].name));
  }
}

struct DumpOutcome {
  std::vector<rv::Ev> events;
  std::string text;  // failure text, "" when stored
};

DumpOutcome dump(const rv::Server& server, const std::string& folder, const std::string& db) {
  rv::Runner runner;
  runner.folder = folder;
  runner.servers = {server};
  DumpOutcome o;
  const std::atomic<bool> cancel{false};
  runner.dump_database(rv::Job{rv::database_row_id(server.id, db), db, server.id},
                       [&](const rv::Ev& ev) { o.events.push_back(ev); }, cancel);
  if (!o.events.empty() && o.events.back().state == rv::failed) o.text = o.events.back().text;
  return o;
}

void expect_restorable_dump(const DumpOutcome& o, const std::string& folder,
                            const rv::Server& s, const std::string& db, std::time_t before) {
  ASSERT_EQ(o.events.size(), 2u) << db << ": " << o.text;
  EXPECT_EQ(o.events[0].state, rv::downloading);
  const rv::Ev& done = o.events[1];
  ASSERT_EQ(done.kind, rv::stored) << db;
  const std::string safe = rv::safe_name(db);
  const std::string dir = folder + "/" + rv::safe_name(s.name) + "/" + safe + "/";
  // Two dumps of one database in the same second: the later one takes the next free
  // name ("-2" before the extension) and never replaces the earlier one.
  bool named = false;
  for (std::time_t t = before; t <= std::time(nullptr); ++t) {
    const std::string base = dir + safe + "_" + stamp(t);
    if (o.events[0].part_path != base + ".dump.part") continue;
    named |= done.file == base + ".dump";
    for (int n = 2; n <= 9; ++n) named |= done.file == base + "-" + std::to_string(n) + ".dump";
  }
  EXPECT_TRUE(named) << o.events[0].part_path << " -> " << done.file;
  EXPECT_EQ(done.size, rv::file_size(done.file));
  EXPECT_TRUE(restorable(done.file, db));
}

void expect_clean(const std::string& data, const std::string& backups) {
  EXPECT_EQ(ssh_temp_files(data), std::vector<std::string>{});
  for (const auto& f : list_tree(backups)) EXPECT_FALSE(rv::ends_with(f, ".part")) << f;
}

}  // namespace

TEST(Rig, KeyAndPasswordLoginsListTheDatabases) {
  NEED_RIG();
  TempDataFolder data;
  const auto want = expected_sizes(rig);
  ASSERT_EQ(want.size(), 5u);
  EXPECT_EQ(want[0].name, "dbname=tienda");
  // The remote commands name no port: the session's PGPORT, kept through sudo, picks the
  // rig's cluster, also when the machine's own one listens on 5432.
  const rv::SshResult port =
      rv::run_ssh(key_server(rig), rv::remote_prefix() + "R psql -X -A -t -c 'show port'", "");
  EXPECT_EQ(port.exit_code, 0) << port.err;
  EXPECT_EQ(rv::trim(port.out), std::to_string(rig.pg_port));

  rv::Server spaced = key_server(rig);
  spaced.key_file = "  " + rig.spaced_key_file + " ";
  spaced.host = "::1";
  for (const rv::Server& s : {key_server(rig), spaced, password_server(rig)}) {
    const rv::Ev ev = rv::list_databases(s, rv::listing);
    EXPECT_EQ(ev.kind, rv::listing);
    EXPECT_EQ(ev.server_id, s.id);
    expect_listing(ev, want, s);
    EXPECT_EQ(ev.rows[0].status, rv::server_address(s));
    EXPECT_EQ(ssh_temp_files(data.path()), std::vector<std::string>{});
  }
  const rv::Ev test_ev = rv::list_databases(password_server(rig), rv::test);
  EXPECT_EQ(test_ev.kind, rv::test);
  expect_listing(test_ev, want, password_server(rig));
  // ssh recorded the server in the program's own known_hosts.
  EXPECT_NE(read_text(data.path() + "/known_hosts"), "");
}

TEST(Rig, DumpsOfAwkwardNamesRestore) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("backups");
  const std::time_t before = std::time(nullptr);
  for (const char* db : kDatabases) {
    const auto o = dump(key_server(rig), backups.path(), db);
    expect_restorable_dump(o, backups.path(), key_server(rig), db, before);
  }
  const auto o = dump(password_server(rig), backups.path(), "mi base");
  expect_restorable_dump(o, backups.path(), password_server(rig), "mi base", before);
  expect_clean(data.path(), backups.path());
}

TEST(Rig, EveryFailureEndsAsItsMessage) {
  NEED_RIG();
  const rv::Texts& t = rv::texts();
  TempFolder work("fail");
  ASSERT_EQ(
      run_child({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", work.path() + "/stranger"}),
      0);
  // A wrapper that runs ssh in an empty network namespace: no name can resolve there.
  write_text(work.path() + "/ssh", "#!/bin/sh\nexec unshare --net /usr/bin/ssh \"$@\"\n", 0755);

  rv::Server refused = key_server(rig);
  refused.port = free_port();
  rv::Server wrong_password = password_server(rig);
  wrong_password.password = "not the password";
  rv::Server stranger = key_server(rig);
  stranger.key_file = work.path() + "/stranger";
  rv::Server no_sudo = key_server(rig);
  no_sudo.user = rig.nosudo_user;
  rv::Server unresolvable = key_server(rig);
  unresolvable.host = "nohost.invalid";

  struct Case {
    const char* what;
    rv::Server server;
    std::string db;
    std::string message;
    bool changed_key = false;
    bool no_network = false;
  };
  const std::string port = std::to_string(refused.port);
  const std::vector<Case> cases = {
      {"refused", refused, "tienda",
       rv::format(t.ssh_err_connect, {"connect to host 127.0.0.1 port " + port + ": Connection refused"})},
      {"wrong password", wrong_password, "tienda", t.ssh_err_password},
      {"unknown key", stranger, "tienda", t.ssh_err_key},
      {"changed host key", key_server(rig), "tienda", t.ssh_err_host_key, true},
      {"no sudo rule", no_sudo, "tienda", rv::format(t.ssh_err_sudo, {rig.nosudo_user})},
      {"unresolvable", unresolvable, "tienda",
       rv::format(t.ssh_err_connect, {"Could not resolve hostname nohost.invalid: "}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder data;
    TempFolder backups("backups");
    if (c.changed_key) {
      std::string other = read_text(work.path() + "/stranger.pub");
      write_text(data.path() + "/known_hosts",
                 "[127.0.0.1]:" + std::to_string(rig.port) + " " + other);
    }
    const std::string path = c.no_network ? work.path() + ":" + std::getenv("PATH") : std::getenv("PATH");
    ScopedEnv env("PATH", path.c_str());
    const rv::Ev listing = rv::list_databases(c.server, rv::listing);
    const DumpOutcome o = dump(c.server, backups.path(), c.db);
    if (c.no_network) {  // the resolver's reason varies; the line up to it does not
      EXPECT_TRUE(rv::starts_with(listing.text, c.server.name + ": " + c.message)) << listing.text;
      EXPECT_TRUE(rv::starts_with(o.text, c.message)) << o.text;
    } else {
      EXPECT_EQ(listing.text, c.server.name + ": " + c.message);
      EXPECT_EQ(o.text, c.message);
    }
    EXPECT_TRUE(listing.rows.empty());
    ASSERT_EQ(o.events.size(), 2u);
    EXPECT_EQ(list_tree(backups.path()), std::vector<std::string>{}) << "dump left behind";
    expect_clean(data.path(), backups.path());
  }

  TempDataFolder data;
  TempFolder backups("backups");
  // A user typed as an option stays a user name: no local command runs.
  TempFolder marker("marker");
  rv::Server sneaky = key_server(rig);
  sneaky.user = "-oProxyCommand=touch " + marker.path() + "/ran";
  const rv::Ev sneaky_ev = rv::list_databases(sneaky, rv::listing);
  EXPECT_NE(sneaky_ev.text, "");
  EXPECT_EQ(list_folder(marker.path()), std::vector<std::string>{});

  // A login script that prints makes the stream no archive, though pg_dump succeeded.
  const std::string bashrc = "/home/" + rig.user + "/.bashrc";
  const std::string saved = read_text(bashrc);
  write_text(bashrc, "echo hola desde bashrc\n" + saved);
  const DumpOutcome noisy = dump(key_server(rig), backups.path(), "tienda");
  write_text(bashrc, saved);
  EXPECT_EQ(noisy.text, t.dump_damaged);
  EXPECT_EQ(list_tree(backups.path()), std::vector<std::string>{});

  const DumpOutcome o = dump(key_server(rig), backups.path(), "nope");
  EXPECT_EQ(o.text,
            "connection to server on socket \"/var/run/postgresql/.s.PGSQL." +
                std::to_string(rig.pg_port) + "\" failed: FATAL:  database \"nope\" does not exist");
  expect_clean(data.path(), backups.path());
  EXPECT_EQ(list_tree(backups.path()), std::vector<std::string>{});
}

TEST(Rig, ConcurrentCallsKeepTheirOwnOutput) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("backups");
  const auto want = expected_sizes(rig);
  // Pre-record the host key so the threads do not race to add it.
  ASSERT_EQ(rv::list_databases(key_server(rig), rv::listing).text, "");
  for (int round = 0; round < 2; ++round) {
    rv::Ev key_ev, pass_ev, wrong_ev;
    DumpOutcome dumped;
    rv::Server wrong = password_server(rig);
    wrong.id = 3;
    wrong.password = "nope";
    const std::time_t before = std::time(nullptr);
    std::thread a([&] { key_ev = rv::list_databases(key_server(rig), rv::listing); });
    std::thread b([&] { pass_ev = rv::list_databases(password_server(rig), rv::listing); });
    std::thread c([&] { dumped = dump(password_server(rig), backups.path(), "tienda"); });
    std::thread d([&] { wrong_ev = rv::list_databases(wrong, rv::listing); });
    a.join();
    b.join();
    c.join();
    d.join();
    expect_listing(key_ev, want, key_server(rig));
    expect_listing(pass_ev, want, password_server(rig));
    EXPECT_EQ(wrong_ev.text, wrong.name + ": " + rv::texts().ssh_err_password);
    expect_restorable_dump(dumped, backups.path(), password_server(rig), "tienda", before);
  }
  expect_clean(data.path(), backups.path());
}

// ssh reads "%" in its file options as tokens; a data folder named with one (and a
// blank) still logs in both ways and keeps its known hosts where it says.
TEST(Rig, DataFolderWithPercentAndBlank) {
  NEED_RIG();
  TempFolder home("percent");
  const std::string folder = home.path() + "/a%b c";
  ScopedEnv config("QEL_VXQBK_CONFIG", folder.c_str());
  const auto want = expected_sizes(rig);
  for (const rv::Server& s : {key_server(rig), password_server(rig)}) {
    const rv::Ev ev = rv::list_databases(s, rv::listing);
    expect_listing(ev, want, s);
  }
  EXPECT_NE(read_text(folder + "/known_hosts"), "");
  EXPECT_EQ(list_folder(folder), (std::vector<std::string>{".protect-key", "known_hosts"}));
}

// A dump is its owner's alone under a umask that would let others read it; the folders
// the job makes are too, the one that was there keeps its mode, and links planted at
// the partial file's possible names are never followed.
TEST(Rig, DumpIsOwnerOnlyAndNeverFollowsALink) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("backups");
  const rv::Server server = key_server(rig);
  const std::string server_dir = backups.path() + "/" + rv::safe_name(server.name);
  const std::string dir = server_dir + "/tienda";
  ASSERT_TRUE(rv::create_folders(dir));
  ASSERT_EQ(::chmod(server_dir.c_str(), 0751), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0751), 0);
  const std::string victim = backups.path() + "/victim";
  write_text(victim, "keep me", 0644);
  const std::time_t before = std::time(nullptr);
  for (std::time_t t = before; t < before + 30; ++t)
    ASSERT_EQ(::symlink(victim.c_str(), (dir + "/tienda_" + stamp(t) + ".dump.part").c_str()), 0);

  const mode_t saved = ::umask(022);
  const DumpOutcome o = dump(server, backups.path(), "tienda");
  const DumpOutcome fresh = dump(server, backups.path() + "/new", "mi base");
  ::umask(saved);
  expect_restorable_dump(o, backups.path(), server, "tienda", before);
  expect_restorable_dump(fresh, backups.path() + "/new", server, "mi base", before);
  EXPECT_EQ(read_text(victim), "keep me");
  EXPECT_EQ(mode_of(victim), 0644);
  ASSERT_EQ(o.events.size(), 2u);
  EXPECT_EQ(mode_of(o.events[1].file), 0600);
  EXPECT_EQ(mode_of(dir), 0751);
  ASSERT_EQ(fresh.events.size(), 2u);
  EXPECT_EQ(mode_of(fresh.events[1].file), 0600);
  for (const std::string& made : {std::string("/new"), "/new/" + rv::safe_name(server.name),
                                  "/new/" + rv::safe_name(server.name) + "/mi base"})
    EXPECT_EQ(mode_of(backups.path() + made), 0700) << made;
}

// A listing that never ends is cut at its limit, and a pg_dump that warns without end
// is ended as well: the program's memory stays near the limit and no file grows.
TEST(Rig, EndlessServerOutputIsCut) {
  NEED_RIG();
  const rv::Texts& t = rv::texts();
  TempDataFolder data;
  TempFolder backups("backups");
  const rv::Server flood = flood_server(rig);
  ASSERT_EQ(rv::list_databases(key_server(rig), rv::listing).text, "");  // host key known
  const auto start = std::chrono::steady_clock::now();
  const rv::Ev ev = rv::list_databases(flood, rv::listing);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(ev.text, flood.name + ": " + rv::format(t.ssh_listing_too_large, {"64"}));
  EXPECT_TRUE(ev.rows.empty());
  EXPECT_LT(seconds, 60.0);
  const long added = added_peak_kib([&] { rv::list_databases(flood, rv::listing); });
  ASSERT_GE(added, 0);
  EXPECT_LT(added / 1024, kBoundedReadPeakMiB) << "MiB added at the peak";
  std::printf("endless listing: %.1f s, peak memory +%ld MiB\n", seconds, added / 1024);

  const DumpOutcome o = dump(flood, backups.path(), "tienda");
  ASSERT_EQ(o.events.size(), 2u);
  std::string head;
  while (head.size() < rv::kSshErrorKept) head += "pg_dump: flood\n";
  head.resize(rv::kSshErrorKept);
  rv::SshResult kept;
  kept.exit_code = 128 + 9;
  kept.err = head;
  EXPECT_EQ(o.text, rv::ssh_error_text(kept, flood));
  EXPECT_EQ(list_tree(backups.path()), std::vector<std::string>{});
  expect_clean(data.path(), backups.path());
}

// " lead" and "lead" are two databases: two rows with two ids, each dumped from itself
// into a folder of its own.
TEST(Rig, BlanksAtTheEndsOfANameAreKept) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("backups");
  const std::vector<std::string> names = {" lead", "lead", "lead "};
  struct Drop {
    rig::Rig& rig;
    const std::vector<std::string>& names;
    ~Drop() {
      for (const auto& n : names) rig.sql("postgres", "drop database if exists " + rig::quote_ident(n));
    }
  } drop{rig, names};
  for (const auto& n : names) ASSERT_TRUE(rig.create_database(n, 3)) << n;

  const rv::Server s = key_server(rig);
  const rv::Ev ev = rv::list_databases(s, rv::listing);
  ASSERT_EQ(ev.text, "");
  std::vector<rv::Row> rows;
  for (const rv::Row& row : ev.rows)
    if (rv::trim(row.name) == "lead") rows.push_back(row);
  ASSERT_EQ(rows.size(), names.size());
  std::vector<std::string> listed;
  for (const rv::Row& row : rows) {
    listed.push_back(row.name);
    EXPECT_EQ(row.id, rv::database_row_id(s.id, row.name));
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{" lead", "lead", "lead "}));
  EXPECT_NE(rows[0].id, rows[1].id);
  EXPECT_NE(rows[1].id, rows[2].id);
  EXPECT_NE(rows[0].id, rows[2].id);

  // As the window runs them (keys from its rows), and as the live test does (no keys).
  const std::vector<std::string> keys = rv::row_folders(rows, {s});
  for (const std::vector<std::string>& given : {keys, std::vector<std::string>(rows.size())}) {
    TempFolder out("backups");
    rv::Runner runner;
    runner.folder = out.path();
    runner.servers = {s};
    for (size_t i = 0; i < rows.size(); ++i)
      runner.jobs.push_back(rv::Job{rows[i].id, rows[i].name, s.id, given[i]});
    std::vector<rv::Ev> events;
    const std::atomic<bool> cancel{false};
    runner.run([&](const rv::Ev& e) { events.push_back(e); }, cancel);
    std::set<std::string> folders;
    for (const rv::Row& row : rows) {
      SCOPED_TRACE("[" + row.name + "]");
      const rv::Ev* done = nullptr;
      for (const rv::Ev& e : events)
        if (e.id == row.id && e.kind == rv::stored) done = &e;
      ASSERT_NE(done, nullptr);
      EXPECT_EQ(done->state, rv::saved);
      folders.insert(done->file.substr(0, done->file.rfind('/')));
      std::string toc;
      EXPECT_EQ(run_child({"pg_restore", "-l", done->file}, &toc), 0);
      EXPECT_NE(toc.find(";     dbname: " + row.name + "\n"), std::string::npos) << toc;
    }
    EXPECT_EQ(folders.size(), rows.size());
    expect_clean(data.path(), out.path());
  }
}

// ssh reads "%" in the key file's path as a token as well: a key under "a%b c" still
// logs in, for the listing and for a dump.
TEST(Rig, KeyFileUnderAFolderWithPercent) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder home("percentkey");
  TempFolder backups("backups");
  const std::string dir = home.path() + "/a%b c";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(write_text(dir + "/id_ed25519", read_text(rig.key_file), 0600));
  rv::Server s = key_server(rig);
  s.key_file = dir + "/id_ed25519";
  expect_listing(rv::list_databases(s, rv::listing), expected_sizes(rig), s);
  const std::time_t before = std::time(nullptr);
  expect_restorable_dump(dump(s, backups.path(), "mi base"), backups.path(), s, "mi base",
                         before);
  expect_clean(data.path(), backups.path());
}

// A server that asks for the password twice in one login (password, then
// keyboard-interactive) gets it at each prompt; a wrong one still reads as the password's
// fault, and no password file outlives the run.
TEST(Rig, PasswordAskedTwiceInOneLogin) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("backups");
  const rig::ExtraSshd twice(rig, "AuthenticationMethods password,keyboard-interactive\n");
  ASSERT_TRUE(twice.started());
  rv::Server s = password_server(rig);
  s.port = twice.port();
  expect_listing(rv::list_databases(s, rv::listing), expected_sizes(rig), s);
  const std::time_t before = std::time(nullptr);
  expect_restorable_dump(dump(s, backups.path(), "mi base"), backups.path(), s, "mi base",
                         before);
  rv::Server wrong = s;
  wrong.password = "not the password";
  EXPECT_EQ(rv::list_databases(wrong, rv::listing).text,
            wrong.name + ": " + rv::texts().ssh_err_password);
  EXPECT_EQ(dump(wrong, backups.path(), "mi base").text, rv::texts().ssh_err_password);
  expect_clean(data.path(), backups.path());
}

// A backup folder on a disk that fills up: a small dump of the run is stored there, and
// the one that no longer fits says that its file cannot be saved (the folder is
// writable) and leaves nothing behind. ssh says nothing about the full disk; the
// server's pg_dump fails to write and its code is all that comes back.
TEST(Rig, FullBackupFolderSaysTheFileCannotBeSaved) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder backups("full");
  SmallDisk disk(backups.path(), "16k");
  ASSERT_TRUE(disk.mounted());
  const rv::Server s = key_server(rig);
  const std::time_t before = std::time(nullptr);
  const DumpOutcome small = dump(s, backups.path(), "mi base");
  expect_restorable_dump(small, backups.path(), s, "mi base", before);
  const DumpOutcome o = dump(s, backups.path(), "tienda");
  ASSERT_EQ(o.events.size(), 2u);
  const std::string part = o.events[0].part_path;
  ASSERT_TRUE(rv::ends_with(part, ".dump.part")) << part;
  EXPECT_EQ(o.text, rv::format(rv::texts().job_cannot_save, {part.substr(0, part.size() - 5)}));
  expect_clean(data.path(), backups.path());
  ASSERT_EQ(small.events.size(), 2u);
  EXPECT_EQ(list_tree(backups.path()),
            std::vector<std::string>{small.events[1].file.substr(backups.path().size() + 1)});
}

// The dump job's own decisions (server choice, names, the archive check, cancel, the
// rename), driven through a stand-in ssh on PATH that prints what the test asks for.
// The real ssh, sshd and pg_dump are exercised by the rig tests.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/ssh/databases.h"
#include "engine/runner.h"
#include "engine/store/final_name.h"
#include "engine/store/row_folders.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "ssh/support.h"

using sshtest::stamp;

namespace {

// The script writes its arguments one per line to a file, optionally sleeps, then prints
// FAKE_SSH_OUT with no newline added. With FAKE_SSH_ECHO set it also prints its last argument,
// which is the remote command. Stderr text and exit code come last, and the code is 0 unless
// FAKE_SSH_CODE says otherwise.
const char* kFakeSsh =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$FAKE_SSH_ARGS\"\n"
    "[ -n \"$FAKE_SSH_SLEEP\" ] && sleep \"$FAKE_SSH_SLEEP\"\n"
    "printf '%s' \"$FAKE_SSH_OUT\"\n"
    "if [ -n \"$FAKE_SSH_ECHO\" ]; then for last; do :; done; printf '%s' \"$last\"; fi\n"
    "printf '%s' \"$FAKE_SSH_ERR\" >&2\n"
    "exit \"${FAKE_SSH_CODE:-0}\"\n";

// Each test gets a fresh runner with one server, id 4, and sets the FAKE_SSH variables it needs
// before it calls dump.
class DumpCheck : public ::testing::Test {
 protected:
  // bin_ is declared before path_ and args_env_, so its path exists when the two variables are
  // built from it. Putting the folder first on PATH makes a lookup of "ssh" find the script before
  // any real one.
  DumpCheck()
      : bin_("fakessh"),
        backups_("backups"),
        path_("PATH", (bin_.path() + ":" + std::getenv("PATH")).c_str()),
        args_env_("FAKE_SSH_ARGS", (bin_.path() + "/args").c_str()) {
    write_text(bin_.path() + "/ssh", kFakeSsh, 0755);
    rv::Server s;
    s.id = 4;
    // The colon cannot stay in the folder name: the tests below expect "Caja_ central".
    s.name = "Caja: central";
    s.host = "first-host";
    s.user = "u";
    runner_.folder = backups_.path();
    runner_.servers = {s};
  }

  // Runs one dump of job -5 on server 4 and returns its events in the order they came. With
  // cancelled true the flag is already up before the dump begins, so no second thread is needed to
  // test cancelling.
  std::vector<rv::Ev> dump(const std::string& db, bool cancelled = false) {
    std::vector<rv::Ev> events;
    const std::atomic<bool> cancel{cancelled};
    runner_.dump_database(rv::Job{-5, db, 4}, [&](const rv::Ev& ev) { events.push_back(ev); },
                          cancel);
    return events;
  }

  // Checks only the last event, so a caller that cares how many came before it counts them itself.
  // The ASSERT returns from this helper alone; the calling test carries on after it.
  void expect_failure(const std::vector<rv::Ev>& events, const std::string& text) {
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, rv::update);
    EXPECT_EQ(events.back().state, rv::failed);
    EXPECT_EQ(events.back().id, -5);
    EXPECT_EQ(events.back().text, text);
  }

  // Two kinds of leftovers count: partial files under the backup folder and the temporary files
  // ssh needs under the data folder.
  void expect_no_leftovers() {
    for (const auto& f : sshtest::list_tree(backups_.path()))
      EXPECT_FALSE(rv::ends_with(f, ".part")) << f;
    EXPECT_EQ(sshtest::ssh_temp_files(data_.path()), std::vector<std::string>{});
  }

  std::string last_args() { return read_text(bin_.path() + "/args"); }

  TempDataFolder data_;
  TempFolder bin_, backups_;
  ScopedEnv path_, args_env_;
  rv::Runner runner_;
};

}  // namespace

TEST_F(DumpCheck, SmallestArchiveIsStoredUnderSafeNames) {
  ScopedEnv out("FAKE_SSH_OUT", "PGDMP");
  // The file name carries the time in seconds, which the test cannot know exactly. Reading the
  // clock on both sides of the dump bounds it.
  const std::time_t before = std::time(nullptr);
  const auto events = dump("ventas/2024:q1");
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(events.size(), 2u);
  const rv::Ev& start = events[0];
  EXPECT_EQ(start.kind, rv::update);
  EXPECT_EQ(start.state, rv::downloading);
  EXPECT_EQ(start.id, -5);
  EXPECT_EQ(start.total, 0);
  EXPECT_EQ(start.text, "");
  const rv::Ev& done = events[1];
  EXPECT_EQ(done.kind, rv::stored);
  EXPECT_EQ(done.state, rv::saved);
  EXPECT_EQ(done.id, -5);
  // Five bytes is just the length of "PGDMP", so an archive holding the signature and nothing else
  // is accepted.
  EXPECT_EQ(done.size, 5);
  EXPECT_EQ(start.part_path, done.file + ".part");
  const std::string folder = backups_.path() + "/Caja_ central/ventas_2024_q1/";
  // Any second between the two readings may be in the name. If the dump began at 10:00:00 and
  // ended at 10:00:01, either stamp passes.
  bool named = false;
  for (std::time_t t = before; t <= after; ++t)
    named |= done.file == folder + "ventas_2024_q1_" + stamp(t) + ".dump";
  EXPECT_TRUE(named) << done.file;
  EXPECT_EQ(read_text(done.file), "PGDMP");
  // The remote command gets the name unchanged; the destination is the last-but-one.
  EXPECT_NE(last_args().find("--\nu@first-host\n"), std::string::npos);
  // The newline straight after the closing quote shows that the quoted name ends the argument.
  // Slash and colon reach pg_dump as they are, although the folder name has underscores in their
  // place.
  EXPECT_NE(last_args().find("R pg_dump -Fc 'ventas/2024:q1'\n"), std::string::npos);
  expect_no_leftovers();
}

TEST_F(DumpCheck, NotAnArchiveIsDamaged) {
  const std::string damaged = rv::texts().dump_damaged;
  // One byte too few, no output at all, a login message ahead of a real signature, and the wrong
  // letter case. The signature must therefore be complete and sit at the very first byte.
  for (const char* text : {"PGDM", "", "bash: hola\nPGDMP", "pgdmp-lower"}) {
    ScopedEnv out("FAKE_SSH_OUT", text);
    expect_failure(dump("tienda"), damaged);
  }
  EXPECT_EQ(sshtest::list_tree(backups_.path()), std::vector<std::string>{});
  expect_no_leftovers();
}

TEST_F(DumpCheck, NonZeroExitRejectsEvenAnArchive) {
  // The output would pass the signature check, so only the exit code can make this dump fail.
  ScopedEnv out("FAKE_SSH_OUT", "PGDMPxxxxxxxx");
  ScopedEnv err("FAKE_SSH_ERR", "pg_dump: error: query failed: boom\n");
  ScopedEnv code("FAKE_SSH_CODE", "1");
  const auto events = dump("tienda");
  ASSERT_EQ(events.size(), 2u);
  // The expected text is the stderr line without its "pg_dump: error: " prefix and its newline.
  expect_failure(events, "query failed: boom");
  EXPECT_EQ(sshtest::list_tree(backups_.path()), std::vector<std::string>{});
  expect_no_leftovers();
}

TEST_F(DumpCheck, LaterEntryOfTheSameServerWins) {
  rv::Server later = runner_.servers[0];
  later.host = "later-host";
  later.user = "v";
  rv::Server other = later;
  // This entry comes last but has id 5. If the runner simply took the last server, the arguments
  // would name other-host, so the test tells matching by id from matching by position.
  other.id = 5;
  other.host = "other-host";
  runner_.servers = {runner_.servers[0], later, other};
  ScopedEnv out("FAKE_SSH_OUT", "PGDMP");
  const auto events = dump("tienda");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, rv::stored);
  EXPECT_NE(last_args().find("v@later-host"), std::string::npos);
}

TEST_F(DumpCheck, FailuresBeforeTheStart) {
  const rv::Texts& t = rv::texts();
  // The job still asks for server 4, which no entry has now. A single event means the failure came
  // before any downloading event was sent.
  runner_.servers[0].id = 8;
  auto events = dump("tienda");
  ASSERT_EQ(events.size(), 1u);
  expect_failure(events, t.dump_server_gone);
  runner_.servers.clear();
  expect_failure(dump("tienda"), t.dump_server_gone);

  rv::Server s;
  s.id = 4;
  s.name = "p";
  // Password login with no password set fails before the start too, rather than running ssh and
  // waiting for a refusal.
  s.use_password = true;
  runner_.servers = {s};
  events = dump("tienda");
  ASSERT_EQ(events.size(), 1u);
  expect_failure(events, t.ssh_password_missing);

  runner_.servers[0].use_password = false;
  // A plain file stands where a parent folder is needed, so creating the folder fails even for
  // root, whom permission bits would not stop.
  write_text(backups_.path() + "/plain", "x");
  runner_.folder = backups_.path() + "/plain/sub";
  events = dump("tienda");
  ASSERT_EQ(events.size(), 1u);
  expect_failure(events, rv::format(t.job_folder_unwritable, {runner_.folder + "/p/tienda"}));
}

TEST_F(DumpCheck, CancelDeletesThePartialFileAndSaysNothingMore) {
  ScopedEnv out("FAKE_SSH_OUT", "PGDMPdata");
  // The script sleeps before it prints, so the cancel is met while ssh is still running and has
  // sent nothing.
  ScopedEnv slow("FAKE_SSH_SLEEP", "0.2");
  const auto events = dump("tienda", true);
  // The downloading event still goes out, but neither a failed nor a stored event follows it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, rv::downloading);
  EXPECT_EQ(sshtest::list_tree(backups_.path()), std::vector<std::string>{});
}

TEST_F(DumpCheck, SameSecondKeepsBothDumps) {
  // The second dump's name is taken by the first, which is not its own file: it takes
  // the next free name instead of replacing it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // The inner scope ends the first output setting before the second one is made.
    std::vector<rv::Ev> first;
    {
      ScopedEnv out("FAKE_SSH_OUT", "PGDMP-first");
      first = dump("tienda");
    }
    ScopedEnv out("FAKE_SSH_OUT", "PGDMP-second");
    const auto events = dump("tienda");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(events.size(), 2u);
    // The partial path is built from the unnumbered final name, so equal partial paths mean both
    // dumps fell in the same second. The number is chosen only when the finished file gets its
    // final name.
    if (events[0].part_path != first[0].part_path) {  // crossed a second boundary: again
      // Clearing the server's folder keeps the count of two files below true for the next attempt.
      run_child({"rm", "-rf", backups_.path() + "/Caja_ central"});
      continue;
    }
    EXPECT_EQ(sshtest::list_tree(backups_.path()).size(), 2u);
    EXPECT_EQ(read_text(first[1].file), "PGDMP-first");
    EXPECT_EQ(events[1].file, rv::numbered_name(first[1].file, 2));
    EXPECT_EQ(read_text(events[1].file), "PGDMP-second");
    expect_no_leftovers();
    return;
  }
  FAIL() << "never two dumps in one second";
}

TEST_F(DumpCheck, DatabasesThatShareASafeNameKeepApart) {
  // "sales:2024" and "sales?2024" both make sales_2024; dumped in one second, the second
  // once replaced the first and both were reported saved.
  ScopedEnv out("FAKE_SSH_OUT", "PGDMP ");
  // Each stored file becomes "PGDMP " followed by its remote command, which holds the database
  // name. The content thus proves which database a file came from, even when the file names are
  // alike.
  ScopedEnv echo("FAKE_SSH_ECHO", "1");
  std::vector<rv::Row> rows(2);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].name = i == 0 ? "sales:2024" : "sales?2024";
    rows[i].server_id = 4;
    rows[i].id = rv::database_row_id(4, rows[i].name);
  }
  const std::vector<std::string> keys = rv::row_folders(rows, runner_.servers);
  ASSERT_NE(keys[0], keys[1]);
  // As the window runs them (keys from its rows), and as the live test does (no keys).
  for (const std::vector<std::string>& given : {keys, std::vector<std::string>{"", ""}}) {
    run_child({"rm", "-rf", backups_.path() + "/Caja_ central"});
    runner_.jobs.clear();
    for (size_t i = 0; i < rows.size(); ++i)
      runner_.jobs.push_back(rv::Job{rows[i].id, rows[i].name, 4, given[i]});
    std::vector<rv::Ev> events;
    const std::atomic<bool> cancel{false};
    runner_.run([&](const rv::Ev& ev) { events.push_back(ev); }, cancel);
    // Two events for each job and one more that closes the run. The stored events are therefore at
    // 2 * i + 1, that is 1 and 3.
    ASSERT_EQ(events.size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
      const rv::Ev& stored = events[2 * i + 1];
      EXPECT_EQ(stored.kind, rv::stored);
      // The folder is the same whether the job brought its key or left it empty, so the runner
      // must work out the same key by itself.
      EXPECT_EQ(stored.folder, keys[i]);
      EXPECT_TRUE(rv::starts_with(stored.file, backups_.path() + "/" + keys[i] + "/sales_2024_"))
          << stored.file;
      EXPECT_NE(read_text(stored.file).find(rows[i].name), std::string::npos) << stored.file;
    }
    EXPECT_EQ(sshtest::list_tree(backups_.path()).size(), 2u);
    expect_no_leftovers();
  }
}

TEST_F(DumpCheck, RenameFailureKeepsWhatIsThere) {
  // A non-empty folder at every final name the next seconds could give, and at every
  // numbered name beside each.
  const std::string folder = backups_.path() + "/Caja_ central/tienda";
  // The folders cover this second and the next three, so the dump has to pick its name within that
  // time. A file cannot be renamed over a folder, which makes each candidate name fail.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> mkdir = {"mkdir", "-p"};
  for (std::time_t t = now; t <= now + 3; ++t)
    for (int n = 1; n <= rv::kFinalNames; ++n)
      mkdir.push_back(rv::numbered_name(folder + "/tienda_" + stamp(t) + ".dump", n));
  run_child(mkdir);
  for (std::time_t t = now; t <= now + 3; ++t)
    write_text(folder + "/tienda_" + stamp(t) + ".dump/keep", "x");
  ScopedEnv out("FAKE_SSH_OUT", "PGDMPdata");
  const auto events = dump("tienda");
  ASSERT_EQ(events.size(), 2u);
  // Cutting the five characters of ".part" gives the unnumbered final name, which is the one the
  // message must show even though numbered names were blocked as well.
  const std::string final_path = events[0].part_path.substr(0, events[0].part_path.size() - 5);
  expect_failure(events, rv::format(rv::texts().job_cannot_save, {final_path}));
  EXPECT_EQ(read_text(final_path + "/keep"), "x");
  expect_no_leftovers();
}

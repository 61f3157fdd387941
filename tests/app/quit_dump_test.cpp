// Ending the real executable while a database is being dumped against the SSH rig (a
// real sshd and PostgreSQL). "Salir": the program ends with status 0, its ssh child
// ended with it and pg_dump on the server soon after, the partial file gone and the
// settings saved. Killed: ssh goes with it, pg_dump soon after, and the next start
// removes the partial file.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/quit_support.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "ssh/rig.h"
#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

// A database whose dump takes some seconds.
const char kDatabase[] = "grande";

TEST(QuitDuringADump, EndsSshAndPgDumpRemovesThePartialFileAndSaves) {
  rig::Rig rig;
  std::string error;
  ASSERT_TRUE(rig.start(error)) << error;
  struct Stop {
    rig::Rig& rig;
    ~Stop() { rig.stop(); }
  } stop{rig};
  ASSERT_TRUE(rig.create_database(kDatabase, 3000000));

  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "Salir");
    quit::Sandbox s;
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.start("folder\t" + s.backups.path() + "\nnext\t" +
                        std::to_string(rv::now() + 86400) + "\nserver\t1\trig\t127.0.0.1\t" +
                        std::to_string(rig.port) + "\t" + rig.user + "\t0\t" + rig.key_file +
                        "\n"));
    // The server's databases listed at load, then "Respaldar ahora".
    ASSERT_TRUE(desk::wait_for(
        [&] { return s.settings_hold(std::string("\t") + kDatabase + "\t"); }, 30))
        << read_text(s.data.file("settings.tsv"));
    quit::click_backup_now(s.x.display(), s.window);

    const std::string folder = s.backups.file(std::string("rig/") + kDatabase);
    std::string part;
    long ssh = 0;
    ASSERT_TRUE(desk::wait_for(
        [&] {
          ssh = quit::child_named(s.program->pid(), "ssh");
          if (!ssh || !fs::is_directory(folder)) return false;
          for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".part" && fs::file_size(entry.path()) > 0)
              part = entry.path().string();
          return !part.empty();
        },
        30))
        << s.program->err();
    ASSERT_TRUE(quit::any_command_with({"pg_dump", kDatabase}));

    if (killed) {
      quit::expect_end_by_signal(s, SIGKILL, ssh, part, folder);
    } else {
      const auto before = fs::file_time_type::clock::now();
      ASSERT_TRUE(quit::pick_exit(s.x.display(), s.window));
      quit::expect_clean_end(s, ssh, part, folder, before);
    }
    // The server's side stops too once its client has gone.
    EXPECT_TRUE(
        desk::wait_for([&] { return !quit::any_command_with({"pg_dump", kDatabase}); }, 15));
  }
}

}  // namespace

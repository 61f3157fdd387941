// "Salir" while a database is being dumped, in the real executable against the SSH rig
// (a real sshd and PostgreSQL): the program ends with status 0, its ssh child ended with
// it and pg_dump on the server soon after, the partial file gone and the settings saved.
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
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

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

  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home{"home"}, data{"data"}, backups{"backups"};
  write_text(data.file("settings.tsv"),
             "folder\t" + backups.path() + "\nnext\t" + std::to_string(rv::now() + 86400) +
                 "\nserver\t1\trig\t127.0.0.1\t" + std::to_string(rig.port) + "\t" + rig.user +
                 "\t0\t" + rig.key_file + "\n");
  std::vector<std::string> env = uitest::child_env(home.path(), x.name());
  uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
  uitest::Running program(uitest::executable(rv::texts().lang), env);
  const Window window = quit::main_window(x.display(), rv::texts().design_title);
  ASSERT_NE(window, 0u) << program.err();
  // The server's databases listed at load, then "Respaldar ahora".
  ASSERT_TRUE(desk::wait_for(
      [&] {
        return read_text(data.file("settings.tsv")).find(std::string("\t") + kDatabase + "\t") !=
               std::string::npos;
      },
      30))
      << read_text(data.file("settings.tsv"));
  quit::click_backup_now(x.display(), window);

  const std::string folder = backups.file(std::string("rig/") + kDatabase);
  std::string part;
  long ssh = 0;
  ASSERT_TRUE(desk::wait_for(
      [&] {
        ssh = quit::child_named(program.pid(), "ssh");
        if (!ssh || !fs::is_directory(folder)) return false;
        for (const auto& entry : fs::directory_iterator(folder))
          if (entry.path().extension() == ".part" && fs::file_size(entry.path()) > 0)
            part = entry.path().string();
        return !part.empty();
      },
      30))
      << program.err();
  ASSERT_TRUE(quit::any_command_with({"pg_dump", kDatabase}));

  const auto before = fs::file_time_type::clock::now();
  ASSERT_TRUE(quit::pick_exit(x.display(), window));
  EXPECT_EQ(program.wait(20), 0) << program.err();
  EXPECT_FALSE(quit::running(ssh));
  EXPECT_TRUE(quit::running_children(program.pid()).empty());
  EXPECT_FALSE(fs::exists(part));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_GE(fs::last_write_time(data.file("settings.tsv")) + std::chrono::seconds(1), before);
  // The server's side stops too once its client has gone.
  EXPECT_TRUE(desk::wait_for([&] { return !quit::any_command_with({"pg_dump", kDatabase}); }, 15));
}

}  // namespace

// "Salir" while a download runs, in the real executable against the fake panel (a body
// sent slowly): the program ends with status 0, its curl child ended with it, the
// partial file gone and the settings saved.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/quit_support.h"
#include "engine/store/secrets.h"
#include "engine/text/texts.h"
#include "panel/fake_panel.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace fs = std::filesystem;

namespace {

TEST(QuitDuringADownload, EndsCurlRemovesThePartialFileAndSaves) {
  fake::Panel& panel = fake::Panel::get();
  // About four minutes at this rate: still going whenever the test quits.
  panel.set(fake::Script()
                .on("GET /api/instances/",
                    {fake::json(200, R"([{"id": 5, "name": "acme", "odoo_version": "17.0",
                                           "status": "running"}])")})
                .on("GET /api/backups/?instance=acme",
                    {fake::json(200, R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip",
                                          "created_at": "2026-11-24T03:00:00+01:00",
                                          "file_size": 50000000}])")})
                .on("GET /api/backups/9/download/", {fake::file(50000000, "\"rate\": 200000")}));
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home{"home"}, data{"data"}, backups{"backups"};
  write_text(data.file("settings.tsv"), "base\t" + panel.http() + "\nfolder\t" + backups.path() +
                                            "\nnext\t" + std::to_string(rv::now() + 86400) + "\n");
  {
    ScopedEnv config("QEL_VXQBK_CONFIG", data.path());
    rv::write_token(fake::kToken);
  }
  std::vector<std::string> env = uitest::child_env(home.path(), x.name());
  uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
  uitest::Running program(uitest::executable(rv::texts().lang), env);
  const Window window = quit::main_window(x.display(), rv::texts().design_title);
  ASSERT_NE(window, 0u) << program.err();
  // Listed at load, then "Respaldar ahora".
  ASSERT_TRUE(desk::wait_for(
      [&] { return read_text(data.file("settings.tsv")).find("\tacme\t") != std::string::npos; },
      20));
  quit::click_backup_now(x.display(), window);

  const std::string part = backups.file("acme/acme_24.zip.part");
  long curl = 0;
  ASSERT_TRUE(desk::wait_for(
      [&] {
        curl = quit::child_named(program.pid(), "curl");
        return curl && fs::exists(part) && fs::file_size(part) > 0;
      },
      20))
      << program.err();

  const auto before = fs::file_time_type::clock::now();
  ASSERT_TRUE(quit::pick_exit(x.display(), window));
  EXPECT_EQ(program.wait(20), 0) << program.err();
  EXPECT_FALSE(quit::running(curl));
  EXPECT_TRUE(quit::running_children(program.pid()).empty());
  EXPECT_FALSE(fs::exists(part));
  EXPECT_TRUE(fs::is_empty(backups.file("acme")));
  EXPECT_GE(fs::last_write_time(data.file("settings.tsv")) + std::chrono::seconds(1), before);
  // The panel saw no second download start after the quit.
  size_t downloads = 0;
  for (const std::string& line : panel.request_lines())
    if (line.find("/download/") != std::string::npos) ++downloads;
  EXPECT_EQ(downloads, 1u);
}

}  // namespace

// The real executable asked to end (SIGTERM) tells its caller whether its last save
// went through: status 0 when settings.tsv and downloaded.tsv were written, 1 when
// either of them or both were not, with the standard-error line that names them.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/quit_support.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "support/read_only_folder.h"

namespace {

// The program catches SIGTERM from the end of its start-up on; a signal before that would
// end it as the system does.
bool catches_sigterm(long pid) {
  std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// A file of the data folder that cannot be replaced, alone: a folder (not empty) stands
// at its name, and the write of the new file over it fails.
void block(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  write_text(path + "/keep", "");
}

TEST(QuitStatus, IsOneWhenTheLastSaveFailedAndZeroWhenItWentThrough) {
  enum Fault { none, settings_file, list_file, whole_folder };
  const struct Case {
    const char* name;
    Fault fault;
    int status;
  } cases[] = {
      {"both written", none, 0},
      {"settings.tsv alone not written", settings_file, 1},
      {"downloaded.tsv alone not written", list_file, 1},
      {"the data folder read-only", whole_folder, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quit::Sandbox s;
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.start("folder\t" + s.backups.path() + "\n")) << s.program->err();
    const std::string settings = rv::join_path(s.data.path(), "settings.tsv");
    const std::string list = rv::join_path(s.data.path(), "downloaded.tsv");
    std::string unsaved;  // the files the standard-error line names
    std::unique_ptr<ReadOnlyFolder> closed;
    if (c.fault == settings_file) {
      block(settings);
      unsaved = settings;
    } else if (c.fault == list_file) {
      block(list);
      unsaved = list;
    } else if (c.fault == whole_folder) {
      closed = std::make_unique<ReadOnlyFolder>(s.data.path());
      ASSERT_TRUE(closed->ok());
      unsaved = settings + ", " + list;
    }
    ASSERT_TRUE(desk::wait_for([&] { return catches_sigterm(s.program->pid()); }, 20));
    ::kill(static_cast<pid_t>(s.program->pid()), SIGTERM);
    EXPECT_EQ(s.program->wait(20), c.status) << s.program->err();
    // The line names exactly the files not written; none at all when both were.
    const std::string& failed = rv::texts().save_failed;
    const std::string told = unsaved.empty() ? failed.substr(0, failed.find("{0}"))
                                             : rv::format(failed, {unsaved}) + "\n";
    EXPECT_EQ(s.program->err().find(told) != std::string::npos, !unsaved.empty())
        << s.program->err();
  }
}

}  // namespace

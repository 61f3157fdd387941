// The real executable asked to end (SIGTERM) tells its caller whether its last save
// went through: status 0 when settings.tsv and downloaded.tsv were written, 1 when the
// data folder took neither, with the standard-error line that names them.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(QuitStatus, IsOneWhenTheLastSaveFailedAndZeroWhenItWentThrough) {
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    quit::Sandbox s;
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.start("folder\t" + s.backups.path() + "\n")) << s.program->err();
    const std::string unsaved =
        rv::format(rv::texts().save_failed, {rv::join_path(s.data.path(), "settings.tsv") + ", " +
                                             rv::join_path(s.data.path(), "downloaded.tsv")});
    std::unique_ptr<ReadOnlyFolder> closed;
    if (!writable) {
      closed = std::make_unique<ReadOnlyFolder>(s.data.path());
      ASSERT_TRUE(closed->ok());
    }
    ASSERT_TRUE(desk::wait_for([&] { return catches_sigterm(s.program->pid()); }, 20));
    ::kill(static_cast<pid_t>(s.program->pid()), SIGTERM);
    EXPECT_EQ(s.program->wait(20), writable ? 0 : 1) << s.program->err();
    EXPECT_EQ(s.program->err().find(unsaved + "\n") != std::string::npos, !writable)
        << s.program->err();
  }
}

}  // namespace

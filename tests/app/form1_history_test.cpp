// history.log: lines appended with their time stamp, the log trimmed to its newer half
// at a line boundary past 512 KiB, and never emptied when it cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "app/history_log.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "platform/write_fault.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace {

// Lines of `width` bytes each (LF included), numbered, `bytes` long in all.
std::string lines_of(size_t bytes, size_t width = 100) {
  std::string text;
  for (size_t n = 0; text.size() + width <= bytes; ++n) {
    std::string line = std::to_string(n);
    line.resize(width - 1, '.');
    text += line + "\n";
  }
  text.resize(bytes, 'x');  // an unfinished last line makes up the size
  return text;
}

TEST(HistoryLog, TrimmedTextStartsAfterTheFirstLineEndPastTheMiddle) {
  struct Case {
    std::string text, kept;
  };
  const Case cases[] = {
      {"aaaa\nbbbb\ncccc\n", "cccc\n"},       // middle byte 7 is inside "bbbb"
      {"ab\ncd\n", ""},                       // middle byte 3, its LF is the last byte
      {"abcdefgh", ""},                       // no LF past the middle
      {"a\nbcdefgh\n", ""},                   // the only LF before the middle
      {"aaaa\n\nbbbb\n", "bbbb\n"},           // middle byte 5 is itself an LF
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rv::trimmed_history(c.text), c.kept) << c.text;
}

TEST(HistoryLog, AppendsStampedLinesAndCreatesTheFolder) {
  TempFolder dir("history");
  const std::string path = dir.path() + "/a/b/history.log";
  rv::append_history_line(path, "2026-01-02 03:04:05", "Empieza el respaldo de 2");
  rv::append_history_line(path, "2026-01-02 03:04:06", "✓ crm: a.zip (1 KB)");
  EXPECT_EQ(read_text(path),
            "2026-01-02 03:04:05  Empieza el respaldo de 2\n"
            "2026-01-02 03:04:06  ✓ crm: a.zip (1 KB)\n");
  EXPECT_TRUE(std::regex_match(rv::history_stamp(rv::now()),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(HistoryLog, TrimsOnlyPastTheLimit) {
  TempFolder dir("history");
  const std::string path = dir.file("history.log");
  struct Case {
    size_t size;
    bool trimmed;
  };
  const Case cases[] = {{600000, true}, {524289, true}, {524288, false}, {1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string before = lines_of(c.size);
    ASSERT_TRUE(write_text(path, before));
    rv::append_history_line(path, "S", "new");
    const std::string expected =
        (c.trimmed ? before.substr(before.find('\n', before.size() / 2) + 1) : before) +
        "S  new\n";
    EXPECT_EQ(read_text(path), expected);
    if (c.trimmed) {
      EXPECT_LE(expected.size(), c.size / 2 + 200);
    }
  }
  // 600000 bytes: the kept text starts after the first LF at or after byte 300000.
  const std::string big = lines_of(600000);
  ASSERT_TRUE(write_text(path, big));
  rv::append_history_line(path, "S", "new");
  // Byte 299999 ends a line, so the one holding byte 300000 is dropped too.
  EXPECT_EQ(read_text(path), big.substr(300100) + "S  new\n");
}

TEST(HistoryLog, AnUnreadableLogIsNeverEmptied) {
  TempFolder dir("history");
  const std::string path = dir.file("history.log");
  const std::string before = lines_of(600000);
  ASSERT_TRUE(write_text(path, before, 0222));  // write-only
  ::chmod(dir.path().c_str(), 0777);
  // Root reads any file: the check runs as an ordinary user in a child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string probe;
    if (rv::read_file(path, probe)) ::_exit(3);  // the log must be unreadable here
    rv::append_history_line(path, "S", "new");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Kept whole; the new line is appended all the same.
  EXPECT_EQ(read_text(path), before + "S  new\n");
}

// A link planted at the log's name (another user where the folder is open to them) is
// neither written nor read through: a log of the program's own, its user's alone
// whatever the umask, takes the link's place, and the linked file stays as it was.
TEST(HistoryLog, ALinkAtItsNameIsReplacedNotFollowed) {
  TempFolder dir("history");
  const std::string path = dir.file("history.log");
  const std::string victim = dir.file("victim");
  for (size_t size : {size_t(20), size_t(600000)}) {  // the second one past the trim limit
    SCOPED_TRACE(size);
    const std::string before = lines_of(size);
    ASSERT_TRUE(write_text(victim, before, 0644));
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    const mode_t saved = ::umask(0);
    const bool ok = rv::append_history_line(path, "S", "new");
    ::umask(saved);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_text(victim), before);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_text(path), "S  new\n");
  }
}

// A full disk: no half line, the log keeps exactly what it had (a new one is not left
// behind empty), and the caller hears of it.
TEST(HistoryLog, ALineNotWrittenWholeLeavesTheLogAsItWas) {
  TempFolder dir("history");
  const std::string path = dir.file("history.log");
  for (int64_t cut : {0, 5}) {
    SCOPED_TRACE(cut);
    rv::platform::set_write_fault(cut);
    const bool fresh = rv::append_history_line(path, "S", "new");
    rv::platform::set_write_fault(-1);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(rv::file_size(path), -1);
    const std::string before = lines_of(1000);
    ASSERT_TRUE(write_text(path, before));
    rv::platform::set_write_fault(cut);
    const bool ok = rv::append_history_line(path, "S", "new");
    rv::platform::set_write_fault(-1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(read_text(path), before);
    ::unlink(path.c_str());
  }
}

}  // namespace

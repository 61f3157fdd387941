// Data folder, whole-file reading and writing, sizes and paths.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "engine/store/files.h"
#include "engine/text/texts.h"
#include "platform/desktop.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session_bus.h"
#include "platform/wide_text.h"
#include "platform/write_fault.h"
#include "support/file_text.h"
#include "support/processes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

const std::string sep(1, rv::platform::folder_separator);

std::string slurp(const std::string& path) {
  std::string text = "unread";
  rv::read_file(path, text);
  return text;
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DataFolder, RedirectedByConfigVariable) {
  {
    ScopedEnv config("QEL_VXQBK_CONFIG", std::string("/tmp/some where/é"));
    EXPECT_EQ(rv::data_folder(), "/tmp/some where/é");
    EXPECT_TRUE(rv::sandboxed());
    EXPECT_EQ(rv::history_path(), "/tmp/some where/é" + sep + "history.log");
  }
  {
    // Set but empty still redirects: files land in the working folder.
    ScopedEnv config("QEL_VXQBK_CONFIG", std::string());
    EXPECT_EQ(rv::data_folder(), "");
    EXPECT_TRUE(rv::sandboxed());
    EXPECT_EQ(rv::history_path(), "history.log");
  }
}

TEST(DataFolder, FollowsTheAppDataStandInAndItsFallbacks) {
  ScopedEnv config("QEL_VXQBK_CONFIG", std::nullopt);
  const std::string tail = sep + "Velmora Studio Demos" + sep + "vxqbackup";
  EXPECT_FALSE(rv::sandboxed());
  {
    ScopedEnv appdata("APPDATA", std::string("/a/roaming"));
    EXPECT_EQ(rv::data_folder(), "/a/roaming" + tail);
  }
  ScopedEnv appdata("APPDATA", std::nullopt);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/x/conf"));
    EXPECT_EQ(rv::data_folder(), "/x/conf" + tail);
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  {
    ScopedEnv home("HOME", std::string("/home/ana"));
    EXPECT_EQ(rv::data_folder(), "/home/ana" + sep + ".config" + tail);
  }
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(rv::data_folder(), "." + tail);
}

// An XDG folder is absolute or not there at all: a relative value would make the data
// folder, the language file and the bus depend on the working folder.
TEST(DataFolder, RelativeXdgFoldersAreIgnored) {
  TempFolder cwd("xdg");
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  // A bus socket where the relative runtime folder would find it.
  ASSERT_TRUE(rv::create_folders(cwd.file("run")));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = cwd.file("run/bus");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ScopedEnv config("QEL_VXQBK_CONFIG", std::nullopt);
  ScopedEnv appdata("APPDATA", std::nullopt);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnv home("HOME", std::string("/home/ana"));
  {
    ScopedEnv xdg_config("XDG_CONFIG_HOME", std::string("conf"));
    ScopedEnv xdg_runtime("XDG_RUNTIME_DIR", std::string("run"));
    const std::string demos = "/home/ana/.config" + sep + "Velmora Studio Demos";
    EXPECT_EQ(rv::demos_folder(), demos);
    EXPECT_EQ(rv::data_folder(), demos + sep + "vxqbackup");
    EXPECT_EQ(rv::platform::autostart_folder(), "/home/ana/.config/autostart");
    EXPECT_EQ(rv::platform::session_bus_address(), "");
  }
  {
    ScopedEnv xdg_config("XDG_CONFIG_HOME", cwd.file("conf"));
    ScopedEnv xdg_runtime("XDG_RUNTIME_DIR", cwd.file("run"));
    EXPECT_EQ(rv::demos_folder(), cwd.file("conf") + sep + "Velmora Studio Demos");
    EXPECT_EQ(rv::platform::session_bus_address(), "unix:path=" + socket_path);
  }
  ::close(sock);
  std::filesystem::current_path(back);
}

TEST(DataFolder, DefaultBackupFolderIsDocumentsUnderTheProfile) {
  const std::string word =
      rv::texts().lang == "es" ? "Respaldos Vantory" : "Vantory backups";
  {
    ScopedEnv profile("USERPROFILE", std::string("/u/ana"));
    EXPECT_EQ(rv::default_backup_folder(), "/u/ana" + sep + "Documents" + sep + word);
  }
  ScopedEnv profile("USERPROFILE", std::nullopt);
  {
    ScopedEnv home("HOME", std::string("/home/ana"));
    EXPECT_EQ(rv::default_backup_folder(), "/home/ana" + sep + "Documents" + sep + word);
  }
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(rv::default_backup_folder(), "." + sep + "Documents" + sep + word);
}

TEST(Files, ReadFileReadsInBlocksUpToTheLimit) {
  TempDataFolder dir;
  const std::string path = dir.file("big.bin");
  std::string data(20000, 'x');
  data[0] = '\0';  // bytes, not text
  ASSERT_TRUE(rv::write_file(path, data));

  std::string out;
  ASSERT_TRUE(rv::read_file(path, out, 5));
  EXPECT_EQ(out.size(), 8192u);
  ASSERT_TRUE(rv::read_file(path, out, 0));
  EXPECT_EQ(out, data);
  ASSERT_TRUE(rv::read_file(path, out, 20000));
  EXPECT_EQ(out.size(), 20000u);

  std::string kept = "kept";
  EXPECT_FALSE(rv::read_file(dir.file("missing"), kept));
  EXPECT_EQ(kept, "kept");

  ASSERT_TRUE(rv::write_file(path, ""));
  out = "old";
  ASSERT_TRUE(rv::read_file(path, out));
  EXPECT_EQ(out, "");
}

TEST(Files, WriteFileReplacesAndReportsFailure) {
  TempDataFolder dir;
  const std::string path = dir.file("settings.tsv");
  ASSERT_TRUE(rv::write_file(path, "first\n"));
  ASSERT_TRUE(rv::write_file(path, "second, longer\n"));
  EXPECT_EQ(slurp(path), "second, longer\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.tsv"});
  // The replacement keeps the old file's permissions.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(rv::write_file(path, "third\n"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A folder that does not exist is not created by the write itself.
  EXPECT_FALSE(rv::write_file(dir.file("no/such/file"), "x"));
  // A folder in the file's place cannot be replaced.
  ASSERT_TRUE(rv::create_folders(dir.file("taken")));
  EXPECT_FALSE(rv::write_file(dir.file("taken"), "x"));
}

// A write cut short (full disk, crash, power cut) must leave the previous file whole.
TEST(Files, WriteCutShortKeepsTheOldFile) {
  TempDataFolder dir;
  const std::string path = dir.file("settings.tsv");
  const std::string old_text = "base\thttps://panel.example\nfolder\t/b\n";
  ASSERT_TRUE(rv::write_file(path, old_text));

  for (int64_t cut : {0, 1, 7, 30}) {
    rv::platform::set_write_fault(cut);
    const bool ok = rv::write_file(path, std::string(4000, 'n'));
    rv::platform::set_write_fault(-1);
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(slurp(path), old_text) << cut;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.tsv"}) << cut;
  }
  // A fault that allows every byte is no fault.
  rv::platform::set_write_fault(3);
  EXPECT_TRUE(rv::write_file(path, "abc"));
  rv::platform::set_write_fault(-1);
  EXPECT_EQ(slurp(path), "abc");
  // A new file cut short leaves nothing behind.
  rv::platform::set_write_fault(2);
  EXPECT_FALSE(rv::write_file(dir.file("downloaded.tsv"), "k\t/p\t1\t2\n"));
  rv::platform::set_write_fault(-1);
  EXPECT_FALSE(rv::file_exists(dir.file("downloaded.tsv")));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.tsv"});
}

// Every file the program makes is its user's alone, whatever the umask; a file it
// replaces keeps the mode its owner gave it (above).
TEST(Files, NewFilesAreTheOwnersAloneWhateverTheUmask) {
  TempDataFolder dir;
  const mode_t saved = ::umask(0);
  const bool written = rv::write_file(dir.file("settings.tsv"), "x");
  const bool appended = rv::append_file(dir.file("history.log"), "x\n");
  ::umask(saved);
  ASSERT_TRUE(written && appended);
  for (const char* name : {"settings.tsv", "history.log"}) {
    struct stat st;
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
  }
}

// A data file that is there but cannot be read is told apart from one that is missing.
TEST(Files, ReadDataFileTellsAMissingFileFromAnUnreadableOne) {
  TempDataFolder dir;
  ASSERT_TRUE(write_text(dir.file("plain"), "abc"));
  ASSERT_TRUE(rv::create_folders(dir.file("folder")));
  const struct {
    const char* name;
    rv::FileState state;
    std::string reason, text;
  } cases[] = {
      {"plain", rv::FileState::read, "", "abc"},
      {"missing", rv::FileState::missing, "", "kept"},
      {"plain/below", rv::FileState::missing, "", "kept"},  // a file where a folder would be
      {"folder", rv::FileState::unreadable, rv::texts().read_folder, "kept"},
  };
  for (const auto& c : cases) {
    std::string text = "kept";
    const rv::FileRead read = rv::read_data_file(dir.file(c.name), text);
    EXPECT_EQ(read.state, c.state) << c.name;
    EXPECT_EQ(read.reason, c.reason) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  // No permission: root reads any file, so the check runs as an ordinary user.
  ASSERT_TRUE(write_text(dir.file("closed"), "abc", 0));
  ::chmod(dir.path().c_str(), 0755);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string text = "kept";
    const rv::FileRead read = rv::read_data_file(dir.file("closed"), text);
    ::_exit(read.state == rv::FileState::unreadable && read.reason == rv::texts().read_denied &&
                    text == "kept"
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Files, SizesAndExistence) {
  TempDataFolder dir;
  EXPECT_EQ(rv::file_size(dir.file("missing")), -1);
  EXPECT_FALSE(rv::file_exists(dir.file("missing")));
  ASSERT_TRUE(rv::write_file(dir.file("empty"), ""));
  EXPECT_EQ(rv::file_size(dir.file("empty")), 0);
  EXPECT_TRUE(rv::file_exists(dir.file("empty")));
  EXPECT_TRUE(rv::file_exists(dir.path()));  // a folder exists too

  // 5 GiB, sparse: beyond what a 32-bit length holds.
  const std::string big = dir.file("five-gib.bin");
  const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 5368709120LL), 0);
  ::close(fd);
  EXPECT_EQ(rv::file_size(big), 5368709120LL);
}

TEST(Files, CreateFoldersMakesMissingParents) {
  TempDataFolder dir;
  const std::string deep = dir.file("a/b/c é");
  EXPECT_TRUE(rv::create_folders(deep));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(rv::create_folders(deep));  // already there
  EXPECT_TRUE(rv::create_folders(deep + "/"));

  // A backslash separates folders too.
  EXPECT_TRUE(rv::create_parent_folders(dir.file("x\\y/file.dump")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("x")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("x\\y")));

  // A file in the way: the folder cannot be made, and the write after it fails.
  ASSERT_TRUE(rv::write_file(dir.file("plain"), "x"));
  EXPECT_FALSE(rv::create_folders(dir.file("plain/sub")));
  EXPECT_FALSE(rv::write_file(dir.file("plain/sub/f"), "x"));
}

TEST(Files, RemoveAndRename) {
  TempDataFolder dir;
  ASSERT_TRUE(rv::write_file(dir.file("a.part"), "data"));
  EXPECT_TRUE(rv::rename_file(dir.file("a.part"), dir.file("a")));
  EXPECT_EQ(slurp(dir.file("a")), "data");
  EXPECT_TRUE(rv::remove_file(dir.file("a")));
  EXPECT_FALSE(rv::remove_file(dir.file("a")));
}

// A writer killed in the middle of a whole-file write, as a kill -9 would: a file size
// limit ends it with SIGXFSZ once the temporary file holds some bytes. Its pid, or 0.
long killed_writer(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);  // no core file
    const rlimit size{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &size);
    rv::write_file(path, std::string(4096, 'k'));
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 0;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ ? pid : 0;
}

// What a killed write left in the data folder goes at the next start: a regular file of
// exactly the temporary files' name, beside a file the program replaces there, whose
// writer has ended. Another program's or the user's files of that form, names that only
// look alike, a running writer's file (this process's, init's), folders, links and what
// they point at, sub-folders and other folders stay.
TEST(StaleTempFiles, OnlyTheLeftoversOfEndedWritersInTheDataFolderGo) {
  TempDataFolder data;
  TempFolder elsewhere("elsewhere");
  ASSERT_TRUE(write_text(data.file("known_hosts"), "old\n"));
  const long dead = killed_writer(data.file("known_hosts"));
  ASSERT_GT(dead, 0);
  const std::vector<std::string> left_by_kill = entries(data.path());
  ASSERT_EQ(left_by_kill.size(), 2u);
  const std::string killed = left_by_kill[1];
  ASSERT_EQ(rv::platform::temp_file_writer(killed), dead) << killed;
  EXPECT_EQ(read_text(data.file("known_hosts")), "old\n");

  enum Made { file, folder, link };
  struct Case {
    std::string path;
    Made made;
    bool goes;
  };
  const std::string d = std::to_string(dead), self = std::to_string(::getpid());
  const std::string target = elsewhere.file("history.log.tmp-" + d + "-1");
  const std::vector<Case> cases = {
      {data.file(killed), file, true},
      {data.file("settings.tsv.tmp-" + d + "-7"), file, true},
      {data.file("settings.tsv.tmp-" + self + "-7"), file, false},
      {data.file("downloaded.tsv.tmp-" + d + "-0"), file, true},
      {data.file("history.log.tmp-" + d + "-12"), file, true},
      {data.file("token.key.tmp-" + d + "-1"), file, true},
      {data.file("Vantory ssh 3.key.tmp-" + d + "-1"), file, true},
      {data.file(".protect-key.tmp-" + d + "-1"), file, true},
      {data.file("login-item.plist.tmp-" + d + "-1"), file, true},
      {data.file("ssh-1700000000-4.pw.tmp-" + d + "-2"), file, true},
      {data.file("known_hosts"), file, false},
      // Files the program does not replace through a temporary file: another program's,
      // or the user's own, whose writer has ended or never was.
      {data.file("notes.tmp-2024-1"), file, false},
      {data.file("photo.jpg.tmp-31337-0"), file, false},
      {data.file("notes.tmp-" + d + "-1"), file, false},
      {data.file("photo.jpg.tmp-" + d + "-0"), file, false},
      {data.file("settings.tsv.bak.tmp-" + d + "-1"), file, false},
      {data.file("Settings.tsv.tmp-" + d + "-1"), file, false},
      {data.file("Vantory ssh x.key.tmp-" + d + "-1"), file, false},
      {data.file("Vantory ssh .key.tmp-" + d + "-1"), file, false},
      {data.file("ssh-1700000000-4.err.tmp-" + d + "-1"), file, false},
      {data.file("lang.tmp-" + d + "-1"), file, false},
      {data.file("known_hosts.tmp-1-1"), file, false},
      // Names that only look like a temporary file's.
      {data.file("known_hosts.tmp-" + d + "-"), file, false},
      {data.file("known_hosts.tmp-" + d), file, false},
      {data.file("known_hosts.tmp--1"), file, false},
      {data.file("known_hosts.tmp-abc-1"), file, false},
      {data.file("known_hosts.tmp-0-1"), file, false},
      {data.file("known_hosts.tmp-0" + d + "-1"), file, false},
      {data.file("known_hosts.tmp-" + d + "-01"), file, false},
      {data.file("known_hosts.tmp-" + d + "-1-2"), file, false},
      {data.file("known_hosts.tmp-99999999999-1"), file, false},
      {data.file("known_hosts.tmp-" + std::string(25, '9') + "-1"), file, false},
      {data.file(".tmp-" + d + "-1"), file, false},
      {data.file("known_hosts.tmp-" + d + "-1.bak"), file, false},
      {data.file("known_hosts.TMP-" + d + "-1"), file, false},
      {data.file("downloaded.tsv.tmp-" + d + "-1"), folder, false},
      {data.file("history.log.tmp-" + d + "-1"), link, false},
      {target, file, false},
      {data.file("sub/settings.tsv.tmp-" + d + "-1"), file, false},
  };
  for (const Case& c : cases) {
    if (c.made == file && c.path != data.file(killed) && c.path != data.file("known_hosts")) {
      ASSERT_TRUE(rv::create_parent_folders(c.path));
      ASSERT_TRUE(write_text(c.path, "x")) << c.path;
    }
    if (c.made == folder) {
      ASSERT_TRUE(rv::create_folders(c.path));
    }
    if (c.made == link) {
      ASSERT_EQ(::symlink(target.c_str(), c.path.c_str()), 0);
    }
  }

  EXPECT_EQ(rv::remove_stale_temp_files(), 9);
  for (const Case& c : cases) {
    std::error_code ignored;
    const bool stands = std::filesystem::symlink_status(c.path, ignored).type() !=
                        std::filesystem::file_type::not_found;
    EXPECT_EQ(stands, !c.goes) << c.path;
  }
  EXPECT_EQ(read_text(data.file("known_hosts")), "old\n");

  ScopedEnv missing("QEL_VXQBK_CONFIG", data.file("missing"));
  EXPECT_EQ(rv::remove_stale_temp_files(), 0);
}

// A writer of another user's is still running: the system refuses to signal it, but it
// is there. Checked from a user that init is not, as root drops to one in a child.
TEST(StaleTempFiles, AnotherUsersProcessCountsAsRunning) {
  EXPECT_TRUE(rv::platform::process_running(::getpid()));
  EXPECT_FALSE(rv::platform::process_running(dead_pid()));
  EXPECT_FALSE(rv::platform::process_running(0));
  if (::getuid() != 0) {
    EXPECT_TRUE(rv::platform::process_running(1));
    return;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(rv::platform::process_running(1) ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Files, WidenGivesUtf16Units) {
  EXPECT_EQ(rv::platform::widen(""), L"");
  EXPECT_EQ(rv::platform::widen("abc"), L"abc");
  const std::wstring accented = rv::platform::widen("Documents\\Respaldos ñé");
  EXPECT_EQ(accented.size(), 22u);
  EXPECT_EQ(accented[20], static_cast<wchar_t>(0xF1));
  EXPECT_EQ(accented[21], static_cast<wchar_t>(0xE9));
  EXPECT_EQ(rv::platform::widen("\xE2\x82\xAC"), std::wstring(1, static_cast<wchar_t>(0x20AC)));
  // Beyond the basic plane: a surrogate pair.
  const std::wstring emoji = rv::platform::widen("\xF0\x9F\x98\x80");
  ASSERT_EQ(emoji.size(), 2u);
  EXPECT_EQ(emoji[0], static_cast<wchar_t>(0xD83D));
  EXPECT_EQ(emoji[1], static_cast<wchar_t>(0xDE00));
  // Invalid bytes stand for themselves; the text after them is intact.
  EXPECT_EQ(rv::platform::widen("a\xFF" "b"),
            (std::wstring{L'a', static_cast<wchar_t>(0xFF), L'b'}));
  EXPECT_EQ(rv::platform::widen("\xC3"), std::wstring(1, static_cast<wchar_t>(0xC3)));
}

TEST(Files, ExePathIsThisTestBinary) {
  const std::string exe = rv::exe_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_EQ(std::filesystem::path(exe).filename().string().rfind("files_", 0), 0u) << exe;
  EXPECT_GT(rv::file_size(exe), 0);
}

}  // namespace

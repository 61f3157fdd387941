// The start-up removal of partial files: what a killed download or dump left in the
// rows' own folders goes; stored files, links, and folders reached through a link or
// outside the backup folder stay.
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/text/text.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class PartialFiles : public ::testing::Test {
 protected:
  std::string in(const std::string& relative) const { return backups.file(relative); }
  // A file with some bytes, its folders made first.
  void put(const std::string& path) {
    ASSERT_TRUE(rv::create_parent_folders(path));
    ASSERT_TRUE(write_text(path, "bytes"));
  }
  void link(const std::string& target, const std::string& at) {
    ASSERT_TRUE(rv::create_parent_folders(at));
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
  }
  // Whether anything, a dangling link too, still stands at the path.
  static bool stands(const std::string& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
  }

  TempFolder backups{"backups"}, elsewhere{"elsewhere"};
};

TEST_F(PartialFiles, OnlyUnrecordedRegularFilesInTheRowsOwnFoldersGo) {
  enum Made { file, link_to_victim, folder };
  struct Case {
    const char* what;
    std::string path;
    Made made;
    bool goes;
  };
  const std::string recorded = in("acme/acme.zip.part"), victim = elsewhere.file("victim.part");
  const std::vector<Case> cases = {
      {"left by a killed download", in("acme/x.zip.part"), file, true},
      {"left by a killed dump, two levels down", in("srv/ventas/v.dump.part"), file, true},
      {"a stored backup the panel named so", recorded, file, false},
      {"a stored backup", in("acme/acme.zip"), file, false},
      {"a link named as a partial file", in("acme/link.part"), link_to_victim, false},
      {"the file that link points at", victim, file, false},
      {"a folder named as a partial file", in("acme/folder.part"), folder, false},
      {"behind a row folder that is a link", elsewhere.file("linked/notes.part"), file, false},
      {"behind a server folder that is a link", elsewhere.file("server/ventas/notes.part"), file,
       false},
      {"behind a database folder that is a link", elsewhere.file("db/notes.part"), file, false},
      {"outside the backup folder", elsewhere.file("up/notes.part"), file, false},
      {"in the backup folder itself", in("top.part"), file, false},
      {"in a folder that is no row's", in("other/notes.part"), file, false},
  };
  for (const Case& c : cases) {
    if (c.made == file) put(c.path);
    if (c.made == link_to_victim) link(victim, c.path);
    if (c.made == folder) {
      ASSERT_TRUE(rv::create_folders(c.path));
    }
  }
  link(elsewhere.file("linked"), in("linked"));
  link(elsewhere.file("server"), in("srvlink"));
  link(elsewhere.file("db"), in("srv2/db"));
  const std::string up = "../" + fs::path(elsewhere.path()).filename().string() + "/up";
  const std::vector<std::string> rows = {"acme",    "srv/ventas", "linked", "srvlink/ventas",
                                         "srv2/db", up,           ""};
  const std::vector<rv::Downloaded> stored = {{"acme", recorded, 1, 5}};

  EXPECT_EQ(rv::remove_partial_files(backups.path(), rows, stored), 2);
  for (const Case& c : cases) EXPECT_EQ(stands(c.path), !c.goes) << c.what << ": " << c.path;
  EXPECT_TRUE(fs::is_symlink(in("linked")));
}

// A stored file is known by the file itself, not by its path's text: however the backup
// folder was spelled when the file was stored (through a link, with "/./") and is
// spelled now, the file stays, and an unrecorded partial file beside it still goes.
TEST_F(PartialFiles, ARecordedFileStaysHoweverTheBackupFolderWasSpelled) {
  struct Case {
    const char* what;
    std::string then, now;  // the backup folder when the file was stored, and at this start
  };
  const std::string real = in("real"), link_to_it = elsewhere.file("link");
  link(real, link_to_it);
  const std::vector<Case> cases = {
      {"stored through a link, the folder now its real path", link_to_it, real},
      {"stored at the real path, the folder now through a link", real, link_to_it},
      {"stored with \"/./\", the folder now without", real + "/.", real},
      {"stored without \"/./\", the folder now with", real, real + "/./"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = real + "/acme/x.part", left = real + "/acme/y.part";
    put(kept);
    put(left);
    const std::vector<rv::Downloaded> stored = {
        {"acme", rv::join_path(rv::join_path(c.then, "acme"), "x.part"), 1, 5}};
    EXPECT_EQ(rv::remove_partial_files(c.now, {"acme"}, stored), 1);
    EXPECT_TRUE(stands(kept));
    EXPECT_FALSE(stands(left));
  }
}

}  // namespace

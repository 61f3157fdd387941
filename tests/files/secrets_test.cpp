// Named secrets: file names, protection at rest, plain and damaged files, modes.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "platform/paths.h"
#include "platform/secret_protect.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

const std::string sep(1, rv::platform::folder_separator);

std::string raw(const std::string& path) {
  std::string text;
  rv::read_file(path, text);
  return text;
}

unsigned mode_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 0777;
}

TEST(Secrets, NamesAndPaths) {
  TempDataFolder dir;
  EXPECT_EQ(rv::server_secret_name(3), "Vantory ssh 3");
  EXPECT_EQ(rv::secret_path("Vantory token"), dir.path() + sep + "token.key");
  EXPECT_EQ(rv::secret_path(rv::server_secret_name(12)), dir.path() + sep + "Vantory ssh 12.key");
  EXPECT_EQ(rv::secret_path("a/b"), dir.path() + sep + "a_b.key");
}

TEST(Secrets, RoundTripIsProtectedAtRest) {
  TempDataFolder fresh;
  // The data folder does not exist yet: writing a secret creates it.
  ScopedEnv config("QEL_VXQBK_CONFIG", fresh.path() + "/nested/data");
  const std::string folder = rv::data_folder();
  const std::vector<std::string> values = {
      "vxq_live_token_1234567890", "tab\there", "ends in space ", "", "ñandú €", "two\nlines",
      std::string("nul\0byte", 8)};
  for (const std::string& value : values) {
    rv::write_secret("Vantory ssh 7", value);
    EXPECT_EQ(rv::read_secret("Vantory ssh 7"), value);
    const std::string stored = raw(rv::secret_path("Vantory ssh 7"));
    EXPECT_FALSE(stored.empty());
    if (value.size() > 2) {
      EXPECT_EQ(stored.find(value), std::string::npos) << value;
    }
  }
  // One trailing LF is dropped on reading, as for a hand-written file.
  rv::write_secret("x", "abc\n");
  EXPECT_EQ(rv::read_secret("x"), "abc");

  rv::write_token("  tok-1  \n");
  EXPECT_EQ(rv::read_token(), "tok-1");
  EXPECT_EQ(rv::read_secret("Vantory token"), "  tok-1  ");

  // The key and every secret file are the user's alone.
  EXPECT_EQ(mode_of(folder + "/.protect-key"), 0600u);
  EXPECT_EQ(mode_of(rv::secret_path("Vantory token")), 0600u);
  EXPECT_EQ(mode_of(rv::secret_path("Vantory ssh 7")), 0600u);
  EXPECT_EQ(rv::file_size(folder + "/.protect-key"), 32);

  // Two writes of the same value differ (a fresh nonce each time).
  const std::string first = raw(rv::secret_path("x"));
  rv::write_secret("x", "abc\n");
  EXPECT_NE(raw(rv::secret_path("x")), first);
}

TEST(Secrets, HandWrittenPlainFilesAreAccepted) {
  TempDataFolder dir;
  ASSERT_TRUE(rv::write_file(rv::secret_path("Vantory token"), "abc\n"));
  EXPECT_EQ(rv::read_secret("Vantory token"), "abc");
  ASSERT_TRUE(rv::write_file(rv::secret_path("Vantory token"), "abc\r\n"));
  EXPECT_EQ(rv::read_secret("Vantory token"), "abc\r");
  EXPECT_EQ(rv::read_token(), "abc");
  ASSERT_TRUE(rv::write_file(rv::secret_path("Vantory token"), "abc\n\n"));
  EXPECT_EQ(rv::read_secret("Vantory token"), "abc\n");
  EXPECT_EQ(rv::read_secret("never written"), "");
  // Rewriting a plain secret protects it and makes it the user's alone.
  ASSERT_EQ(::chmod(rv::secret_path("Vantory token").c_str(), 0644), 0);
  rv::write_token("abc");
  EXPECT_EQ(mode_of(rv::secret_path("Vantory token")), 0600u);
  EXPECT_EQ(raw(rv::secret_path("Vantory token")).find("abc"), std::string::npos);
  EXPECT_EQ(rv::read_token(), "abc");
}

TEST(Secrets, DamagedProtectedFileReadsAsMissing) {
  TempDataFolder dir;
  rv::write_secret("s", "the password");
  const std::string path = rv::secret_path("s");
  const std::string good = raw(path);
  ASSERT_GT(good.size(), 20u);

  std::string flipped = good;
  flipped[flipped.size() - 3] ^= 0x40;
  ASSERT_TRUE(rv::write_file(path, flipped));
  EXPECT_EQ(rv::read_secret("s"), "");

  ASSERT_TRUE(rv::write_file(path, good.substr(0, 12)));  // cut short
  EXPECT_EQ(rv::read_secret("s"), "");

  // Another user's key (or a lost key) cannot open it either.
  ASSERT_TRUE(rv::write_file(path, good));
  EXPECT_EQ(rv::read_secret("s"), "the password");
  ASSERT_TRUE(rv::remove_file(dir.file(".protect-key")));
  EXPECT_EQ(rv::read_secret("s"), "");
  EXPECT_FALSE(rv::file_exists(dir.file(".protect-key")));  // reading makes no key
  // A new key is made for the next write.
  rv::write_secret("s", "new");
  EXPECT_EQ(rv::read_secret("s"), "new");
}

TEST(Secrets, KeyFollowsTheDataFolderInForce) {
  TempDataFolder a;
  rv::write_secret("s", "from a");
  const std::string sealed_a = raw(rv::secret_path("s"));
  {
    TempDataFolder b;
    rv::write_secret("s", "from b");
    EXPECT_EQ(rv::read_secret("s"), "from b");
    // A's file copied into B's folder does not open under B's key.
    ASSERT_TRUE(rv::write_file(rv::secret_path("s"), sealed_a));
    EXPECT_EQ(rv::read_secret("s"), "");
  }
  EXPECT_EQ(rv::read_secret("s"), "from a");
}

TEST(Secrets, DeleteRemovesTheFile) {
  TempDataFolder dir;
  rv::write_secret(rv::server_secret_name(4), "pw");
  EXPECT_TRUE(rv::file_exists(rv::secret_path(rv::server_secret_name(4))));
  rv::delete_secret(rv::server_secret_name(4));
  EXPECT_FALSE(rv::file_exists(rv::secret_path(rv::server_secret_name(4))));
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(4)), "");
  rv::delete_secret(rv::server_secret_name(4));  // missing: no error
}

TEST(Secrets, ProtectedFilesForOtherUses) {
  TempDataFolder dir;
  const std::string pw = dir.file("tmp/ssh-1-2.pw");
  ASSERT_TRUE(rv::write_protected_file(pw, "hunter2"));
  EXPECT_EQ(mode_of(pw), 0600u);
  EXPECT_EQ(raw(pw).find("hunter2"), std::string::npos);
  EXPECT_EQ(rv::read_protected_file(pw), "hunter2");
  EXPECT_EQ(rv::read_protected_file(dir.file("none")), "");

  std::string out;
  bool was_protected = true;
  EXPECT_TRUE(rv::platform::unprotect(dir.path(), "plain", out, was_protected));
  EXPECT_FALSE(was_protected);
  EXPECT_EQ(out, "plain");
  EXPECT_FALSE(rv::platform::unprotect(dir.path(), raw(pw).substr(0, 30), out, was_protected));
  EXPECT_TRUE(was_protected);
  EXPECT_EQ(out, "");
}

// Copies a file's bytes over another in place (the target keeps its inode), as restoring
// a data folder with `cp` does.
void overwrite_in_place(const std::string& from, const std::string& to) {
  const std::string bytes = raw(from);
  FILE* file = std::fopen(to.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  ASSERT_EQ(std::fclose(file), 0);
}

// A key file rewritten in place (a restored data folder) must not be shadowed by the
// key remembered from before: the restored secrets open, and new ones are sealed under
// the key on disk, so that the next start can read them.
TEST(Secrets, KeyRewrittenInPlaceIsReadAgain) {
  TempDataFolder other;
  rv::write_secret("s", "restored value");
  const std::string other_key = other.file(".protect-key");
  const std::string other_secret = raw(rv::secret_path("s"));
  {
    TempDataFolder dir;
    rv::write_secret("s", "before");
    EXPECT_EQ(rv::read_secret("s"), "before");  // this folder's key is now in memory
    struct stat before;
    ASSERT_EQ(::stat(dir.file(".protect-key").c_str(), &before), 0);

    overwrite_in_place(other_key, dir.file(".protect-key"));
    ASSERT_TRUE(rv::write_file(rv::secret_path("s"), other_secret));
    struct stat after;
    ASSERT_EQ(::stat(dir.file(".protect-key").c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);

    EXPECT_EQ(rv::read_secret("s"), "restored value");
    rv::write_secret("t", "written after");
    const std::string sealed = raw(rv::secret_path("t"));
    std::string out;
    bool was_protected = false;
    // The other folder holds the same key now: it must open what was just written.
    EXPECT_TRUE(rv::platform::unprotect(other.path(), sealed, out, was_protected));
    EXPECT_EQ(out, "written after");
  }
}

// A key file left empty or cut short (a crash while it was made) holds no key, so no
// secret can be opened with it: the next write replaces it instead of failing forever.
TEST(Secrets, DamagedKeyFileIsReplacedOnWrite) {
  for (const std::string& damaged : {std::string(), std::string(10, 'k'), std::string(33, 'k')}) {
    SCOPED_TRACE(damaged.size());
    TempDataFolder dir;
    ASSERT_TRUE(rv::write_file(dir.file(".protect-key"), damaged));
    const auto start = std::chrono::steady_clock::now();
    rv::write_secret("s", "value");
    EXPECT_EQ(rv::read_secret("s"), "value");
    EXPECT_NE(raw(rv::secret_path("s")).find('\x7f'), std::string::npos);  // protected
    EXPECT_EQ(rv::file_size(dir.file(".protect-key")), 32);
    EXPECT_EQ(mode_of(dir.file(".protect-key")), 0600u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
  // What cannot be read says nothing about the key inside: it is never replaced.
  TempDataFolder dir;
  ASSERT_TRUE(rv::create_folders(dir.file(".protect-key")));
  rv::write_secret("s", "value");
  EXPECT_FALSE(rv::file_exists(rv::secret_path("s")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file(".protect-key")));
}

// Workers read passwords while the main thread writes secrets; the first use of a
// folder's key may happen on several threads at once.
TEST(Secrets, ConcurrentFirstUseSharesOneKey) {
  TempDataFolder dir;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &wrong] {
      const std::string name = rv::server_secret_name(i + 1);
      for (int round = 0; round < 20; ++round) {
        const std::string value = "pw-" + std::to_string(i) + "-" + std::to_string(round);
        rv::write_secret(name, value);
        if (rv::read_secret(name) != value) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(rv::read_secret(rv::server_secret_name(i + 1)), "pw-" + std::to_string(i) + "-19");
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) ++left;
  EXPECT_EQ(left, 0);
}

}  // namespace

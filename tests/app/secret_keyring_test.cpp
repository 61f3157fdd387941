// The protection key in the desktop's keyring: a private session bus of the test's own
// (nothing on it starts by itself) with a real gnome-keyring unlocked by the test. The
// key goes to the keyring, an existing key file moves there once, the sandboxed mode and
// a session without a bus or without a keyring keep the key file, and a locked keyring
// never makes a secret unreadable for good.
#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/session_children.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "platform/keyring.h"
#include "platform/process.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using rv::platform::KeyringAnswer;

namespace {

// One bus for the whole binary: GLib keeps its session connection for the process's
// life, as it does in the program.
class Keyring : public testing::Test {
 protected:
  static void SetUpTestSuite() { bus_ = new PrivateBus; }
  static void TearDownTestSuite() { delete bus_; }

  void SetUp() override {
    ASSERT_FALSE(bus_->address().empty());
    fs::create_directories(tmp_.file("home"));
    fs::create_directories(tmp_.file("run"));
    fs::permissions(tmp_.file("run"), fs::perms::owner_all);
  }

  std::vector<std::string> keyring_env() {
    return {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address(), "HOME=" + tmp_.file("home"),
            "XDG_DATA_HOME=" + tmp_.file("home/.local/share"),
            "XDG_RUNTIME_DIR=" + tmp_.file("run")};
  }

  // gnome-keyring on the bus with its login keyring unlocked (without the password
  // its keyring stays locked and nothing is found).
  void start_keyring() {
    ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", bus_->address()};
    keyring_ = std::make_unique<Background>(
        std::vector<std::string>{"gnome-keyring-daemon", "--foreground", "--unlock",
                                 "--components=secrets"},
        keyring_env(), "test-password");
    std::string ignored;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rv::platform::keyring_lookup(data(), ignored) == KeyringAnswer::unavailable &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void stop_keyring() { keyring_.reset(); }

  void lock_keyring() {
    SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    GList* all = secret_service_get_collections(s);
    ASSERT_GT(secret_service_lock_sync(s, all, nullptr, nullptr, nullptr), 0);
    g_list_free_full(all, g_object_unref);
    g_object_unref(s);
  }

  std::string data() const { return rv::data_folder(); }
  std::string key_file() const { return rv::join_path(rv::data_folder(), ".protect-key"); }

  TempFolder tmp_{"keyring"};
  ScopedEnv appdata_{"APPDATA", tmp_.file("appdata")};
  ScopedEnv sandbox_{"QEL_VXQBK_CONFIG", nullptr};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", tmp_.file("run")};
  ScopedEnv address_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
  std::unique_ptr<Background> keyring_;
  static PrivateBus* bus_;
};

PrivateBus* Keyring::bus_ = nullptr;

TEST_F(Keyring, TheKeyLivesInTheKeyring) {
  start_keyring();
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", bus_->address()};
  std::string hex;
  EXPECT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::absent);
  rv::write_token("tok-123");
  EXPECT_FALSE(fs::exists(key_file()));
  ASSERT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::found);
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(rv::read_token(), "tok-123");
  EXPECT_EQ(read_text(rv::secret_path("Vantory token")).find("tok-123"), std::string::npos);
  rv::write_secret(rv::server_secret_name(4), "pw 4");
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(4)), "pw 4");
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(Keyring, AKeyFileMovesInOnce) {
  // No session bus: the key file road, as before.
  rv::write_token("from the file days");
  ASSERT_TRUE(fs::exists(key_file()));
  struct stat st;
  ASSERT_EQ(stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string old_key = read_text(key_file());
  EXPECT_EQ(rv::read_token(), "from the file days");

  start_keyring();
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", bus_->address()};
  EXPECT_EQ(rv::read_token(), "from the file days");
  EXPECT_FALSE(fs::exists(key_file()));
  std::string hex;
  ASSERT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::found);
  std::string expected;
  for (unsigned char c : old_key) {
    static const char* digits = "0123456789abcdef";
    expected += digits[c >> 4];
    expected += digits[c & 15];
  }
  EXPECT_EQ(hex, expected);
  rv::write_token("after the move");
  EXPECT_EQ(rv::read_token(), "after the move");
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(Keyring, SandboxedModeAndNoKeyringKeepTheFile) {
  start_keyring();
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", bus_->address()};
  {
    TempDataFolder sandbox;
    rv::write_token("sandboxed");
    EXPECT_TRUE(fs::exists(key_file()));
    std::string hex;
    EXPECT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::absent);
    EXPECT_EQ(rv::read_token(), "sandboxed");
  }
  stop_keyring();  // a bus without a keyring on it
  const auto start = std::chrono::steady_clock::now();
  rv::write_token("no keyring");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3);
  EXPECT_TRUE(fs::exists(key_file()));
  EXPECT_EQ(rv::read_token(), "no keyring");
}

TEST_F(Keyring, ALockedKeyringLosesNothing) {
  start_keyring();
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", bus_->address()};
  rv::write_token("sealed in the keyring");
  ASSERT_FALSE(fs::exists(key_file()));
  lock_keyring();
  std::string hex;
  EXPECT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::unavailable);
  // Out of reach while locked; what is written meanwhile goes under a key file.
  EXPECT_EQ(rv::read_token(), "");
  rv::write_secret(rv::server_secret_name(1), "written while locked");
  EXPECT_TRUE(fs::exists(key_file()));
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(1)), "written while locked");

  // Unlocked again (the session logs in again): both read.
  stop_keyring();
  start_keyring();
  EXPECT_EQ(rv::platform::keyring_lookup(data(), hex), KeyringAnswer::found);
  EXPECT_EQ(rv::read_token(), "sealed in the keyring");
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(1)), "written while locked");
  rv::write_secret(rv::server_secret_name(2), "new");
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(2)), "new");
}

}  // namespace

// Forgetting a removed server's host keys: what the rewrite must leave alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/ssh/known_hosts.h"
#include "ssh/support.h"

namespace {

const std::string kKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFwDdMp4hdsMTlfqAtNBtLsIHsaVDZhpIrFfFPjW8ygm";

rv::Server server_at(const std::string& host, int32_t port) {
  rv::Server s;
  s.host = host;
  s.port = port;
  return s;
}

}  // namespace

TEST(KnownHosts, TheNamesSshRecordsAHostUnder) {
  EXPECT_EQ(rv::known_host_names(server_at("Db.Example.TEST", 22)),
            (std::vector<std::string>{"[db.example.test]:22", "db.example.test"}));
  EXPECT_EQ(rv::known_host_names(server_at("::1", 2222)), std::vector<std::string>{"[::1]:2222"});
  // Without a configuration of its own, ssh resolves a host to itself, lowercased.
  EXPECT_EQ(rv::recorded_host_names(server_at("Db.Example.TEST", 2222)),
            std::vector<std::string>{"[db.example.test]:2222"});
  // ssh refuses to resolve such a host: the typed names stand.
  EXPECT_EQ(rv::recorded_host_names(server_at("-H", 22)), (std::vector<std::string>{"[-h]:22", "-h"}));
}

TEST(KnownHosts, ForgettingTouchesOnlyTheHostsLines) {
  struct Case {
    std::string what;
    rv::Server gone;
    std::string before, after;
  };
  const std::string other = "127.0.0.2 " + kKey + "\n";
  const Case cases[] = {
      // Taken as the value of ssh-keygen's option, never as an option of its own.
      {"a host that reads as an option", server_at("-H", 22), "-h " + kKey + "\n" + other, other},
      {"the last line without its LF", server_at("127.0.0.1", 2222),
       other + "[127.0.0.1]:2222 " + kKey, other},
      {"CRLF lines", server_at("127.0.0.1", 2222),
       "[127.0.0.1]:2222 " + kKey + "\r\n127.0.0.2 " + kKey + "\r\n", "127.0.0.2 " + kKey + "\r\n"},
      {"no line of the host", server_at("127.0.0.1", 22), other, other},
      // ssh writes plain names; a pattern matching the host is a person's.
      {"pattern lines", server_at("127.0.0.1", 22),
       "127.0.0.* " + kKey + "\n!127.0.0.2,127.0.0.1 " + kKey + "\n127.0.0.? " + kKey + "\n",
       "127.0.0.* " + kKey + "\n!127.0.0.2,127.0.0.1 " + kKey + "\n127.0.0.? " + kKey + "\n"},
      {"a line naming several hosts", server_at("127.0.0.1", 22),
       "127.0.0.3,127.0.0.1 " + kKey + "\n" + other, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder data;
    ASSERT_TRUE(write_text(data.file("known_hosts"), c.before));
    EXPECT_EQ(rv::forget_host_keys(c.gone, {}), "");
    EXPECT_EQ(read_text(data.file("known_hosts")), c.after);
    EXPECT_EQ(sshtest::list_folder(data.path()), std::vector<std::string>{"known_hosts"});
  }
}

TEST(KnownHosts, NoFileIsMadeAndALinkIsLeftAsItIs) {
  TempDataFolder data;
  const rv::Server gone = server_at("127.0.0.1", 22);
  EXPECT_EQ(rv::forget_host_keys(gone, {}), "");
  EXPECT_EQ(sshtest::list_folder(data.path()), std::vector<std::string>{});

  // A known_hosts the user linked elsewhere is not one ssh made here.
  TempFolder elsewhere("elsewhere");
  const std::string target = elsewhere.file("known_hosts");
  const std::string text = "127.0.0.1 " + kKey + "\n";
  ASSERT_TRUE(write_text(target, text));
  ASSERT_EQ(::symlink(target.c_str(), data.file("known_hosts").c_str()), 0);
  rv::forget_host_keys(gone, {});
  EXPECT_TRUE(sshtest::is_link(data.file("known_hosts")));
  EXPECT_EQ(read_text(target), text);
  EXPECT_EQ(sshtest::list_folder(elsewhere.path()), std::vector<std::string>{"known_hosts"});
}

// Forgetting a removed server's host keys: what the rewrite must leave alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/environment_names.h"
#include "engine/ssh/known_hosts.h"
#include "engine/text/text.h"
#include "ssh/support.h"
#include "support/read_only_folder.h"

namespace {

const std::string kKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFwDdMp4hdsMTlfqAtNBtLsIHsaVDZhpIrFfFPjW8ygm";

rv::Server server_at(const std::string& host, int32_t port) {
  rv::Server s;
  s.host = host;
  s.port = port;
  return s;
}

// One removal: the file before it and after it.
struct Case {
  std::string what;
  rv::Server gone;
  std::vector<rv::Server> staying;
  std::string before, after;
};

// Each removal in a data folder of its own.
template <size_t N>
void expect_removals(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder data;
    ASSERT_TRUE(write_text(data.file("known_hosts"), c.before));
    EXPECT_EQ(rv::forget_host_keys(c.gone, c.staying), "");
    EXPECT_EQ(read_text(data.file("known_hosts")), c.after);
  }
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
  const std::string other = "127.0.0.2 " + kKey + "\n";
  const std::string patterns =
      "127.0.0.* " + kKey + "\n!127.0.0.2,127.0.0.1 " + kKey + "\n127.0.0.? " + kKey + "\n";
  const Case cases[] = {
      // Taken as the value of ssh-keygen's option, never as an option of its own.
      {"a host that reads as an option", server_at("-H", 22), {}, "-h " + kKey + "\n" + other,
       other},
      {"the last line without its LF", server_at("127.0.0.1", 2222), {},
       other + "[127.0.0.1]:2222 " + kKey, other},
      {"CRLF lines", server_at("127.0.0.1", 2222), {},
       "[127.0.0.1]:2222 " + kKey + "\r\n127.0.0.2 " + kKey + "\r\n", "127.0.0.2 " + kKey + "\r\n"},
      {"no line of the host", server_at("127.0.0.1", 22), {}, other, other},
      // ssh writes plain names; a pattern matching the host is a person's, also one
      // written after blanks, which ssh reads all the same.
      {"pattern lines", server_at("127.0.0.1", 22), {}, patterns, patterns},
      {"a pattern line after blanks", server_at("127.0.0.1", 22), {},
       "  127.0.0.* " + kKey + "\n\t127.0.0.? " + kKey + "\n" + other,
       "  127.0.0.* " + kKey + "\n\t127.0.0.? " + kKey + "\n" + other},
      {"a revocation after blanks", server_at("127.0.0.1", 22), {},
       " @revoked 127.0.0.1 " + kKey + "\n", " @revoked 127.0.0.1 " + kKey + "\n"},
      // Only the host field tells a pattern.
      {"a plain line whose comment holds a question mark", server_at("127.0.0.1", 22), {},
       "127.0.0.1 " + kKey + " mine? yes!\n" + other, other},
      {"a line naming several hosts", server_at("127.0.0.1", 22), {},
       "127.0.0.3,127.0.0.1 " + kKey + "\n" + other, other},
      // As ssh writes it with CheckHostIP and hashing off: the staying server's next
      // contact would accept any key without it.
      {"a line that also names a staying server", server_at("db", 2222),
       {server_at("127.0.0.5", 2222)}, "[db]:2222,[127.0.0.5]:2222 " + kKey + "\n" + other,
       "[db]:2222,[127.0.0.5]:2222 " + kKey + "\n" + other},
      // ssh takes the bare host's line for every port of that host.
      {"the bare host while the host stays on another port", server_at("127.0.0.1", 22),
       {server_at("127.0.0.1", 2292)}, "127.0.0.1 " + kKey + "\n", "127.0.0.1 " + kKey + "\n"},
      {"the bare host when the staying server is elsewhere", server_at("127.0.0.1", 22),
       {server_at("127.0.0.3", 2292)}, "127.0.0.1 " + kKey + "\n" + other, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDataFolder data;
    const std::string known_hosts = data.file("known_hosts");
    ASSERT_TRUE(write_text(known_hosts, c.before));
    struct stat before {};
    ASSERT_EQ(::stat(known_hosts.c_str(), &before), 0);
    EXPECT_EQ(rv::forget_host_keys(c.gone, c.staying), "");
    EXPECT_EQ(read_text(known_hosts), c.after);
    EXPECT_EQ(sshtest::list_folder(data.path()), std::vector<std::string>{"known_hosts"});
    // Nothing to remove: the file is not written at all.
    struct stat after {};
    ASSERT_EQ(::stat(known_hosts.c_str(), &after), 0);
    if (c.before == c.after) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

// The names come from the configuration ssh reads, asked of `ssh -G` (here the real ssh
// with a configuration of the test's own).
TEST(KnownHosts, StayingServersAreKnownByTheNamesTheirHostResolvesTo) {
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  const std::string env_seen = config_folder.file("env");
  ASSERT_TRUE(write_text(config,
                         "Host a b\n    HostName 127.0.0.1\n"
                         "Host SomeAlias\n    HostName 127.0.0.9\n"
                         "Match exec \"env > " + env_seen + "\"\n",
                         0600));
  sshtest::FakeSsh ssh(sshtest::real_ssh_reading(config));
  const std::string line = "[127.0.0.1]:2200 " + kKey + "\n";
  // ssh matches Host blocks in their letters: SomeAlias is 127.0.0.9, somealias itself.
  const std::string upper_line = "[127.0.0.9]:2200 " + kKey + "\n";
  const Case cases[] = {
      {"an alias goes with its host", server_at("a", 2200), {}, line, ""},
      {"another alias of the host stays", server_at("a", 2200), {server_at("b", 2200)}, line, line},
      {"the address in other letters stays", server_at("SomeAlias", 2200),
       {server_at("somealias", 2200)}, upper_line, upper_line},
  };
  expect_removals(cases);

  // A "Match exec" command runs with ssh's environment, which holds no secret.
  ::unlink(env_seen.c_str());
  ScopedEnv password(rv::env::ssh_pass, "secret-pass");
  EXPECT_EQ(rv::recorded_host_names(server_at("a", 2200)),
            (std::vector<std::string>{"[127.0.0.1]:2200", "[a]:2200"}));
  const std::string seen = read_text(env_seen);
  EXPECT_NE(seen.find("PATH="), std::string::npos) << seen;
  EXPECT_EQ(seen.find("secret-pass"), std::string::npos);
}

// When ssh cannot tell a host's names (an older client refuses an option it does not
// know), the typed names stand: a server staying on the same host at another port still
// keeps the bare host's line, which ssh takes for every port.
TEST(KnownHosts, TheTypedBareHostStaysWhenSshCannotTell) {
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  ASSERT_TRUE(write_text(config, "Host bare.test\n    HostName 127.0.0.9\n", 0600));
  // Refuses to print the configuration of this host as ssh does a bad option; anything
  // else is the real ssh.
  sshtest::FakeSsh ssh(
      "#!/bin/sh\ncase \" $* \" in *' -G '*'@bare.test '*)\n"
      "  echo 'command-line: line 0: Bad configuration option: sessiontype' >&2\n"
      "  exit 255;;\nesac\nexec /usr/bin/ssh -F '" +
      config + "' \"$@\"\n");
  EXPECT_EQ(rv::recorded_host_names(server_at("bare.test", 2292)),
            std::vector<std::string>{"[bare.test]:2292"});
  const std::string other = "127.0.0.2 " + kKey + "\n";
  const Case cases[] = {
      {"the bare host while the host stays on another port", server_at("bare.test", 22),
       {server_at("bare.test", 2292)}, "bare.test " + kKey + "\n" + other,
       "bare.test " + kKey + "\n" + other},
      {"the bare host when no server stays there", server_at("bare.test", 22),
       {server_at("127.0.0.3", 2292)}, "bare.test " + kKey + "\n" + other, other},
  };
  expect_removals(cases);
}

// A configuration that holds `ssh -G` past its bound ("Match exec" of a command that takes
// too long): the typed host's names stand then, and its line still goes.
TEST(KnownHosts, ALookUpPastItsBoundFallsBackToTheTypedNames) {
  // It takes the bound itself, and the build's language changes nothing in it.
  if (!spanish()) GTEST_SKIP() << "run by the Spanish build";
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  ASSERT_TRUE(write_text(config, "Match exec \"sleep 40\"\n", 0600));
  sshtest::FakeSsh ssh(sshtest::real_ssh_reading(config));
  TempDataFolder data;
  const std::string other = "127.0.0.2 " + kKey + "\n";
  ASSERT_TRUE(write_text(data.file("known_hosts"), "[127.0.0.1]:2200 " + kKey + "\n" + other));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rv::forget_host_keys(server_at("127.0.0.1", 2200), {}), "");
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(read_text(data.file("known_hosts")), other);
  EXPECT_GE(took, rv::kResolveSeconds - 1);
  EXPECT_LT(took, rv::kResolveSeconds + 10);
}

// A clean-up that cannot rewrite the file says which file and why; the file stays.
TEST(KnownHosts, AFailedRewriteSaysTheFileAndTheReason) {
  TempDataFolder data;
  const std::string known_hosts = data.file("known_hosts");
  const std::string text = "127.0.0.1 " + kKey + "\n";
  ASSERT_TRUE(write_text(known_hosts, text));
  ReadOnlyFolder read_only(data.path());
  ASSERT_TRUE(read_only.ok());
  const std::string why = std::strerror(::geteuid() == 0 ? EROFS : EACCES);
  EXPECT_EQ(rv::forget_host_keys(server_at("127.0.0.1", 22), {}),
            rv::format(es_en("No se pudieron quitar de {0} las claves antiguas del servidor: {1}",
                             "The server's old keys could not be removed from {0}: {1}"),
                       {known_hosts, why}));
  EXPECT_EQ(read_text(known_hosts), text);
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

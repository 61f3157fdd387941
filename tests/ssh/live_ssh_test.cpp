// The live SSH test mode, called directly: its target reading, its lines and its status.
#include <gtest/gtest.h>

#include <regex>

#include "diagnostics/live_ssh.h"
#include "engine/ssh/databases.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "ssh/rig_env.h"
#include "ssh/support.h"

using namespace sshtest;

namespace {

// The exit status and everything printed to stdout by one run.
struct Live {
  int status;
  std::string out;
};

// Runs the mode inside the test process, so its settings are read from this process's environment
// and must be set before the call. The braces evaluate left to right, and the status is taken
// before the capture ends.
Live live(const std::string& target) {
  testing::internal::CaptureStdout();
  const int status = rv::live_ssh(target);
  return {status, testing::internal::GetCapturedStdout()};
}

// The same line is expected for a target without an at sign and for a missing output folder.
const char* const kFail = "FAIL faltan QEL_VXQBK_SSH=usuario@host[:puerto] o QEL_VXQBK_OUT\n";

}  // namespace

TEST(LiveSsh, SpecGivesTheServerEntry) {
  ScopedEnv key("QEL_VXQBK_SSH_KEY", nullptr);
  ScopedEnv pass("QEL_VXQBK_SSH_PASS", nullptr);
  struct Case {
    std::string target, user, host;
    int port;
  };
  // The user ends at the first at sign, so "a@b@c:9" gives user a and host b@c. Without a colon
  // the port is 22. After a colon only the leading digits count: "22x7" gives 22, while nothing or
  // "abc" gives 0.
  const std::vector<Case> cases = {
      {"root@10.0.0.1", "root", "10.0.0.1", 22},     {"me@h:2222", "me", "h", 2222},
      {"me@h:", "me", "h", 0},                       {"me@h:22x7", "me", "h", 22},
      {"@h:5", "", "h", 5},                          {"a:b@h", "a:b", "h", 22},
      {"a@b@c:9", "a", "b@c", 9},                    {"u@h:abc", "u", "h", 0},
  };
  for (const Case& c : cases) {
    rv::Server s;
    ASSERT_TRUE(rv::live_ssh_server(c.target, s)) << c.target;
    // The entry has a fixed id, and its name is built from the host without the port.
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.user, c.user) << c.target;
    EXPECT_EQ(s.host, c.host) << c.target;
    EXPECT_EQ(s.port, c.port) << c.target;
    EXPECT_EQ(s.name, "prueba " + c.host);
    EXPECT_FALSE(s.use_password);
    EXPECT_EQ(s.key_file, "");
  }
  rv::Server s;
  EXPECT_FALSE(rv::live_ssh_server("no-at-sign", s));
  ScopedEnv key2("QEL_VXQBK_SSH_KEY", "/k/id");
  // An empty password still switches the entry to password login, unlike the null value above. The
  // key file is kept beside it.
  ScopedEnv pass2("QEL_VXQBK_SSH_PASS", "");
  ASSERT_TRUE(rv::live_ssh_server("u@h", s));
  EXPECT_EQ(s.key_file, "/k/id");
  EXPECT_TRUE(s.use_password);
  EXPECT_EQ(s.password, "");
}

TEST(LiveSsh, MissingSettingsAndEmptyPassword) {
  TempDataFolder data;
  TempFolder out("live");
  {
    ScopedEnv no_out("QEL_VXQBK_OUT", nullptr);
    const Live r = live("u@127.0.0.1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kFail);
  }
  ScopedEnv set_out("QEL_VXQBK_OUT", out.path().c_str());
  // The output folder is set by now, so the bad target alone causes the failure.
  Live r = live("no-at-sign");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kFail);

  ScopedEnv pass("QEL_VXQBK_SSH_PASS", "");
  // The message is about the missing password and not a refused connection, so the check happens
  // before port 9 is tried. Status 2 marks a listing that failed, as opposed to 1 for bad
  // settings.
  r = live("u@127.0.0.1:9");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "error al listar: prueba 127.0.0.1: " + rv::texts().ssh_password_missing + "\n");
}

TEST(LiveSsh, AgainstTheRig) {
  NEED_RIG();
  TempDataFolder data;
  TempFolder out("live");
  ScopedEnv set_out("QEL_VXQBK_OUT", out.path().c_str());
  ScopedEnv key("QEL_VXQBK_SSH_KEY", rig.key_file.c_str());
  ScopedEnv pass("QEL_VXQBK_SSH_PASS", nullptr);
  ScopedEnv all("QEL_VXQBK_INSTANCE", nullptr);
  const std::string target = rig.user + "@127.0.0.1:" + std::to_string(rig.port);
  // One line lists the five databases in byte order, each with its size in parentheses. The sizes
  // vary between runs and are matched as digits only.
  const std::string sizes =
      "bases: dbname=tienda\\(\\d+\\) it's\\(\\d+\\) mi base\\(\\d+\\) tienda\\(\\d+\\) "
      "x/y:z\\(\\d+\\)\n";
  const std::string folder = out.path() + "/prueba 127.0.0.1/";

  {  // one database by name
    // The listing still shows all five names; the setting narrows only what is dumped.
    ScopedEnv only("QEL_VXQBK_INSTANCE", "tienda");
    const Live r = live(target);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex(sizes + "volcada: " + folder + "tienda/tienda_\\d{8}_\\d{6}\\.dump \\((\\d+)\\)\n"
                                  "live ssh ok=1 errores=0\n")))
        << r.out;
  }
  {  // a name the listing does not show still makes its one job
    ScopedEnv only("QEL_VXQBK_INSTANCE", "nope");
    const Live r = live(target);
    // Status 3 means that the listing worked but a dump failed, which separates it from the 2 of a
    // failed listing.
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(std::regex_match(r.out, std::regex(sizes + "error: connection to server on socket .*database \"nope\" does not exist\n"
                                                           "live ssh ok=0 errores=1\n")))
        << r.out;
  }
  {  // every database, logging in with the password
    // With the key gone, the password is the only way in.
    ScopedEnv no_key("QEL_VXQBK_SSH_KEY", nullptr);
    ScopedEnv with_pass("QEL_VXQBK_SSH_PASS", rig.password.c_str());
    const Live r = live(target);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("volcada: " + folder + "dbname=tienda/dbname=tienda_"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("volcada: " + folder + "x_y_z/x_y_z_"), std::string::npos) << r.out;
    // Five dumps match the five listed names, including those with quotes, spaces, slashes and an
    // equals sign.
    EXPECT_TRUE(rv::ends_with(r.out, "\nlive ssh ok=5 errores=0\n")) << r.out;
  }
  {  // a refused login: the listing fails
    // The valid key from the outer scope is still set, yet the login is refused. A given password
    // is therefore used in place of the key.
    ScopedEnv with_pass("QEL_VXQBK_SSH_PASS", "wrong");
    const Live r = live(target);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error al listar: prueba 127.0.0.1: " + rv::texts().ssh_err_password + "\n");
  }
  EXPECT_EQ(ssh_temp_files(data.path()), std::vector<std::string>{});
}

TEST(LiveSsh, EmptyListingIsNoFailure) {
  TempDataFolder data;
  TempFolder out("live");
  // A server whose listing prints nothing: a stand-in ssh that succeeds silently.
  FakeSsh ssh("#!/bin/sh\nexit 0\n");
  ScopedEnv set_out("QEL_VXQBK_OUT", out.path().c_str());
  ScopedEnv pass("QEL_VXQBK_SSH_PASS", nullptr);
  ScopedEnv only("QEL_VXQBK_INSTANCE", nullptr);
  const Live r = live("u@127.0.0.1");
  EXPECT_EQ(r.status, 0);
  // With no names to print, the line ends right at the colon, and zero dumps with zero errors give
  // status 0.
  EXPECT_EQ(r.out, "bases:\nlive ssh ok=0 errores=0\n");
}

// The password given to the live test reaches ssh through the askpass file alone: ssh's
// environment (and so that of the askpass program it starts) holds no password variable.
TEST(LiveSsh, PasswordStaysOutOfSshsEnvironment) {
  TempDataFolder data;
  TempFolder out("live");
  // The script saves its environment beside itself and prints nothing, so the listing is empty and
  // the run ends with status 0 after one ssh call.
  FakeSsh ssh("#!/bin/sh\nenv > \"$(dirname \"$0\")/env\"\n");
  ScopedEnv set_out("QEL_VXQBK_OUT", out.path().c_str());
  ScopedEnv key("QEL_VXQBK_SSH_KEY", nullptr);
  ScopedEnv pass("QEL_VXQBK_SSH_PASS", "live-secret");
  ScopedEnv only("QEL_VXQBK_INSTANCE", nullptr);
  const Live r = live("u@127.0.0.1");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string env = read_text(ssh.folder() + "/env");
  // Finding this whole line proves that the environment was really captured. Without it, the two
  // absence checks below would also pass on an empty file.
  EXPECT_NE(env.find("\nSSH_ASKPASS_REQUIRE=force\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("QEL_VXQBK_SSH_PASS"), std::string::npos) << env;
  EXPECT_EQ(env.find("live-secret"), std::string::npos);
}

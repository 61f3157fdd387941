// The person's own ssh configuration, read by the program's ssh: the built executable's
// live SSH mode run as a local user of its own, since ssh finds ~/.ssh/config in the
// home folder of the user's passwd entry, not in HOME.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "engine/store/files.h"
#include "engine/text/text.h"
#include "ssh/rig_env.h"
#include "ssh/support.h"
#include "ui/child.h"

using namespace sshtest;

// "RequestTTY force" would start psql's pager on the terminal (a listing without end)
// and change the dump's line ends; the program's ssh asks for none, and the rest of the
// configuration (here the key to log in with) still applies.
TEST(UserSshConfig, AForcedTerminalIsNeverAsked) {
  NEED_RIG();
  const std::string user = rig.client_user;
  const std::string ssh_dir = "/home/" + user + "/.ssh";
  struct Forget {
    std::string dir;
    ~Forget() {
      ::unlink((dir + "/config").c_str());
      ::unlink((dir + "/rig_key").c_str());
    }
  } forget{ssh_dir};
  ASSERT_TRUE(write_text(ssh_dir + "/config",
                         "Host *\n    RequestTTY force\n    IdentityFile ~/.ssh/rig_key\n", 0600));
  ASSERT_TRUE(write_text(ssh_dir + "/rig_key", read_text(rig.key_file), 0600));
  TempFolder work("client");
  ASSERT_TRUE(rv::create_folders(work.path() + "/data"));
  ASSERT_TRUE(rv::create_folders(work.path() + "/out"));
  ASSERT_EQ(run_child({"chown", "-R", user + ":" + user, ssh_dir, work.path()}), 0);

  // A stand-in of the executable's own name (which gives its build's language) that
  // starts it as the client user.
  const std::string exe = uitest::executable(spanish() ? "es" : "en");
  const std::string as_user = work.path() + "/" + rv::base_name(exe);
  ASSERT_TRUE(write_text(as_user,
                         "#!/bin/sh\nexec setpriv --reuid=" + user + " --regid=" + user +
                             " --init-groups -- '" + exe + "'\n",
                         0755));
  std::vector<std::string> env = uitest::child_env(work.path(), "");
  uitest::set_var(env, "QEL_VXQBK_CONFIG", work.path() + "/data");
  uitest::set_var(env, "QEL_VXQBK_OUT", work.path() + "/out");
  uitest::set_var(env, "QEL_VXQBK_INSTANCE", "tienda");
  uitest::set_var(env, "QEL_VXQBK_SSH", rig.user + "@127.0.0.1:" + std::to_string(rig.port));

  // A listing and a dump take seconds; the bound only ends a run that hangs.
  const uitest::Outcome o = uitest::run(as_user, env, 120);
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      o.out, m,
      std::regex("bases: dbname=tienda\\(\\d+\\) it's\\(\\d+\\) mi base\\(\\d+\\) "
                 "tienda\\(\\d+\\) x/y:z\\(\\d+\\)\nvolcada: (.*\\.dump) \\(\\d+\\)\n"
                 "live ssh ok=1 errores=0\n")))
      << o.out;
  EXPECT_TRUE(rv::starts_with(m[1].str(), work.path() + "/out/prueba 127.0.0.1/tienda/tienda_"))
      << m[1];
  EXPECT_TRUE(restorable(m[1].str(), "tienda"));
  EXPECT_EQ(ssh_temp_files(work.path() + "/data"), std::vector<std::string>{});
}

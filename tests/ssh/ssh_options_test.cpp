// The options that only newer ssh clients know: left out, each from its place, where the
// installed ssh does not know them, as stand-in clients on PATH tell.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/records.h"
#include "engine/ssh/ssh.h"
#include "engine/text/text.h"
#include "ssh/support.h"

namespace {

rv::Server server(bool password) {
  rv::Server s;
  s.host = "127.0.0.5";
  s.user = "keyuser";
  s.port = 2222;
  s.key_file = "/k/id_ed25519";
  s.use_password = password;
  return s;
}

// The arguments less every "-o Name=..." of the names given (in lower case).
std::vector<std::string> without(const std::vector<std::string>& args,
                                 const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      const std::string name = rv::lower(args[i + 1].substr(0, args[i + 1].find('=')));
      if (std::find(names.begin(), names.end(), name) != names.end()) {
        ++i;
        continue;
      }
    }
    out.push_back(args[i]);
  }
  return out;
}

const std::vector<std::string> kNewer = {"logverbose", "sessiontype", "forkafterauthentication"};

}  // namespace

// Whatever a client lacks goes, and every other option stays in its place and order; an
// ssh that does not answer, or none at all, counts as lacking them all, within a bound.
TEST(SshArgs, OptionsTheSshLacksAreLeftOutOfTheirPlace) {
  TempDataFolder data;
  // The list with the installed ssh, which knows them all (SshArgs.KeyAndPasswordModes).
  const std::vector<std::string> full[] = {rv::ssh_args(server(false), "x"),
                                           rv::ssh_args(server(true), "x")};
  for (const std::vector<std::string>& args : full)
    ASSERT_EQ(without(args, kNewer).size() + 6, args.size());

  struct Case {
    std::string what, script;
    std::vector<std::string> lacking;
  };
  const Case cases[] = {
      {"9.2", "#!/bin/sh\nexec /usr/bin/ssh \"$@\"\n", {}},
      {"8.5, 8.6",
       sshtest::ssh_lacking({"sessiontype", "forkafterauthentication"}),
       {"sessiontype", "forkafterauthentication"}},
      {"before 8.5", sshtest::older_ssh(), kNewer},
      {"no answer", "#!/bin/sh\n[ \"$1\" = -G ] && exec sleep 60\nexec /usr/bin/ssh \"$@\"\n",
       kNewer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sshtest::FakeSsh ssh(c.script);
    const auto start = std::chrono::steady_clock::now();
    for (bool password : {false, true})
      EXPECT_EQ(rv::ssh_args(server(password), "x"), without(full[password], c.lacking));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  TempFolder empty("nossh");
  ScopedEnv path("PATH", empty.path().c_str());
  EXPECT_EQ(rv::ssh_args(server(false), "x"), without(full[0], kNewer));
}

// Workers that ask at once while ssh is still answering get the same list, and ssh is
// asked once per option for the run; another PATH is asked anew.
TEST(SshArgs, WorkersAskingAtOnceShareOneAnswer) {
  TempDataFolder data;
  const std::vector<std::string> full = rv::ssh_args(server(false), "x");
  std::vector<std::string> older;
  {
    const std::string script = sshtest::older_ssh();
    sshtest::FakeSsh ssh(
        "#!/bin/sh\n[ \"$1\" = -G ] && echo \"$*\" >> \"$(dirname \"$0\")/asked\"\n"
        "sleep 0.3\n" +
        script.substr(script.find('\n') + 1));
    std::atomic<bool> go{false};
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> workers;
    for (auto& args : got)
      workers.emplace_back([&] {
        while (!go) std::this_thread::yield();
        args = rv::ssh_args(server(false), "x");
      });
    go = true;
    for (std::thread& worker : workers) worker.join();
    for (const auto& args : got) EXPECT_EQ(args, without(full, kNewer));
    EXPECT_EQ(rv::ssh_args(server(false), "x"), without(full, kNewer));
    EXPECT_EQ(read_text(ssh.folder() + "/asked"),
              "-G -F none -o LogVerbose=none x\n"
              "-G -F none -o SessionType=default x\n"
              "-G -F none -o ForkAfterAuthentication=no x\n");
  }
  sshtest::FakeSsh newer("#!/bin/sh\nexec /usr/bin/ssh \"$@\"\n");
  EXPECT_EQ(rv::ssh_args(server(false), "x"), full);
}

// The person's own ssh configuration, read by the program's ssh: the built executable's
// live SSH mode run as a local user of its own, since ssh finds ~/.ssh/config in the
// home folder of the user's passwd entry, not in HOME.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>
#include <utility>

#include "engine/ssh/known_hosts.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "ssh/rig_env.h"
#include "ssh/support.h"
#include "support/free_port.h"
#include "support/processes.h"
#include "ui/child.h"

using namespace sshtest;

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// The rig's client user for one case: its ~/.ssh/config holds `config`, ~/.ssh/rig_key a
// copy of the rig's key, and a folder of its own holds the data folder and the backup
// folder. All of it goes at the end, whether the case passed or not, and with it every
// process of the user (a master ssh left running).
class ClientUser {
 public:
  ClientUser(const rig::Rig& rig, const std::string& config)
      : rig_(rig), user_(rig.client_user), ssh_dir_("/home/" + user_ + "/.ssh") {
    const passwd* pw = ::getpwnam(user_.c_str());
    if (!pw) {
      error_ = "no user " + user_;
      return;
    }
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
    if (!write_text(ssh_dir_ + "/config", config, 0600) ||
        !write_text(key(), read_text(rig.key_file), 0600) || !rv::create_folders(data()) ||
        !rv::create_folders(work_.path() + "/out") ||
        run_child({"chown", "-R", user_ + ":" + user_, ssh_dir_, work_.path()}) != 0) {
      error_ = "cannot set up " + ssh_dir_ + " and " + work_.path();
      return;
    }
    // A stand-in of the executable's own name (which gives its build's language) that
    // starts it as the client user.
    const std::string exe = uitest::executable(spanish() ? "es" : "en");
    as_user_ = work_.path() + "/" + rv::base_name(exe);
    std::string script = "#!/bin/sh\nexec";
    for (const std::string& word : setpriv()) script += " " + word;
    if (!write_text(as_user_, script + " '" + exe + "'\n", 0755))
      error_ = "cannot write " + as_user_;
  }

  ~ClientUser() {
    for (int round = 0; uid_ != 0 && round < 100; ++round) {
      const std::vector<long> left = processes_of(uid_);
      if (left.empty()) break;
      for (long pid : left) ::kill(static_cast<pid_t>(pid), SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const std::string& name : list_folder(ssh_dir_))
      if (name != "authorized_keys") ::unlink((ssh_dir_ + "/" + name).c_str());
  }

  ClientUser(const ClientUser&) = delete;
  ClientUser& operator=(const ClientUser&) = delete;

  // What failed in setting the user up; "" when nothing did.
  const std::string& error() const { return error_; }
  uid_t uid() const { return uid_; }
  const std::string& ssh_dir() const { return ssh_dir_; }
  std::string key() const { return ssh_dir_ + "/rig_key"; }
  std::string data() const { return work_.path() + "/data"; }
  std::string out() const { return work_.path() + "/out"; }

  // The executable's live SSH mode as the user against user@host:port of the rig (or of
  // another sshd's port), for the database tienda, with the variables given.
  uitest::Outcome live(const std::string& host, const Vars& vars, int port = 0) const {
    std::vector<std::string> env = uitest::child_env(work_.path(), "");
    uitest::set_var(env, "QEL_VXQBK_CONFIG", data());
    uitest::set_var(env, "QEL_VXQBK_OUT", out());
    uitest::set_var(env, "QEL_VXQBK_INSTANCE", "tienda");
    uitest::set_var(env, "QEL_VXQBK_SSH",
                    rig_.user + "@" + host + ":" + std::to_string(port ? port : rig_.port));
    for (const auto& [name, value] : vars) uitest::set_var(env, name, value);
    // A listing and a dump take seconds; the bound only ends a run that hangs.
    return uitest::run(as_user_, env, 120);
  }

  // A program run as the user; its exit code, its output in `out`.
  int run(std::vector<std::string> argv, std::string* out = nullptr) const {
    const std::vector<std::string> prefix = setpriv();
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
    return run_child(argv, out);
  }

  // rv::forget_host_keys in a child of the test that is the user, so that the ssh it
  // asks reads the user's configuration; false when it failed or could not run.
  bool forget(const rv::Server& gone, const std::vector<rv::Server>& staying) const {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(2);
      ::setenv("QEL_VXQBK_CONFIG", data().c_str(), 1);
      ::_exit(rv::forget_host_keys(gone, staying).empty() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

 private:
  // The command line that runs what follows it as the user.
  std::vector<std::string> setpriv() const {
    return {"setpriv", "--reuid=" + user_, "--regid=" + user_, "--init-groups", "--"};
  }

  const rig::Rig& rig_;
  std::string user_, ssh_dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  TempFolder work_{"client"};
  std::string as_user_, error_;
};

const char kListing[] =
    "bases: dbname=tienda\\(\\d+\\) it's\\(\\d+\\) mi base\\(\\d+\\) tienda\\(\\d+\\) "
    "x/y:z\\(\\d+\\)\n";

// A live run's whole output when everything was listed and tienda dumped; the dump's
// path is the first group.
const std::regex& listed_and_dumped() {
  static const std::regex whole(std::string(kListing) +
                                "volcada: (.*\\.dump) \\(\\d+\\)\n"
                                "live ssh ok=1 errores=0\n");
  return whole;
}

// The parent of a process as /proc shows it; 0 when it is gone.
long parent_of(long pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  const std::vector<std::string> fields = rv::split(stat.substr(close + 2), ' ');
  return fields.size() < 2 ? 0 : std::stol(fields[1]);
}

// What a watch saw at any moment while a run went on.
struct Seen {
  bool listening = false;  // something accepted on 127.0.0.1 at the port
  // A process of the user outside the program's tree, as an ssh gone to the background:
  // its parent neither this test nor one of the user's, and it was not there before.
  bool detached = false;
};

Seen watch_during(int port, uid_t uid, const std::vector<long>& before,
                  const std::function<void()>& run) {
  Seen seen;
  std::atomic<bool> done{false};
  std::thread watch([&] {
    const auto holds = [](const std::vector<long>& pids, long pid) {
      return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
      if (rig::accepts_tcp(port)) seen.listening = true;
      const std::vector<long> now = processes_of(uid);
      for (long pid : now) {
        const long parent = parent_of(pid);
        if (parent != 0 && parent != ::getpid() && !holds(now, parent) && !holds(before, pid))
          seen.detached = true;
      }
    }
  });
  run();
  done = true;
  watch.join();
  if (rig::accepts_tcp(port)) seen.listening = true;
  return seen;
}

}  // namespace

// "RequestTTY force" would start psql's pager on the terminal (a listing without end)
// and change the dump's line ends; the program's ssh asks for none, and the rest of the
// configuration (here the key to log in with) still applies.
TEST(UserSshConfig, AForcedTerminalIsNeverAsked) {
  NEED_RIG();
  ClientUser client(rig, "Host *\n    RequestTTY force\n    IdentityFile ~/.ssh/rig_key\n");
  ASSERT_EQ(client.error(), "");
  const uitest::Outcome o = client.live("127.0.0.1", {});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(o.out, m, listed_and_dumped())) << o.out;
  EXPECT_TRUE(rv::starts_with(m[1].str(), client.out() + "/prueba 127.0.0.1/tienda/tienda_"))
      << m[1];
  EXPECT_TRUE(restorable(m[1].str(), "tienda"));
  EXPECT_EQ(ssh_temp_files(client.data()), std::vector<std::string>{});
}

// Connection sharing in the user's configuration: the program's ssh neither becomes a
// master that outlives the program nor rides on one the user opened, which would skip
// the login (a wrong password would pass).
TEST(UserSshConfig, NoConnectionIsShared) {
  NEED_RIG();
  const std::string sharing =
      "Host *\n    ControlMaster auto\n    ControlPath ~/.ssh/cm-%r@%h:%p\n"
      "    ControlPersist 120\n    IdentityFile ~/.ssh/rig_key\n";
  {
    ClientUser client(rig, sharing);
    ASSERT_EQ(client.error(), "");
    const uitest::Outcome o = client.live("127.0.0.1", {{"QEL_VXQBK_SSH_KEY", client.key()}});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(processes_of(client.uid()), std::vector<long>{});
    EXPECT_EQ(list_folder(client.ssh_dir()),
              (std::vector<std::string>{"authorized_keys", "config", "rig_key"}));
  }
  {
    ClientUser client(rig, sharing);
    ASSERT_EQ(client.error(), "");
    const std::string port = std::to_string(rig.port);
    const std::string destination = rig.user + "@127.0.0.1";
    std::string out;
    ASSERT_EQ(client.run({"ssh", "-fN", "-o", "StrictHostKeyChecking=no", "-o",
                          "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-p", port, "-i",
                          client.key(), destination},
                         &out),
              0)
        << out;
    const std::string socket = client.ssh_dir() + "/cm-" + destination + ":" + port;
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(client.run({"ssh", "-O", "check", "-p", port, destination}, &out), 0) << out;

    const uitest::Outcome o =
        client.live("127.0.0.1", {{"QEL_VXQBK_SSH_PASS", rig.password + "x"}});
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.out, "error al listar: prueba 127.0.0.1: " + rv::texts().ssh_err_password + "\n");
  }
}

// A host that the user's configuration names otherwise: ssh records its key under the
// name it resolves to (the HostName, or the HostKeyAlias), and removing the server
// takes that line out, unless a server staying has its key under the same name.
TEST(UserSshConfig, RemovingAServerForgetsTheKeyUnderTheNameSshRecorded) {
  NEED_RIG();
  const std::string port = std::to_string(rig.port);
  rv::Server gone;
  gone.host = "somealias";
  gone.port = rig.port;
  gone.user = rig.user;
  rv::Server at_address = gone;
  at_address.host = "127.0.0.1";
  struct Case {
    std::string what, config, recorded;
    std::vector<rv::Server> staying;
    bool forgotten;
    bool older_ssh = false;  // the clean-up's ssh -G is one older than 8.5
  };
  const std::string host_name = "Host somealias\n    HostName 127.0.0.1\n";
  const Case cases[] = {
      {"HostName", host_name, "[127.0.0.1]:" + port, {}, true},
      {"HostName, an ssh older than 8.5", host_name, "[127.0.0.1]:" + port, {}, true, true},
      {"HostKeyAlias", host_name + "    HostKeyAlias rigalias\n", "rigalias", {}, true},
      {"the address's server stays", host_name, "[127.0.0.1]:" + port, {at_address}, false},
  };
  // The rig's host key, as known_hosts holds it: "type base64".
  const std::vector<std::string> host_key =
      rv::split(read_text(rig.scratch + "/host_key.pub"), ' ');
  ASSERT_GE(host_key.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientUser client(rig, c.config);
    ASSERT_EQ(client.error(), "");
    gone.key_file = client.key();
    const uitest::Outcome o = client.live("somealias", {{"QEL_VXQBK_SSH_KEY", client.key()}});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_TRUE(std::regex_search(o.out, std::regex(std::string("^") + kListing))) << o.out;

    // ssh may hash the names (HashKnownHosts): ssh-keygen finds them either way.
    const std::string known_hosts = client.data() + "/known_hosts";
    const std::vector<std::string> find = {"ssh-keygen", "-F", c.recorded, "-f", known_hosts};
    std::string found;
    ASSERT_EQ(run_child(find, &found), 0) << read_text(known_hosts);
    EXPECT_NE(found.find(host_key[0] + " " + host_key[1]), std::string::npos) << found;
    const std::string before = read_text(known_hosts);

    std::optional<FakeSsh> older;
    if (c.older_ssh) {
      older.emplace(older_ssh());
      ASSERT_EQ(run_child({"chown", "-R", rig.client_user, older->folder()}), 0);
    }
    EXPECT_TRUE(client.forget(gone, c.staying));
    if (c.forgotten)
      EXPECT_NE(run_child(find, &found), 0) << found;
    else
      EXPECT_EQ(read_text(known_hosts), before);
  }
}

// An ssh older than 8.5 (a stand-in first on PATH that refuses the newer options as such
// a client does, and is otherwise the real one) still lists and dumps, with either login.
TEST(UserSshConfig, AnOlderSshListsAndDumps) {
  NEED_RIG();
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password" : "key");
    ClientUser client(rig, "");
    ASSERT_EQ(client.error(), "");
    const FakeSsh older(older_ssh());
    ASSERT_EQ(run_child({"chown", "-R", rig.client_user, older.folder()}), 0);
    const uitest::Outcome o =
        client.live("127.0.0.1", {password ? Vars::value_type{"QEL_VXQBK_SSH_PASS", rig.password}
                                           : Vars::value_type{"QEL_VXQBK_SSH_KEY", client.key()}});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::regex_match(o.out, listed_and_dumped())) << o.out;
  }
}

// ssh's debug lines, which a LogVerbose there prints whatever the level, never stand in
// for what a failing server said.
TEST(UserSshConfig, AFailingServerIsToldInItsOwnWordsUnderLogVerbose) {
  NEED_RIG();
  const rig::ExtraSshd refusing(rig, "ForceCommand echo 'the remote side says no' >&2; exit 1\n");
  ASSERT_TRUE(refusing.started());
  ClientUser client(rig, "Host *\n    LogVerbose *\n");
  ASSERT_EQ(client.error(), "");
  const uitest::Outcome o =
      client.live("127.0.0.1", {{"QEL_VXQBK_SSH_KEY", client.key()}}, refusing.port());
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_EQ(o.out, "error al listar: prueba 127.0.0.1: the remote side says no\n");
}

// A server that offers one of the password methods alone, which the user's configuration
// turns off: the program's ssh still logs in with it.
TEST(UserSshConfig, ThePasswordMethodTheServerOffersIsUsed) {
  NEED_RIG();
  struct Row {
    std::string method, sshd, config;
  };
  const Row rows[] = {
      {"password", "KbdInteractiveAuthentication no", "PasswordAuthentication no"},
      {"keyboard-interactive", "PasswordAuthentication no", "KbdInteractiveAuthentication no"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    // A Match block overrides the rig's own lines, which come first.
    const rig::ExtraSshd one_method(rig, "Match all\n    " + row.sshd + "\n");
    ASSERT_TRUE(one_method.started());
    ClientUser client(rig, "Host *\n    " + row.config + "\n");
    ASSERT_EQ(client.error(), "");
    // What the server offers, asked without any configuration and with no method to try.
    std::string out;
    client.run({"ssh", "-F", "none", "-p", std::to_string(one_method.port()), "-o", "BatchMode=yes",
                "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                "PreferredAuthentications=none", rig.user + "@127.0.0.1", "true"},
               &out);
    EXPECT_NE(out.find("Permission denied (publickey," + row.method + ")."), std::string::npos)
        << out;

    const uitest::Outcome o =
        client.live("127.0.0.1", {{"QEL_VXQBK_SSH_PASS", rig.password}}, one_method.port());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::regex_match(o.out, listed_and_dumped())) << o.out;
  }
}

// Lines of the user's configuration that would change what the program's ssh does
// rather than how it reaches the server. With each under "Host *", a live run as the
// user still lists and dumps, and leaves nothing behind: no process of the user (an ssh
// gone to the background), no forwarded port, no local command or xauth run, no request
// for the user's display or agent in the server's log, no key added to the user's agent,
// and no host key but the one accepted on first contact.
TEST(UserSshConfig, OnlyTheRouteIsTheUsers) {
  NEED_RIG();
  // What LocalCommand or xauth would leave, in a folder of the client user's.
  TempFolder marks("marks");
  ASSERT_EQ(run_child({"chown", rig.client_user, marks.path()}), 0);
  const std::string ran = marks.path() + "/ran";
  const std::string xauth = marks.path() + "/xauth";
  ASSERT_TRUE(write_text(xauth, "#!/bin/sh\ntouch '" + ran + "'\n", 0755));
  // The rig's sshd holds its port on 127.0.0.1 and ::1, so a forward cannot listen there.
  const std::string busy = std::to_string(rig.port);
  const std::string to_sshd = " 127.0.0.1:" + busy;
  const int watched = free_port();
  ASSERT_NE(watched, 0);
  // A server with a second host key, which UpdateHostKeys would record too.
  TempFolder keys("hostkey");
  const std::string second_key = keys.path() + "/ecdsa";
  ASSERT_EQ(run_child({"ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", second_key}), 0);
  const rig::ExtraSshd two_keys(rig, "HostKey " + second_key + "\n");
  ASSERT_TRUE(two_keys.started());

  struct Row {
    std::string lines;
    bool password;
    int port;  // 0: the rig's sshd
  };
  const Row rows[] = {
      {"BatchMode yes", true, 0},
      {"PasswordAuthentication no\nKbdInteractiveAuthentication no", true, 0},
      {"PreferredAuthentications password", false, 0},
      {"PubkeyAuthentication no", false, 0},
      {"RemoteCommand echo hijacked", true, 0},
      {"RemoteCommand echo hijacked", false, 0},
      {"ForkAfterAuthentication yes", false, 0},
      {"SessionType none", false, 0},
      {"LogVerbose *", false, 0},
      {"LocalForward " + busy + to_sshd + "\nExitOnForwardFailure yes", false, 0},
      {"LocalForward " + std::to_string(watched) + to_sshd, false, 0},
      {"RemoteForward " + busy + to_sshd + "\nExitOnForwardFailure yes", false, 0},
      {"DynamicForward " + busy + "\nExitOnForwardFailure yes", false, 0},
      {"Tunnel yes\nExitOnForwardFailure yes", false, 0},
      {"PermitLocalCommand yes\nLocalCommand touch '" + ran + "'", false, 0},
      {"ForwardX11 yes\nForwardX11Trusted yes\nXAuthLocation " + xauth, true, 0},
      {"ForwardAgent yes", false, 0},
      {"AddKeysToAgent yes", false, 0},
      {"NoHostAuthenticationForLocalhost yes", false, 0},
      {"UpdateHostKeys yes", false, two_keys.port()},
  };
  const std::string sshd_log = rig.scratch + "/sshd.log";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines + (row.password ? " (password)" : " (key)"));
    std::string config = "Host *\n";
    for (const std::string& line : rv::split(row.lines, '\n')) config += "    " + line + "\n";
    ClientUser client(rig, config);
    ASSERT_EQ(client.error(), "");
    const std::string agent = client.ssh_dir() + "/agent";
    std::string out;
    ASSERT_EQ(client.run({"ssh-agent", "-a", agent}, &out), 0) << out;
    const std::vector<long> agent_only = processes_of(client.uid());
    const Vars vars = {{"SSH_AUTH_SOCK", agent},
                       row.password ? Vars::value_type{"QEL_VXQBK_SSH_PASS", rig.password}
                                    : Vars::value_type{"QEL_VXQBK_SSH_KEY", client.key()}};
    const size_t logged = read_text(sshd_log).size();

    uitest::Outcome o;
    const Seen seen = watch_during(watched, client.uid(), agent_only,
                                   [&] { o = client.live("127.0.0.1", vars, row.port); });
    EXPECT_FALSE(seen.listening);
    EXPECT_FALSE(seen.detached);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::regex_match(o.out, listed_and_dumped())) << o.out;
    // A loaded machine may take a while to reap what the run ended.
    for (int i = 0; i < 500 && processes_of(client.uid()) != agent_only; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(processes_of(client.uid()), agent_only);
    EXPECT_FALSE(rv::file_exists(ran));
    const std::string requests = read_text(sshd_log).substr(logged);
    EXPECT_EQ(requests.find("req x11-req"), std::string::npos);
    EXPECT_EQ(requests.find("req auth-agent-req"), std::string::npos);
    EXPECT_EQ(client.run({"env", "SSH_AUTH_SOCK=" + agent, "ssh-add", "-l"}, &out), 1) << out;
    const std::string known_hosts = read_text(client.data() + "/known_hosts");
    EXPECT_EQ(std::count(known_hosts.begin(), known_hosts.end(), '\n'), 1) << known_hosts;
    std::remove(ran.c_str());
  }
}

// A helper of ssh's that outlives it: ssh hands its standard error to its ProxyCommand,
// here a relay that ends with ssh but whose own background sleep holds that stream for
// 20 s more. The run ends with ssh: its listing and its dump take about as long as
// without the helper.
TEST(UserSshConfig, AHelperThatOutlivesSshNeverHoldsTheRun) {
  NEED_RIG();
  // The relay ignores the SIGHUP that ssh sends it at its end, so that it ends its reading
  // half itself and no process holds the connection after ssh.
  ClientUser client(rig,
                    "Host *\n    ProxyCommand /bin/bash -c 'sleep 20 & trap \"\" HUP; "
                    "exec 3<>/dev/tcp/%h/%p; cat <&3 & cat >&3; kill $!'\n"
                    "    IdentityFile ~/.ssh/rig_key\n");
  ASSERT_EQ(client.error(), "");
  const auto start = std::chrono::steady_clock::now();
  const uitest::Outcome o = client.live("127.0.0.1", {{"QEL_VXQBK_SSH_KEY", client.key()}});
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_TRUE(std::regex_match(o.out, listed_and_dumped())) << o.out;
  EXPECT_LT(took, 10.0);
  std::printf("a listing and a dump through the ProxyCommand: %.1f s\n", took);
}

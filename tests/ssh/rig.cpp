/*
 * Builds a throwaway SSH and PostgreSQL set-up on the local machine, with real users, a sudo rule,
 * a PostgreSQL cluster and an sshd, and takes it down again. Rig::start holds a machine-wide lock,
 * clears what an earlier run left, then makes the keys, users, sudo rule, cluster and sshd in that
 * order, since later steps use earlier ones. The scratch folder carries the state between the
 * steps: keys, configurations, logs, pid files and cluster data. The same clean-up function serves
 * before a start and in Rig::stop, so it copes with a rig that is only partly there.
 */
#include "tests/ssh/rig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/free_port.h"

namespace rig {
namespace {

const char* kPgBin = "/usr/lib/postgresql/15/bin/";
const char* kSudoers = "/etc/sudoers.d/tidewell_rig";
// sshd names its PAM service after its program name: started through this link it uses
// a service of its own whose failed password answers at once (pam_unix's default 2 s
// failure delay would make every wrong-password case slow).
const char* kSshdLink = "tidewell-rig-sshd";
// Must end in the name held by kSshdLink, because PAM looks the service up by the name sshd was
// started under.
const char* kPamService = "/etc/pam.d/tidewell-rig-sshd";
const char* kPgSocketFolder = "/var/run/postgresql";

// The socket path PostgreSQL derives from its port: 40001 gives
// /var/run/postgresql/.s.PGSQL.40001, with the lock file beside it under the same name plus
// ".lock".
std::string pg_socket(int port) {
  return std::string(kPgSocketFolder) + "/.s.PGSQL." + std::to_string(port);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The "--" ends runuser's own options, so that flags such as -D reach the PostgreSQL program.
// Switching user needs root, and initdb and the server refuse to run as root.
std::vector<std::string> as_postgres(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
  return argv;
}

// What a previous run that crashed may have left: its sshd, its cluster, the users.
void remove_leftovers(const Rig& r) {
  const std::string pid_text = read_text(r.scratch + "/sshd.pid");
  const long pid = std::atol(pid_text.c_str());
  // Text without a number gives 0, and kill with 0 would signal the caller's own process group; 1
  // is init.
  if (pid > 1) {
    // The pid may have been reused since the file was written, so the process is signalled only if
    // its command line names this rig's configuration.
    const std::string cmdline = read_text("/proc/" + std::to_string(pid) + "/cmdline");
    if (cmdline.find(r.scratch + "/sshd_config") != std::string::npos) ::kill(pid, SIGTERM);
  }
  // Rig::stop has no other step that stops the cluster, so this must come before the data folder
  // is deleted. An immediate stop skips the clean shutdown, which is fine for data about to be
  // thrown away.
  if (exists(r.scratch + "/pg/data/postmaster.pid"))
    run_child(as_postgres({std::string(kPgBin) + "pg_ctl", "-D", r.scratch + "/pg/data", "-s", "-w",
                           "stop", "-m", "immediate"}));
  for (const std::string& u : {r.user, r.nosudo_user, r.flood_user, r.client_user})
    if (run_child({"id", u}) == 0) run_child({"userdel", "-r", "-f", u});
  ::unlink(kSudoers);
  ::unlink(kPamService);
  run_child({"rm", "-rf", r.scratch});
}

bool add_user(const Rig& r, const std::string& name, const std::string& public_key,
              std::string& error) {
  const std::string home = "/home/" + name;
  std::string out;
  if (run_child({"useradd", "-m", "-d", home, "-s", "/bin/bash", name}, &out) != 0) {
    error = "useradd " + name + ": " + out;
    return false;
  }
  // Name and password travel as positional arguments, not as part of the script, so quotes or
  // dollar signs in a password are not read by the shell.
  if (run_child({"sh", "-c", "printf '%s:%s\\n' \"$1\" \"$2\" | chpasswd", "sh", name, r.password},
          &out) != 0) {
    error = "chpasswd: " + out;
    return false;
  }
  const std::string ssh_dir = home + "/.ssh";
  ::mkdir(ssh_dir.c_str(), 0700);
  // sshd reads the keys with the user's own rights, so a 0700 folder still owned by root would
  // keep them out of its reach.
  if (!write_text(ssh_dir + "/authorized_keys", public_key, 0600) ||
      run_child({"chown", "-R", name + ":" + name, ssh_dir}) != 0) {
    error = "authorized_keys for " + name;
    return false;
  }
  return true;
}

// The cluster takes a port of its own in the shared socket folder, so a PostgreSQL of
// the machine (Debian's 15/main on 5432, say) keeps running untouched beside it.
bool start_cluster(Rig& r, std::string& error) {
  ::mkdir(kPgSocketFolder, 02775);
  run_child({"chown", "postgres:postgres", kPgSocketFolder});
  const std::string pg = r.scratch + "/pg";
  ::mkdir(pg.c_str(), 0700);
  run_child({"chown", "postgres:postgres", pg});
  std::string out;
  if (run_child(as_postgres({std::string(kPgBin) + "initdb", "--no-sync", "-A", "trust", "-E",
                             "UTF8", "--locale=C", "-D", pg + "/data"}),
                &out) != 0) {
    error = "initdb: " + out;
    return false;
  }
  // A port whose socket (or its lock) another server holds fails the start: try another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = free_port();
    // A skipped port uses up one of the five attempts as well.
    if (port == 0 || port == 5432 || exists(pg_socket(port)) ||
        exists(pg_socket(port) + ".lock"))
      continue;
    ::unlink((pg + "/log").c_str());
    if (run_child(
            as_postgres({std::string(kPgBin) + "pg_ctl", "-D", pg + "/data", "-l", pg + "/log",
                         "-s", "-w", "-o",
                         "-c listen_addresses='' -c port=" + std::to_string(port) +
                             " -c unix_socket_directories=" + kPgSocketFolder +
                             " -c fsync=off -c full_page_writes=off -c synchronous_commit=off",
                         "start"}),
            &out) == 0) {
      r.pg_port = port;
      // An earlier attempt may have left its message here; success must not hand it back.
      error.clear();
      return true;
    }
    error = "pg_ctl start: " + out + read_text(pg + "/log");
    // A start that failed may still have left a server running on the data folder, which would
    // block the next attempt.
    if (exists(pg + "/data/postmaster.pid"))
      run_child(as_postgres({std::string(kPgBin) + "pg_ctl", "-D", pg + "/data", "-s", "-w", "stop",
                             "-m", "immediate"}));
  }
  // Empty here means that every attempt was skipped before pg_ctl ran.
  if (error.empty()) error = "no free port for the rig's PostgreSQL";
  return false;
}

// The rig's sshd configuration on the port, its pid file named by `name`, with `extra`
// lines after the rig's own (sshd takes the first value of a keyword).
std::string sshd_config(const Rig& r, int port, const std::string& name,
                        const std::string& extra) {
  // The cluster must be up first, because its port is written into SetEnv. As the rig's lines win,
  // `extra` can only set single-value keywords the rig leaves alone. The client user is not in
  // AllowUsers, so it cannot log in through this sshd.
  std::ostringstream c;
  c << "Port " << port << "\n"
    << "ListenAddress 127.0.0.1\nListenAddress ::1\n"
    << "HostKey " << r.scratch << "/host_key\n"
    << "PidFile " << r.scratch << "/" << name << ".pid\n"
    << "UsePAM yes\nPasswordAuthentication yes\nKbdInteractiveAuthentication yes\n"
    << "PubkeyAuthentication yes\nAuthorizedKeysFile .ssh/authorized_keys\n"
    << "StrictModes yes\nPermitRootLogin no\nUseDNS no\n"
    << "AllowUsers " << r.user << " " << r.nosudo_user << " " << r.flood_user << "\n"
    << "MaxStartups 100:30:200\nMaxSessions 100\nMaxAuthTries 6\n"
    // DEBUG1 names each request a session makes (x11-req, auth-agent-req@openssh.com).
    << "PrintMotd no\nLogLevel DEBUG1\n"
    // The program's remote commands name no port: the session tells pg_wrapper and
    // libpq which cluster is the rig's.
    << "SetEnv PGPORT=" << r.pg_port << "\n"
    << extra;
  return c.str();
}

// sshd in the foreground as our own child, reading <scratch>/<name>_config and logging to
// <scratch>/<name>.log; it ends with the process that started it.
long spawn_sshd(const Rig& r, const std::string& name) {
  const std::string config = r.scratch + "/" + name + "_config";
  const std::string log = r.scratch + "/" + name + ".log";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal only covers a parent that ends after the prctl call. If it had already
    // ended, the child has a new parent by now and leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    // Opened for appending, so the output of several start attempts gathers in one log.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::closefrom(3);
    // sshd executes itself again for connections and insists on an absolute path as its program
    // name.
    const std::string program = r.scratch + "/" + kSshdLink;
    ::execl(program.c_str(), program.c_str(), "-D", "-e", "-f", config.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Starts an sshd named `name` on a free port (see spawn_sshd); false when none started.
bool start_sshd_on_free_port(const Rig& r, const std::string& name, const std::string& extra,
                             int& port, long& pid) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = free_port();
    write_text(r.scratch + "/" + name + "_config", sshd_config(r, port, name, extra), 0600);
    pid = spawn_sshd(r, name);
    // Up to 100 checks 20 ms apart give each attempt about 2 seconds. The non-blocking waitpid
    // notices an sshd that ended early, for instance because its port was taken, and moves on to
    // another port without waiting out the rest.
    for (int i = 0; i < 100; ++i) {
      if (accepts_tcp(port)) return true;
      int status = 0;
      if (::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    // Tells callers that nothing is running: ~ExtraSshd does nothing for such a pid.
    pid = -1;
  }
  return false;
}

bool start_sshd(Rig& r, std::string& error) {
  ::mkdir("/run/sshd", 0755);
  const std::string link = r.scratch + "/" + kSshdLink;
  // symlink fails if the name exists, so this counts on the scratch folder having been emptied
  // beforehand.
  if (::symlink("/usr/sbin/sshd", link.c_str()) != 0 ||
      !write_text(kPamService,
                  "auth required pam_unix.so nodelay\n"
                  "account required pam_unix.so\n"
                  "session required pam_unix.so\n"
                  "password required pam_deny.so\n",
                  0644)) {
    error = "cannot prepare sshd's PAM service";
    return false;
  }
  std::string out;
  if (run_child({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", r.scratch + "/host_key"},
                &out) != 0) {
    error = "ssh-keygen: " + out;
    return false;
  }
  if (start_sshd_on_free_port(r, "sshd", "", r.port, r.sshd_pid)) return true;
  error = "sshd did not start: " + read_text(r.scratch + "/sshd.log");
  return false;
}

}  // namespace

// Tries IPv4 loopback only; a port with no listener is refused at once, which makes this cheap to
// poll.
bool accepts_tcp(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Needs a started rig, whose host key, program link and PostgreSQL port it uses. A failed start is
// not reported here but leaves pid_ at -1.
ExtraSshd::ExtraSshd(const Rig& rig, const std::string& extra) {
  start_sshd_on_free_port(rig, "extra-sshd", extra, port_, pid_);
}

ExtraSshd::~ExtraSshd() {
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}

// The port is known only once Rig::start has succeeded. The other two servers are built from this
// one and change only what differs.
rv::Server key_server(const Rig& rig) {
  rv::Server s;
  s.id = 1;
  s.name = "rig key";
  s.host = "127.0.0.1";
  s.user = rig.user;
  s.key_file = rig.key_file;
  s.port = rig.port;
  return s;
}

rv::Server flood_server(const Rig& rig) {
  rv::Server s = key_server(rig);
  s.id = 3;
  s.name = "rig flood";
  s.user = rig.flood_user;
  return s;
}

rv::Server password_server(const Rig& rig) {
  rv::Server s = key_server(rig);
  s.id = 2;
  s.name = "rig pass";
  // Without a key file the login has to go by the password.
  s.key_file.clear();
  s.use_password = true;
  s.password = rig.password;
  return s;
}

// Doubles inner quotes as SQL identifiers require: a"b becomes "a""b".
std::string quote_ident(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

bool Rig::start(std::string& error) {
  if (::geteuid() != 0) {
    error = "the SSH rig needs root (useradd, sudoers, sshd)";
    return false;
  }
  // One rig per machine: the users and the sudo rule are machine-global, and
  // the test binaries of another build folder may be running the rig right now.
  lock_fd = ::open((scratch + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock waits until another holder lets go, and the kernel drops the lock if that process dies.
  // The lock file lies beside the scratch folder, not in it, so the clean-up does not delete it.
  if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX) != 0) {
    error = "cannot lock " + scratch + ".lock";
    return false;
  }
  // Only under the lock: otherwise this would tear down a rig another process is using.
  remove_leftovers(*this);
  // mkdir's mode is cut by the umask; chmod makes sure that postgres can pass through to its
  // cluster folder.
  if (::mkdir(scratch.c_str(), 0755) != 0 || ::chmod(scratch.c_str(), 0755) != 0) {
    error = "cannot create " + scratch;
    stop();
    return false;
  }
  key_file = scratch + "/client_key";
  std::string out;
  bool ok = run_child({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key_file}, &out) == 0;
  if (!ok) error = "ssh-keygen: " + out;
  const std::string public_key = read_text(key_file + ".pub");
  if (ok) {
    spaced_key_file = scratch + "/client key copy";
    ok = write_text(spaced_key_file, read_text(key_file), 0600);
  }
  // Each step runs only if those before it succeeded, so the message of the first failure is kept.
  ok = ok && add_user(*this, user, public_key, error) &&
       add_user(*this, nosudo_user, public_key, error) &&
       add_user(*this, flood_user, public_key, error) &&
       add_user(*this, client_user, public_key, error);
  // The flood user's stand-ins, found first through sudo's own search path.
  const std::string flood_bin = scratch + "/flood-bin";
  ok = ok && ::mkdir(flood_bin.c_str(), 0755) == 0 &&
       write_text(flood_bin + "/psql", "#!/bin/sh\nexec yes 'flood|1'\n", 0755) &&
       write_text(flood_bin + "/pg_dump", "#!/bin/sh\nexec yes 'pg_dump: flood' >&2\n", 0755);
  // sudo's env_reset would drop the session's PGPORT; the rule keeps it.
  if (ok && !write_text(kSudoers,
                        "Defaults:" + user + " env_keep += \"PGPORT\"\n" + user +
                            " ALL=(postgres) NOPASSWD: ALL\n" + "Defaults:" + flood_user +
                            " secure_path=\"" + flood_bin + ":/usr/bin:/bin\"\n" +
                            flood_user + " ALL=(postgres) NOPASSWD: ALL\n",
                        0440)) {
    error = std::string("cannot write ") + kSudoers;
    ok = false;
  }
  // The cluster goes first, as sshd's configuration carries its port.
  ok = ok && start_cluster(*this, error) && start_sshd(*this, error);
  if (!ok) stop();
  return ok;
}

void Rig::stop() {
  if (sshd_pid > 0) {
    ::kill(static_cast<pid_t>(sshd_pid), SIGTERM);
    ::waitpid(static_cast<pid_t>(sshd_pid), nullptr, 0);
    sshd_pid = -1;
  }
  // Also stops the cluster. The lock is released only afterwards, so a waiting run cannot start
  // while users and files are still being removed.
  remove_leftovers(*this);
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
}

// Runs as postgres over the local socket. Unaligned, tuples-only output leaves just the values,
// and `out` is filled on failure too.
bool Rig::sql(const std::string& db, const std::string& statement, std::string* out) {
  std::string text;
  const int rc = run_child(
      as_postgres({std::string(kPgBin) + "psql", "-X", "-q", "-A", "-t", "-p",
                   std::to_string(pg_port), "-v", "ON_ERROR_STOP=1", "-d", db, "-c", statement}),
      &text);
  if (out) *out = text;
  return rc == 0;
}

bool Rig::create_database(const std::string& name, int rows) {
  // A connection string instead of a bare name, since psql would read a name holding "=" as
  // connection parameters. Backslashes and single quotes are escaped: o'b gives dbname='o\'b'.
  const std::string db = "dbname='" + [&] {
    std::string e;
    for (char c : name) {
      if (c == '\\' || c == '\'') e.push_back('\\');
      e.push_back(c);
    }
    return e;
  }() + "'";
  // Two calls, because the table must be made over a connection to the new database. Zero rows
  // leave the table empty, as generate_series(1, 0) yields nothing.
  return sql("postgres", "create database " + quote_ident(name)) &&
         sql(db, "create table marker(n int, note text); insert into marker select g, "
                 "md5(g::text) from generate_series(1, " +
                     std::to_string(rows) + ") g");
}

}  // namespace rig

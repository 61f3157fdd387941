// A real OpenSSH server and a real PostgreSQL 15 on this machine, for the tests and the
// benchmark: sshd on 127.0.0.1 and ::1 at a free high port, a throwaway cluster in the
// default socket folder at a free port of its own (no TCP; the machine's own cluster on
// 5432, if any, is left alone), and two test users with a key and a password, one of
// them allowed to sudo to postgres without a password. The sessions of the rig's sshd
// carry PGPORT and the sudo rule keeps it, so a plain `sudo -n -u postgres pg_dump`
// reaches the rig's cluster. Needs root; machine-global, so only one rig runs at a time
// (the tests take a CTest resource lock).
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"
#include "tests/ssh/support.h"

namespace rig {

struct Rig {
  std::string scratch = "/tmp/tidewell-ssh-rig";  // fixed, so a crashed run is found again
  std::string user = "twrig";                     // may sudo -n -u postgres
  std::string nosudo_user = "twnosudo";           // may not
  // May sudo too, but finds the rig's stand-ins first: a psql whose listing never ends
  // and a pg_dump that warns without end.
  std::string flood_user = "twflood";
  // Logs in nowhere: a local person of their own who runs the program, for what ssh
  // reads from the home folder of the user's passwd entry (~/.ssh/config).
  std::string client_user = "twclient";
  std::string password = "Pw-4rig 'quoted' \"x\"";
  std::string key_file;         // private key authorized for both users
  std::string spaced_key_file;  // the same key at a path holding a blank
  int port = 0;     // sshd's
  int pg_port = 0;  // the cluster's socket: /var/run/postgresql/.s.PGSQL.<pg_port>
  long sshd_pid = -1;
  int lock_fd = -1;  // held while the rig runs: rigs of other build folders wait for it

  // Starts everything; on failure `error` says what and the rest is torn down.
  bool start(std::string& error);
  // Stops the servers and removes the users, the sudo rule and the scratch folder.
  void stop();

  // SQL as postgres on the given database; false when psql failed. `out` gets its
  // output (unaligned, tuples only).
  bool sql(const std::string& db, const std::string& statement, std::string* out = nullptr);
  // A database with one marker table holding `rows` rows.
  bool create_database(const std::string& name, int rows = 10);
};

// A second sshd beside the rig's own, on a port of its own, with the same host key,
// users and PAM service, and `extra` lines added to its configuration; it ends with
// the value.
class ExtraSshd {
 public:
  ExtraSshd(const Rig& rig, const std::string& extra);
  ~ExtraSshd();
  ExtraSshd(const ExtraSshd&) = delete;
  ExtraSshd& operator=(const ExtraSshd&) = delete;

  bool started() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  int port_ = 0;
  long pid_ = -1;
};

// The servers that reach the rig from 127.0.0.1: one logging in with the key, one with
// the password.
rv::Server key_server(const Rig& rig);
rv::Server password_server(const Rig& rig);
rv::Server flood_server(const Rig& rig);  // the flood user, with the key

// Whether something accepts TCP connections on 127.0.0.1 at the port.
bool accepts_tcp(int port);

// SQL identifier quoting.
std::string quote_ident(const std::string& name);

}  // namespace rig

// Checks 58 to 76: the ssh argument list, the remote database commands, the reading of
// a database listing, the ssh error messages, the saved servers and databases, and the
// merging of a server's listing into the row list.
#include <string>
#include <vector>

#include "diagnostics/demo_rows.h"
#include "diagnostics/selftest_checks.h"
#include "engine/ssh/databases.h"
#include "engine/ssh/ssh.h"
#include "engine/ssh/ssh_errors.h"
#include "engine/store/merge.h"
#include "engine/store/settings.h"
#include "engine/text/text.h"

namespace rv::selftest_area {

namespace {

// Expected texts, compared whole with what ssh_error_text returns. Two of them carry a {0} slot:
// no_connection takes ssh's reason and no_sudo the user name.
struct SshMessages {
  const char* key_refused;
  const char* password_refused;
  const char* no_connection;
  const char* no_sudo;
  const char* no_postgres;
  const char* no_ssh;
};

const SshMessages& ssh_messages() {
  static const SshMessages es = {
      "El servidor no acepta la clave SSH: revise el usuario y el archivo de clave",
      "El servidor no acepta el usuario o la contraseña",
      "No se puede conectar con el servidor: {0}",
      "El usuario {0} no puede usar PostgreSQL: entre como root o postgres, o dele sudo sin "
      "contraseña para postgres",
      "El servidor no tiene PostgreSQL (psql o pg_dump)",
      "No encuentro el programa ssh (en Windows: Configuración › Aplicaciones › "
      "Características opcionales › Cliente OpenSSH)"};
  static const SshMessages en = {
      "The server does not accept the SSH key: check the user and the key file",
      "The server does not accept the user or the password",
      "Can't connect to the server: {0}",
      "The user {0} cannot use PostgreSQL: log in as root or postgres, or give it "
      "passwordless sudo for postgres",
      "The server has no PostgreSQL (psql or pg_dump)",
      "I can't find the ssh program (on Windows: Settings › Apps › Optional features › "
      "OpenSSH Client)"};
  return english() ? en : es;
}

// Builds the outcome of a failed run from its exit code and standard error alone. The checks use
// 255, with which ssh reports its own failures, 1 for a failed remote command and -1 for an ssh
// program that did not run.
SshResult failed_run(int32_t exit_code, const std::string& err) {
  SshResult r;
  r.exit_code = exit_code;
  r.err = err;
  return r;
}

// Fills both server fixtures before checking anything; the saved-server and merging checks read
// them afterwards, so this has to run first.
void ssh_checks(Fixtures& f) {
  Server& k = f.key_server;
  k.id = 3;
  k.name = "oficina";
  k.host = "10.0.0.5";
  k.user = "keyuser";
  k.port = 2222;
  // The space in the path is deliberate: the file must reach ssh as one whole argument.
  k.key_file = "/Users/x/.ssh/id ed25519";
  k.use_password = false;
  Server& p = f.password_server;
  // The copy differs only in its login, so any difference between the results for k and p comes
  // from that.
  p = k;
  p.use_password = true;
  p.key_file.clear();

  const std::vector<std::string> a = ssh_args(k, "echo hola");
  check("ssh: puerto, usuario y orden", [&] {
    // The size test guards the indexes that follow. The port comes first, the command last and
    // user@host just before it, since ssh takes whatever follows the host as the remote command.
    return a.size() >= 7 && a[0] == "-p" && a[1] == "2222" && a.back() == "echo hola" &&
           a[a.size() - 2] == "keyuser@10.0.0.5";
  });
  check("ssh con clave", [&] {
    return has_arg(a, "BatchMode=yes") && has_arg(a, "/Users/x/.ssh/id ed25519") &&
           has_arg(a, "IdentitiesOnly=yes") && has_arg(a, "StrictHostKeyChecking=accept-new") &&
           has_arg(a, "PreferredAuthentications=gssapi-with-mic,hostbased,publickey");
  });
  // The quotes belong to the argument: ssh reads this option as a list of files separated by
  // spaces, so an unquoted path with a space would be taken as several.
  check("known_hosts propio, entre comillas", [&] {
    for (const std::string& arg : a)
      if (starts_with(arg, "UserKnownHostsFile=\"") && ends_with(arg, "known_hosts\""))
        return true;
    return false;
  });
  check("ssh con contraseña", [&] {
    const std::vector<std::string> b = ssh_args(p, "x");
    return has_arg(b, "PubkeyAuthentication=no") && !has_arg(b, "BatchMode=yes") &&
           !has_arg(b, "-i");
  });
  // Inside single quotes a shell has no escape, so the quote in the name closes the string, adds
  // \' and opens it again: mi base's becomes 'mi base'\''s'. With -n, sudo fails instead of
  // waiting for a password.
  check("pg_dump con el nombre entre comillas", [] {
    return dump_command("mi base's") ==
           "R() { if [ \"$(id -un)\" = postgres ]; then \"$@\"; else sudo -n -u postgres "
           "\"$@\"; fi; }; cd /tmp && R pg_dump -Fc 'mi base'\\''s'";
  });
  check("listar las bases", [] {
    const std::string c = list_databases_command();
    return holds(c, "pg_database_size") && holds(c, "sudo -n -u postgres");
  });

  // Each line is name|size, split at the last bar, so "raro|x|12" is the database "raro|x" of 12
  // bytes. The empty line gives no row, hence three rows.
  const std::vector<Row> dbs =
      parse_databases("tienda|8130371\nerp|7500000\n\nraro|x|12\n", k);
  // Database rows reuse the panel's fields: backup_file_size holds the size of the database,
  // odoo_version the name of the server and status its user, host and port.
  check("las bases del servidor", [&] {
    return dbs.size() == 3 && dbs[0].name == "tienda" && dbs[0].backup_file_size == 8130371 &&
           dbs[2].name == "raro|x" && dbs[0].server_id == 3 && dbs[0].odoo_version == "oficina" &&
           dbs[0].status == "keyuser@10.0.0.5:2222";
  });
  // The id is computed from the server id and the database name, so a new listing finds the same
  // row again. It is negative, which keeps it apart from the positive ids of panel instances.
  check("ids de las bases", [&] {
    return !dbs.empty() && dbs[0].id < 0 && dbs[0].id == database_row_id(3, "tienda") &&
           dbs[0].id != database_row_id(4, "tienda") &&
           database_row_id(3, "erp") != database_row_id(3, "tienda");
  });

  const SshMessages& m = ssh_messages();
  // The same ssh output gives two messages: the server's kind of login decides whether the key or
  // the password is blamed.
  check("error: no entra", [&] {
    const SshResult r =
        failed_run(255, "keyuser@10.0.0.5: Permission denied (publickey,password).\n");
    return ssh_error_text(r, k) == m.key_refused && ssh_error_text(r, p) == m.password_refused;
  });
  // The reason shown is ssh's line without its "ssh: " prefix and its newline.
  check("error: sin servidor", [&] {
    const std::string reason =
        "Could not resolve hostname " + host() + ": nodename nor servname provided, or not known";
    return ssh_error_text(failed_run(255, "ssh: " + reason + "\n"), k) ==
           format(m.no_connection, {reason});
  });
  check("error: sudo", [&] {
    return ssh_error_text(failed_run(1, "sudo: a password is required\n"), k) ==
           format(m.no_sudo, {"keyuser"});
  });
  check("error: sin PostgreSQL", [&] {
    return ssh_error_text(failed_run(1, "bash: line 1: psql: command not found\n"), k) ==
           m.no_postgres;
  });
  // An error with no message of its own is passed on as pg_dump wrote it, minus the "pg_dump:
  // error: " prefix.
  check("error de pg_dump", [&] {
    return ssh_error_text(failed_run(1,
                                     "pg_dump: error: connection to server failed: FATAL:  "
                                     "database \"x\" does not exist\n"),
                          k) ==
           "connection to server failed: FATAL:  database \"x\" does not exist";
  });
  check("sin ssh", [&] { return ssh_error_text(failed_run(-1, ""), k) == m.no_ssh; });
}

// Writes settings and rows to text, reads them back and compares. The demo rows are left in d3 for
// the merging checks.
void saved_server_checks(const Fixtures& f, std::vector<Row>& d3) {
  Settings s3;
  s3.base = default_panel_address();
  s3.folder.clear();
  s3.every = 24;
  s3.hour = 3;
  s3.wday = 0;
  s3.days = 3;
  s3.fresh = s3.fs = s3.login = false;
  s3.next = s3.last = 0;
  s3.servers.push_back(f.key_server);
  Server second = f.password_server;
  second.id = 4;
  // A tab separates the fields of the saved file, so one inside a name would shift the columns; it
  // must come back as a space.
  second.name = "con\tclave";
  s3.servers.push_back(second);
  d3 = demo_rows(1000000);
  Settings s4;
  std::vector<Row> d4;
  parse_settings(settings_text(s3, d3), s4, d4);

  check("servidores guardados (sin la contraseña)", [&] {
    return s4.servers.size() == 2 && s4.servers[0].port == 2222 &&
           s4.servers[0].key_file == f.key_server.key_file && !s4.servers[0].use_password &&
           s4.servers[1].use_password && s4.servers[1].name == "con clave" &&
           s4.servers[1].password.empty();
  });
  // The last demo row is a database of server 1; it must keep both its server and its id through
  // the file.
  check("bases guardadas", [&] {
    return d4.size() == d3.size() && !d4.empty() && d4.back().server_id == 1 &&
           d4.back().id == d3.back().id;
  });
}

void listing_merge_checks(const Fixtures& f, const std::vector<Row>& d3) {
  std::vector<Row> m0 = {d3[0], d3[1]};
  // Server id 0 marks a panel row; merge_listing takes the same number as the source whose rows
  // are being listed again.
  for (Row& r : m0) r.server_id = 0;
  const Server& k = f.key_server;

  std::vector<Row> m1 = merge_listing(m0, parse_databases("a|1\nb|2\n", k), 3);
  check("las bases, después del panel", [&] {
    return m1.size() == 4 && m1[0].server_id == 0 && m1[2].server_id == 3;
  });
  // Unticks "a" so that the next check can show that a new listing keeps the user's choice. The
  // size test avoids indexing a list that came out too short.
  if (m1.size() > 2) m1[2].marked = false;
  // Of server 3's rows, "a" stays with its size going from 1 to 5, "b" is gone and "c" is new: two
  // panel rows and two databases make four.
  const std::vector<Row> m2 = merge_listing(m1, parse_databases("a|5\nc|3\n", k), 3);
  check("al volver a listar el servidor", [&] {
    return m2.size() == 4 && m2[2].name == "a" && !m2[2].marked &&
           m2[2].backup_file_size == 5 && m2[3].name == "c";
  });
  // Listing the panel again with one instance replaces the panel's rows only: one instance and the
  // two databases of server 3 make three.
  check("al volver a conectar el panel", [&] {
    const std::vector<Row> m3 = merge_listing(m2, {m0[1]}, 0);
    return m3.size() == 3 && m3[0].server_id == 0 && m3[1].server_id == 3;
  });
}

}  // namespace

// The order is fixed: ssh_checks fills the servers the other two read, and saved_server_checks
// fills d3 for the last one.
void ssh_and_listings(Fixtures& f) {
  ssh_checks(f);
  std::vector<Row> d3;
  saved_server_checks(f, d3);
  listing_merge_checks(f, d3);
}

}  // namespace rv::selftest_area

/*
 * Builds the shell commands that list and dump PostgreSQL databases on a server, and reads the
 * listing into rows. list_databases sends the listing command through run_ssh and gives the output
 * to parse_databases, which relies on the "|" separator chosen in that command. Failures come back
 * as text in the event.
 */
#include "engine/ssh/databases.h"

#include "engine/store/row_folders.h"
#include "engine/ssh/ssh.h"
#include "engine/ssh/ssh_errors.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {
namespace {

// pg_dump takes such a name as a connection string, or (with a leading "-") as an
// option, not as a database name.
bool needs_conninfo(const std::string& db) {
  return db.find('=') != std::string::npos || starts_with(db, "postgresql://") ||
         starts_with(db, "postgres://") || starts_with(db, "-");
}

// A libpq connection string naming exactly this database.
std::string dbname_conninfo(const std::string& db) {
  // Quotes and backslashes are escaped as libpq expects, so the name a=b becomes dbname='a=b' and
  // is not read as a setting called a.
  std::string out = "dbname='";
  for (char c : db) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace

std::string remote_prefix() {
  // With -n, sudo fails instead of waiting for a password. The change to /tmp avoids starting in a
  // login directory that postgres may not enter.
  return "R() { if [ \"$(id -un)\" = postgres ]; then \"$@\"; else sudo -n -u postgres \"$@\"; "
         "fi; }; cd /tmp && ";
}

std::string list_databases_command() {
  // -X skips psql's startup file, and -A with -t leaves out alignment and headings, so the output
  // is bare rows.
  return remote_prefix() +
         "R psql -X -A -t -F '|' -c \"select datname, pg_database_size(datname) from "
         "pg_database where datallowconn and not datistemplate and datname <> 'postgres' "
         "order by 1\"";
}

std::string dump_command(const std::string& db) {
  if (needs_conninfo(db))
    return remote_prefix() + "R pg_dump -Fc -d " + shell_quote(dbname_conninfo(db));
  return remote_prefix() + "R pg_dump -Fc " + shell_quote(db);
}

int32_t database_row_id(int32_t server_id, const std::string& name) {
  // The remainder stays below 1000000, so two servers' ranges cannot overlap. With remainder 5 on
  // server 2 the sum is 2000005 and its complement -2000006; the result is negative for server ids
  // from 0 to 2146.
  const uint32_t r = name_hash(name) % 999983u;
  const uint32_t sum = r + static_cast<uint32_t>(server_id) * 1000000u;
  return static_cast<int32_t>(~sum);
}

std::vector<Row> parse_databases(const std::string& text, const Server& server) {
  std::vector<Row> rows;
  for (std::string t : split(text, '\n')) {
    // A name may begin or end with blanks: only the line end goes.
    if (ends_with(t, "\r")) t.pop_back();
    // The last "|" separates the size, since a name may contain one: "a|b|42" is database "a|b"
    // with 42 bytes. Lines without a separator or a name are skipped.
    const size_t p = t.rfind('|');
    if (p == std::string::npos || p == 0) continue;
    Row row;
    row.name = t.substr(0, p);
    row.id = database_row_id(server.id, row.name);
    row.server_id = server.id;
    row.odoo_version = server.name;
    row.status = server_address(server);
    row.marked = true;
    row.backup_file_size = to_int(t.substr(p + 1));
    rows.push_back(row);
  }
  return rows;
}

Ev list_databases(const Server& server, int32_t kind) {
  Ev ev;
  ev.kind = kind;
  ev.server_id = server.id;
  if (server.use_password && server.password.empty()) {
    ev.text = server.name + ": " + texts().ssh_password_missing;
    return ev;
  }
  const SshResult result = run_ssh(server, list_databases_command(), "");
  // Tested before the exit code, so that an oversized listing is reported as such whatever code
  // came back, and is not parsed in part.
  if (result.out_over_limit) {
    ev.text = server.name + ": " +
              format(texts().ssh_listing_too_large, {std::to_string(kSshOutputLimit >> 20)});
    return ev;
  }
  if (result.exit_code != 0) {
    ev.text = server.name + ": " + ssh_error_text(result, server);
    return ev;
  }
  ev.rows = parse_databases(result.out, server);
  return ev;
}

}  // namespace rv

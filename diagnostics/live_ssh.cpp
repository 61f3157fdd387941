/*
 * Turns a user@host target into a server entry, lists that server's databases and dumps them
 * through the same runner the panel backups use. The listing supplies the jobs, and the runner's
 * events come back through a callback that prints and counts them. Unlike the panel test, the
 * number of failures decides the status here.
 */
#include "diagnostics/live_ssh.h"

#include <atomic>
#include <cstdlib>

#include "diagnostics/console.h"
#include "engine/environment_names.h"
#include "engine/ssh/databases.h"
#include "engine/runner.h"
#include "engine/text/text.h"

namespace rv {

bool live_ssh_server(const std::string& target, Server& server) {
  const size_t at = target.find('@');
  if (at == std::string::npos) return false;
  const size_t colon = target.rfind(':');
  server = Server{};
  server.id = 7;
  server.user = target.substr(0, at);
  if (colon != std::string::npos && colon > at) {
    server.host = target.substr(at + 1, colon - at - 1);
    server.port = static_cast<int32_t>(to_number(target.substr(colon + 1)));
  } else {
    server.host = target.substr(at + 1);
    server.port = 22;
  }
  server.name = "prueba " + server.host;
  if (const char* key = std::getenv(env::ssh_key)) server.key_file = key;
  if (const char* pass = std::getenv(env::ssh_pass)) {
    server.use_password = true;
    server.password = pass;
  }
  return true;
}

void print_dump_event(const Ev& ev, int& ok, int& errors) {
  if (ev.kind == update && ev.state == failed) {
    ++errors;
    print_now("error: %s\n", ev.text.c_str());
  } else if (ev.kind == stored) {
    ++ok;
    print_now("volcada: %s (%lld)\n", ev.file.c_str(), static_cast<long long>(ev.size));
  }
}

int live_ssh(const std::string& target) {
  const char* out = std::getenv(env::out);
  Server server;
  if (!out || !live_ssh_server(target, server)) {
    print_now("FAIL faltan QEL_VXQBK_SSH=usuario@host[:puerto] o QEL_VXQBK_OUT\n");
    return 1;
  }
  const Ev listing_ev = list_databases(server, listing);
  if (!listing_ev.text.empty()) {
    print_now("error al listar: %s\n", listing_ev.text.c_str());
    return 2;
  }
  print_now("bases:");
  for (const Row& row : listing_ev.rows)
    print_now(" %s(%lld)", row.name.c_str(), static_cast<long long>(row.backup_file_size));
  print_now("\n");

  Runner runner;
  runner.folder = out;
  runner.servers = {server};
  const char* only = std::getenv(env::instance);
  // The jobs carry server.id, which ties them to the entry in runner.servers.
  for (const Row& row : listing_ev.rows)
    if (!only || row.name == only) runner.jobs.push_back(Job{row.id, row.name, server.id});
  // A requested name absent from the listing still gets a job, its id computed from server and
  // name as for listed rows.
  if (only && runner.jobs.empty())
    runner.jobs.push_back(Job{database_row_id(server.id, only), only, server.id});

  int ok = 0, errors = 0;
  const std::atomic<bool> cancel{false};
  runner.run([&](const Ev& ev) { print_dump_event(ev, ok, errors); }, cancel);
  print_now("live ssh ok=%d errores=%d\n", ok, errors);
  // An empty server ends with ok=0 and errores=0, which is 0.
  return errors != 0 ? 3 : 0;
}

}  // namespace rv

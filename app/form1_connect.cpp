// Connecting: each source (the panel, each SSH server) is listed on a detached thread
// of its own, and each answer is merged into the rows on the main thread.
#include <new>
#include <string>
#include <thread>

#include "app/form1.h"
#include "app/hand_back.h"
#include "engine/panel/panel.h"
#include "engine/ssh/databases.h"
#include "engine/store/merge.h"
#include "engine/store/row_folders.h"
#include "engine/store/secrets.h"
#include "engine/store/settings.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace {

// A listing that memory cannot hold comes back as its failure: an exception on a worker
// thread would end the program, and the window would wait for the listing for ever.
template <typename List>
void post_listing(int kind, int32_t server_id, List&& list) {
  try {
    rv::post_event(new rv::Ev(list()));
  } catch (const std::bad_alloc&) {
    rv::Ev failure;
    failure.kind = kind;
    failure.server_id = server_id;
    failure.text = rv::texts().out_of_memory;
    rv::post_event(new rv::Ev(failure));
  }
}

void connect_worker(std::string base, std::string token) {
  post_listing(rv::listing, 0, [&] { return rv::list_instances(base, token); });
}

void fetch_server_worker(rv::Server server, int kind, rv::SshClaim claim) {
  post_listing(kind, server.id, [&] {
    if (server.use_password && server.password.empty())
      server.password = rv::read_secret(rv::server_secret_name(server.id));
    rv::Ev listed = rv::list_databases(server, kind);
    claim.reset();  // ssh has ended
    return listed;
  });
}

// The host name of the panel service's own address, for the address message.
std::string service_host() {
  std::string host = rv::default_panel_address();
  const size_t scheme = host.find("://");
  if (scheme != std::string::npos) host.erase(0, scheme + 3);
  const size_t end = host.find_first_of("/:");
  if (end != std::string::npos) host.erase(end);
  return host;
}

}  // namespace

void Form1::connect(bool interactive) {
  const rv::Texts& t = rv::texts();
  if (interactive) {
    const std::string typed = rv::trim(token_entry->value());
    if ((!typed.empty() || settings.servers.empty()) && !validate_panel()) return;
  }
  const bool panel = !token.empty() && !settings.base.empty();
  if (!panel && settings.servers.empty()) {
    set_message(t.token_missing);
    return;
  }
  if (pending > 0) return;
  connecting = true;
  pending = (panel ? 1 : 0) + static_cast<int32_t>(settings.servers.size());
  set_message(t.connecting);
  if (!live) return;
  if (panel) std::thread(connect_worker, settings.base, token).detach();
  for (const rv::Server& server : settings.servers) fetch_server(server, rv::listing);
}

bool Form1::validate_panel() {
  const rv::Texts& t = rv::texts();
  const std::string url = rv::normalize_panel_address(address_entry->value());
  if (url.empty()) {
    set_message(t.address_invalid + service_host());
    return false;
  }
  settings.base = url;
  address_entry->value(url.c_str());
  const std::string typed = rv::trim(token_entry->value());
  if (typed.empty()) {
    set_message(t.token_missing);
    return false;
  }
  if (typed != token) {
    token = typed;
    if (live) rv::write_token(token);
  }
  return true;
}

void Form1::fetch_server(rv::Server server, int kind) {
  rv::SshClaim claim = ssh_claims.claim({server});
  std::thread(fetch_server_worker, std::move(server), kind, std::move(claim)).detach();
}

void Form1::apply_listing(const rv::Ev& ev) {
  const rv::Texts& t = rv::texts();
  if (pending > 0) --pending;
  connecting = pending > 0;
  if (!ev.text.empty()) {
    set_message(ev.text);
    append_history(rv::format(t.listing_failed, {ev.text}));
    return;
  }
  if (ev.server_id == 0) connected = true;
  rows = rv::merge_listing(rows, ev.rows, ev.server_id);
  rebuild_rows();
  const std::string n = std::to_string(ev.rows.size());
  if (ev.server_id == 0) {
    set_message(rv::format(t.listing_instances, {n}));
    return;
  }
  std::string name;
  for (const rv::Server& s : settings.servers) {
    if (s.id != ev.server_id) continue;
    name = s.name;
    break;
  }
  set_message(rv::format(t.listing_databases, {name, n}));
}

void Form1::rebuild_rows() {
  std::vector<rv::Row> kept;
  kept.reserve(rows.size());
  for (rv::Row& row : rows) {
    if (row.server_id != 0) {
      const rv::Server* server = nullptr;
      for (const rv::Server& s : settings.servers) {
        if (s.id != row.server_id) continue;
        server = &s;
        break;
      }
      if (!server || server->name.empty()) continue;
      row.odoo_version = server->name;
    }
    kept.push_back(std::move(row));
  }
  // One engine rule gives every row a folder of its own, also where two rows' safe
  // names would meet.
  const std::vector<std::string> folders = rv::row_folders(kept, settings.servers);
  for (size_t i = 0; i < kept.size() && i < folders.size(); ++i) kept[i].folder = folders[i];
  rows = std::move(kept);
}

std::string Form1::row_label(const rv::Row& row) const {
  if (row.server_id == 0) return row.name;
  return row.name + " (" + row.odoo_version + ")";
}

#include "engine/store/row_folders.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "engine/text/text.h"

namespace rv {
namespace {

// One name to give a folder to: its exact text and its id (which only separates equal
// names), with the position it came in, which only separates equal entries.
struct Named {
  std::string name;
  int64_t id = 0;
  size_t at = 0;
};

bool before(const Named& a, const Named& b) {
  return std::tie(a.name, a.id, a.at) < std::tie(b.name, b.id, b.at);
}

std::string hex8(uint32_t h) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08x", h);
  return buffer;
}

// Distinct folder names for `names`, parallel to it. Each gets safe_name of its text;
// within a group of equal safe names the holder of the plain text is the one whose text
// needed no change, else the first in (text, id) order, and every other one gets "~" and
// the hash of its text (of its text, "~" and a count when that is taken as well). All
// decisions go by the names' contents, so any order of the same names gives each one
// the same folder.
std::vector<std::string> distinct_names(const std::vector<Named>& names) {
  std::vector<std::string> out(names.size());
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < names.size(); ++i) {
    out[i] = safe_name(names[i].name);
    groups[out[i]].push_back(i);
  }
  std::set<std::string> taken;
  std::vector<Named> renamed;
  for (const auto& [plain, members] : groups) {
    taken.insert(plain);
    size_t holder = members[0];
    for (size_t i : members) {
      const bool i_kept = names[i].name == plain, holder_kept = names[holder].name == plain;
      if (i_kept != holder_kept ? i_kept : before(names[i], names[holder])) holder = i;
    }
    for (size_t i : members)
      if (i != holder) renamed.push_back(names[i]);
  }
  std::sort(renamed.begin(), renamed.end(), before);
  for (const Named& n : renamed) {
    std::string key = out[n.at] + "~" + hex8(name_hash(n.name));
    for (int count = 2; taken.count(key); ++count)
      key = out[n.at] + "~" + hex8(name_hash(n.name + "~" + std::to_string(count)));
    taken.insert(key);
    out[n.at] = key;
  }
  return out;
}

}  // namespace

uint32_t name_hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::vector<std::string> row_folders(const std::vector<Row>& rows,
                                     const std::vector<Server>& servers) {
  // Servers' folders, among every named server (the first entry of an id counts).
  std::vector<Named> named_servers;
  std::set<int32_t> seen;
  for (const Server& s : servers)
    if (seen.insert(s.id).second && !s.name.empty())
      named_servers.push_back({s.name, s.id, named_servers.size()});
  const std::vector<std::string> server_names = distinct_names(named_servers);
  std::map<int32_t, std::string> server_folder;
  for (size_t i = 0; i < named_servers.size(); ++i)
    server_folder[static_cast<int32_t>(named_servers[i].id)] = server_names[i];

  // Rows grouped by where their names must differ: the panel's, and each server's.
  std::map<int32_t, std::vector<Named>> blocks;
  std::map<int32_t, std::vector<size_t>> positions;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.server_id != 0 && !server_folder.count(r.server_id)) continue;
    std::vector<Named>& block = blocks[r.server_id];
    block.push_back({r.name, r.id, block.size()});
    positions[r.server_id].push_back(i);
  }
  std::vector<std::string> out(rows.size());
  for (const auto& [server_id, block] : blocks) {
    const std::vector<std::string> names = distinct_names(block);
    const std::vector<size_t>& at = positions[server_id];
    for (size_t k = 0; k < names.size(); ++k)
      out[at[k]] = server_id == 0 ? names[k] : join_path(server_folder[server_id], names[k]);
  }
  return out;
}

}  // namespace rv

/*
 * Turns the panel's JSON answers into rows, backups, ids and error texts, and supplies the address
 * and paths that requests are built from. A caller joins a path function with panel_request, runs
 * the result through perform_request, then hands the parsed body to one of the readers here. The
 * readers report nothing themselves: an unusable answer comes back as an empty list, 0 or -1,
 * which the caller must test. No state is kept between calls.
 */
#include "engine/panel/panel.h"

#include <limits>

#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void drop_trailing_slashes(std::string& s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
}

// Ids are 32-bit; a value outside that range cannot name anything on the panel.
int32_t id_from_json(const Json& v) {
  // Read as 64 bits first, so that 2147483648 is seen as out of range and gives 0 rather than
  // wrapping; the list readers then drop the item, as they keep only ids above 0.
  const int64_t id = v.as_int();
  if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(id);
}

bool flag_from_json(const Json& v) {
  switch (v.kind) {
    case Json::Kind::boolean: return v.boolean;
    case Json::Kind::number: return v.number != 0;
    case Json::Kind::string: return v.text == "true" || v.text == "1";
    default: return false;
  }
}

// The elements of an array, or the member values of an object.
const std::vector<Json>& elements(const Json& v) {
  // Handed out by reference, so it has to outlive the call. Otherwise the result points into `v`,
  // which must stay alive while the caller loops.
  static const std::vector<Json> none;
  const Json& list = json_results(v);
  if (list.kind == Json::Kind::array || list.kind == Json::Kind::object) return list.items;
  return none;
}

}  // namespace

std::string normalize_panel_address(const std::string& text) {
  std::string s = trim(text);
  if (s.empty() || contains(s, " ")) return {};
  if (!starts_with(lower(s), "http://") && !starts_with(lower(s), "https://"))
    s = "https://" + s;
  drop_trailing_slashes(s);
  if (ends_with(lower(s), "/api")) {
    s.resize(s.size() - 4);
    drop_trailing_slashes(s);
  }
  // With nothing after the scheme, the slashes are already gone and find gives npos; npos + 3
  // wraps to 2, so "https:" leaves "tps:", which the test below refuses.
  const std::string rest = s.substr(s.find("://") + 3);
  if (contains(rest, ".") || contains(rest, "localhost") || contains(rest, "127.0.0.1"))
    return s;
  return {};
}

std::string instances_path() { return "/api/instances/"; }
std::string new_backup_path(int64_t instance_id) {
  return "/api/instances/" + std::to_string(instance_id) + "/backup/";
}
std::string task_path(int64_t task_id) { return "/api/tasks/" + std::to_string(task_id) + "/"; }
// Unlike the numeric ids in the other paths, a name may hold characters such as & or a blank that
// would break the query.
std::string backups_path(const std::string& instance_name) {
  return "/api/backups/?instance=" + url_encode(instance_name);
}
std::string download_path(int64_t backup_id) {
  return "/api/backups/" + std::to_string(backup_id) + "/download/";
}

const Json& json_results(const Json& v) {
  // Accepts both a bare list and one wrapped in an object; a "results" that is not an array leaves
  // `v` itself as the answer.
  if (v.kind == Json::Kind::object) {
    const Json& results = v.get("results");
    if (results.kind == Json::Kind::array) return results;
  }
  return v;
}

std::vector<Row> instances_from_json(const Json& v) {
  std::vector<Row> rows;
  for (const Json& item : elements(v)) {
    if (item.kind != Json::Kind::object) continue;
    Row row;
    row.id = id_from_json(item.get("id"));
    row.name = one_line(item.get("name").as_text());
    row.odoo_version = one_line(item.get("odoo_version").as_text());
    row.status = one_line(item.get("status").as_text());
    row.marked = true;
    if (row.id > 0 && !row.name.empty()) rows.push_back(row);
  }
  return rows;
}

std::vector<Backup> backups_from_json(const Json& v) {
  std::vector<Backup> out;
  for (const Json& item : elements(v)) {
    if (item.kind != Json::Kind::object) continue;
    Backup b;
    b.id = id_from_json(item.get("id"));
    b.instance = item.get("instance").as_text();
    // Kept as the panel sent it; backup_instance passes it through safe_name before it becomes
    // part of a path.
    b.filename = item.get("filename").as_text();
    b.created_at = item.get("created_at").as_text();
    b.file_size = item.get("file_size").as_int();
    b.include_filestore = flag_from_json(item.get("include_filestore"));
    if (b.id > 0 && !b.filename.empty()) out.push_back(b);
  }
  return out;
}

// Compares created_at as text, which matches time order only while the stamps share one
// fixed-width format: "9:00" would sort after "10:00". On a tie the earlier entry stays.
int32_t newest_backup(const std::vector<Backup>& backups) {
  if (backups.empty()) return -1;
  size_t best = 0;
  for (size_t i = 1; i < backups.size(); ++i)
    if (backups[i].created_at > backups[best].created_at) best = i;
  return static_cast<int32_t>(best);
}

int64_t task_id_from_json(const Json& answer) {
  const Json& id = answer.get("task_id");
  // Any other kind gives 0, which ask_new_backup reports as an unreadable answer.
  if (id.kind != Json::Kind::number && id.kind != Json::Kind::string) return 0;
  return id.as_int();
}

// Tries the result's own text, then its "error" member, then the last log line that is not blank.
std::string task_error_text(const Json& task) {
  const Json& result = task.get("result");
  std::string t = result.kind == Json::Kind::string ? result.text : result.get("error").as_text();
  if (trim(t).empty()) {
    const std::vector<std::string> lines = split(task.get("log").as_text(), '\n');
    // Tests before it decrements, so three lines are visited as 2, 1, 0 and an empty list not at
    // all, without the unsigned index wrapping.
    for (size_t i = lines.size(); i-- > 0;) {
      if (!trim(lines[i]).empty()) {
        t = trim(lines[i]);
        break;
      }
    }
  }
  t = one_line(t);
  if (t.size() > 200) t = t.substr(0, 200) + "\xe2\x80\xa6";
  return t;
}

// `creating` matters only for a 403: when a new backup was asked for, it is put down to a
// read-only token.
std::string panel_error_text(const Response& r, bool creating) {
  const Texts& x = texts();
  switch (r.status) {
    case 0: return format(x.panel_no_connection, {r.error});
    case 401: return x.panel_token_refused;
    case 403: return creating ? x.panel_token_read_only : x.panel_no_permission;
    case 404: return x.panel_not_found;
    case 429: return x.panel_too_many;
    case -1: return x.curl_not_found;
    case -2: return format(x.curl_unusable, {r.error});
    default: break;
  }
  std::string text = format(x.panel_answered, {std::to_string(r.status)});
  Json answer;
  // A body that is not JSON, such as a proxy's HTML page, leaves just the status number in the
  // text.
  if (parse_json(trim(r.body), answer)) {
    const std::string detail = one_line(answer.get("detail").as_text());
    if (!detail.empty()) text += ": " + detail;
  }
  return text;
}

Request panel_request(const std::string& base, const std::string& token,
                      const std::string& path) {
  Request request;
  request.base = base;
  request.token = token;
  request.path = path;
  request.max_time = 60;
  return request;
}

// Blocks until curl ends. Text is set only on failure, so no rows and no text means that the
// answer held no usable instance.
Ev list_instances(const std::string& base, const std::string& token) {
  Ev ev;
  ev.kind = listing;
  ev.server_id = 0;
  const Response r = perform_request(panel_request(base, token, instances_path()));
  if (r.status == 200) {
    Json answer;
    if (parse_json(trim(r.body), answer))
      ev.rows = instances_from_json(answer);
    else
      ev.text = texts().panel_unreadable;
  } else {
    ev.text = panel_error_text(r, false);
  }
  return ev;
}

}  // namespace rv

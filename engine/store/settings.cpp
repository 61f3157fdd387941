/*
 * Converts the settings and the remembered rows to tab-separated text and back, without touching a
 * file itself. Each line starts with a key. Most keys carry one value, while server and inst lines
 * carry a record whose fields are known by position alone, so the order in settings_text and the
 * indexes in read_server and read_row must change together.
 */
#include "engine/store/settings.h"

#include <cmath>
#include <string_view>

#include "engine/store/schedule.h"
#include "engine/store/tsv.h"
#include "engine/text/text.h"

namespace rv {
namespace {

// A field's number truncated toward zero and held within [low, high], so that a huge
// value in a hand-edited file cannot overflow the field.
int32_t number_in(std::string_view field, double low, double high) {
  // The limits are applied while the value is still a double, because casting one outside the
  // int32 range is undefined. With limits 0 and 23, "99" gives 23.
  double n = std::trunc(to_number(std::string(field)));
  if (n < low) n = low;
  if (n > high) n = high;
  return static_cast<int32_t>(n);
}

int32_t int32_of(std::string_view field) { return number_in(field, INT32_MIN, INT32_MAX); }
int64_t int64_of(std::string_view field) { return to_int(std::string(field)); }

const char* flag(bool value) { return value ? "1" : "0"; }

void add_line(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out += '\t';
    out += field;
    first = false;
  }
  out += '\n';
}

// States such as queued or downloading belong to a job that does not outlive the process, so they
// are written as idle.
int32_t saved_state(int32_t state) {
  return state == saved || state == present || state == failed ? state : idle;
}

// Needs eight fields; parse_settings checks that before the call.
Server read_server(const std::string_view* f) {
  Server s;
  s.id = int32_of(f[1]);
  s.name = f[2];
  s.host = f[3];
  s.port = number_in(f[4], 1, 65535);
  s.user = f[5];
  s.use_password = f[6] == "1";
  s.key_file = f[7];
  return s;
}

Row read_row(const std::string_view* f, size_t count) {
  Row r;
  r.id = int32_of(f[1]);
  r.name = f[2];
  r.odoo_version = f[3];
  r.status = f[4];
  r.marked = f[5] == "1";
  r.state = int32_of(f[6]);
  r.message = f[7];
  r.local_path = f[8];
  r.stored_at = int64_of(f[9]);
  r.stored_size = int64_of(f[10]);
  r.backup_filename = f[11];
  r.backup_created_at = f[12];
  r.backup_file_size = int64_of(f[13]);
  r.backup_include_filestore = f[14] == "1";
  // A line of fifteen fields has no server id. The row then gets 0, which matches no loaded
  // server, because parse_settings drops those with an id below 1.
  r.server_id = count >= 16 ? int32_of(f[15]) : 0;
  return r;
}

}  // namespace

std::string default_panel_address() { return TIDEWELL_PANEL_ADDRESS; }

std::string settings_text(const Settings& s, const std::vector<Row>& rows) {
  using std::to_string;
  std::string out;
  add_line(out, {"base", one_line(s.base)});
  add_line(out, {"folder", one_line(s.folder)});
  add_line(out, {"every", to_string(s.every)});
  add_line(out, {"hour", to_string(s.hour)});
  add_line(out, {"wday", to_string(s.wday)});
  add_line(out, {"days", to_string(s.days)});
  add_line(out, {"fresh", flag(s.fresh)});
  add_line(out, {"fs", flag(s.fs)});
  add_line(out, {"login", flag(s.login)});
  add_line(out, {"next", to_string(s.next)});
  add_line(out, {"last", to_string(s.last)});
  for (const Server& v : s.servers)
    add_line(out, {"server", to_string(v.id), one_line(v.name), one_line(v.host),
                   to_string(v.port), one_line(v.user), flag(v.use_password),
                   one_line(v.key_file)});
  // With the key this makes sixteen fields, the limit parse_settings gives for_each_tsv_line; a
  // further field would be cut off on reading unless that limit grows too.
  for (const Row& r : rows)
    add_line(out, {"inst", to_string(r.id), one_line(r.name), one_line(r.odoo_version),
                   one_line(r.status), flag(r.marked), to_string(saved_state(r.state)),
                   one_line(r.message), one_line(r.local_path), to_string(r.stored_at),
                   to_string(r.stored_size), one_line(r.backup_filename),
                   one_line(r.backup_created_at), to_string(r.backup_file_size),
                   flag(r.backup_include_filestore), to_string(r.server_id)});
  return out;
}

// A single-value key that occurs twice keeps its last value, while server and inst lines add
// entries in file order. Unknown keys are passed over.
void parse_settings(const std::string& text, Settings& s, std::vector<Row>& rows) {
  static const int32_t freq_every[4] = {6, 12, 24, 168};
  s.servers.clear();
  rows.clear();
  for_each_tsv_line<16>(text, [&](const std::string_view* f, size_t count) {
    // Drops the empty piece after the final line feed. The field array is not cleared between
    // lines, so an index at or beyond count may still show an earlier line's text.
    if (count < 2) return;
    const std::string_view key = f[0];
    const std::string_view value = f[1];
    if (key == "base") {
      s.base = value;
    } else if (key == "folder") {
      s.folder = value;
    } else if (key == "every") {
      const int32_t n = int32_of(value);
      // every_index answers 6 for an unknown number, and every_choices[6] is 24, so 12 matches
      // itself and stays, while 5 is compared with 24 and becomes 24.
      s.every = every_choices[every_index(n)] == n ? n : 24;
    } else if (key == "freq") {
      // The value is a position in freq_every, not hours: 2 gives 24. The clamp keeps the index
      // inside the table.
      s.every = freq_every[number_in(value, 0, 3)];
    } else if (key == "hour") {
      s.hour = number_in(value, 0, 23);
    } else if (key == "wday") {
      s.wday = number_in(value, 0, 6);
    } else if (key == "days") {
      s.days = number_in(value, 0, INT32_MAX);
    } else if (key == "fresh") {
      s.fresh = value == "1";
    } else if (key == "fs") {
      s.fs = value == "1";
    } else if (key == "login") {
      s.login = value == "1";
    } else if (key == "next") {
      s.next = int64_of(value);
    } else if (key == "last") {
      s.last = int64_of(value);
    } else if (key == "server") {
      if (count < 8) return;
      Server server = read_server(f);
      if (server.id > 0 && !server.host.empty()) s.servers.push_back(std::move(server));
    } else if (key == "inst") {
      if (count < 15) return;
      Row row = read_row(f, count);
      // Unlike a server's id, a negative row id is accepted; only 0 is refused.
      if (row.id != 0) rows.push_back(std::move(row));
    }
  });
}

}  // namespace rv

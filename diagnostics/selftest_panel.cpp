// Checks 1 to 28: JSON, the panel's answers, addresses and names, the curl
// configuration and the reading of curl's output with the panel's messages.
#include <string>
#include <vector>

#include "diagnostics/selftest_checks.h"
#include "engine/panel/curl.h"
#include "engine/panel/panel.h"
#include "engine/text/json.h"
#include "engine/text/text.h"

namespace rv::selftest_area {

namespace {

// The expected wording is written out here instead of being taken from the program's texts, so
// changing one of these messages in the program fails its check until the copy here is changed
// too. The answered text keeps its {0} slot, which the check fills through format.
struct PanelMessages {
  const char* token_refused;
  const char* read_only;
  const char* answered;
};

// Both tables are static, so the returned reference stays valid; english() is asked on every call
// and picks the table.
const PanelMessages& panel_messages() {
  static const PanelMessages es = {
      "El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
      "verificación en dos pasos",
      "El token es de solo lectura y no puede crear respaldos: desmarque «Crear un respaldo "
      "nuevo» o use otro token",
      "El panel contestó {0}"};
  static const PanelMessages en = {
      "The panel does not accept the token: it may be mistyped, expired or missing two-step "
      "verification",
      "The token is read-only and can't make backups: untick “Make a new backup” or use "
      "another token",
      "The panel answered {0}"};
  return english() ? en : es;
}

// The configuration line for key and value, as curl_config writes it.
std::string config_line(const std::string& key, const std::string& value) {
  // The value goes through curl_quote, so these expectations follow its quoting whatever it does;
  // the escaping itself is pinned by the literal text in the token check.
  return key + " = " + curl_quote(value) + "\n";
}

void json_checks() {
  // Shared by the first two checks: the first fills it, the second reads it, so their order
  // matters.
  Json j;
  check("json", [&] {
    return parse_json(
        "{\"a\": [1, 2.5, \"x\\u00e9\\n\", true, null, {\"b\": -3}]}", j);
  });
  check("json valores", [&] {
    const Json& a = j.get("a");
    // The size is tested before any index, and && stops at the first false, so a short array fails
    // the check instead of being read past its end.
    return a.kind == Json::Kind::array && a.items.size() == 6 &&
           a.items[1].kind == Json::Kind::number && a.items[1].number == 2.5 &&
           a.items[2].kind == Json::Kind::string && a.items[2].text == "x\xC3\xA9\n" &&
           a.items[5].get("b").as_int() == -3;
  });
  check("json mal", [] {
    Json bad;
    return !parse_json("{\"a\": }", bad) && !parse_json("[1,", bad);
  });
  // A surrogate pair must join into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
  // which is the four UTF-8 bytes F0 9F 98 80.
  check("json emoji", [] {
    Json v;
    return parse_json("\"\\ud83d\\ude00\"", v) && v.text == "\xF0\x9F\x98\x80";
  });
}

void panel_answer_checks() {
  // Three objects but two expected rows: the last one has id 0 and must be dropped.
  const std::string instances =
      "[{\"id\": 194, \"name\": \"bim17\", \"odoo_version\": \"17.0\", \"status\": "
      "\"running\", \"admin_password\": \"k\"}, {\"id\": 190, \"name\": \"bim20\", "
      "\"odoo_version\": \"20.0\", \"status\": \"stopped\"}, {\"id\": 0}]";
  Json list;
  check("json instancias", [&] { return parse_json(instances, list); });
  check("instancias", [&] {
    const std::vector<Row> rows = instances_from_json(list);
    return rows.size() == 2 && rows[0].id == 194 && rows[0].name == "bim17" &&
           rows[1].odoo_version == "20.0" && rows[1].status == "stopped";
  });
  // The same list wrapped in an object under "results" must give the same two rows.
  check("instancias paginadas", [&] {
    Json page;
    return parse_json("{\"results\": " + instances + "}", page) &&
           instances_from_json(page).size() == 2;
  });

  Json backups;
  check("json respaldos", [&] {
    return parse_json(
        "[{\"id\": 7, \"instance\": \"bim17\", \"filename\": \"bim17_a.zip\", \"file_size\": "
        "1234, \"include_filestore\": false, \"created_at\": \"2026-11-22T03:00:00+01:00\"}, "
        "{\"id\": 9, \"instance\": \"bim17\", \"filename\": \"bim17_b.zip\", \"file_size\": "
        "99999999999, \"include_filestore\": true, \"created_at\": "
        "\"2026-11-23T03:00:00+01:00\"}]",
        backups);
  });
  // newest_backup returns a position, not an id: here 1, the entry created on the 23rd, a day
  // after the other. Its size of 99999999999 does not fit in 32 bits, so a narrower field would
  // fail here.
  check("respaldos y el más reciente", [&] {
    const std::vector<Backup> b = backups_from_json(backups);
    return b.size() == 2 && newest_backup(b) == 1 && b[1].file_size == 99999999999LL &&
           b[1].include_filestore && !b[0].include_filestore;
  });
  check("sin respaldos", [] { return newest_backup({}) == -1; });
  // The error is the last line of the log that has text: "start" is passed over and the empty
  // lines at the end are ignored.
  check("error de la tarea", [] {
    Json task;
    return parse_json(
               "{\"status\": \"failed\", \"result\": {}, \"log\": "
               "\"start\\npg_dump: error: disk full\\n\\n\"}",
               task) &&
           task_error_text(task) == "pg_dump: error: disk full";
  });
}

void address_checks() {
  const std::string h = host();
  check("dirección sin https", [&] { return normalize_panel_address(h) == "https://" + h; });
  // The outer spaces, the /api path and the trailing slash all go, because request paths such as
  // /api/instances/3/backup/ bring their own /api and are appended to the base.
  check("dirección con /api", [&] {
    return normalize_panel_address(" https://" + h + "/api/ ") == "https://" + h;
  });
  check("localhost", [] {
    return normalize_panel_address("http://localhost:8000") == "http://localhost:8000";
  });
  // An empty result means the address was refused. A bare word without a dot is refused too, while
  // localhost passes above with its http scheme and port kept.
  check("direcciones malas", [] {
    return normalize_panel_address("no vale").empty() && normalize_panel_address("").empty() &&
           normalize_panel_address("intranet").empty();
  });
  check("url_encode", [] { return url_encode("mi instancia/1") == "mi%20instancia%2F1"; });
  // Each of the four characters / : * ? becomes one underscore, so "c*?" turns into "c__". The
  // name ".." becomes "_", since as a path part it would lead to the parent folder.
  check("nombres seguros", [] {
    return safe_name("a/b:c*?.zip") == "a_b_c__.zip" && safe_name("..") == "_" &&
           safe_name("bim17") == "bim17";
  });
}

// One request is changed step by step, and each configuration text is taken before the next
// change: t1 is the POST, t2 the download, t3 the same download with the status sent as headers.
void curl_checks() {
  Request r;
  r.base = "https://" + host();
  // The quote inside the token is there to exercise the escaping checked below.
  r.token = "vxq_zy\"w";
  r.method = "POST";
  r.path = "/api/instances/3/backup/";
  r.body = "include_filestore=false";
  r.max_time = 60;
  const std::string t1 = curl_config(r);
  check("curl url", [&] {
    return holds(t1, config_line("url", r.base + "/api/instances/3/backup/"));
  });
  check("curl token escapado", [&] {
    return holds(t1, "header = \"Authorization: Bearer vxq_zy\\\"w\"\n");
  });
  check("curl POST", [&] {
    return holds(t1, config_line("request", "POST")) &&
           holds(t1, config_line("data", "include_filestore=false"));
  });
  check("curl API", [&] { return holds(t1, "max-time = 60") && !holds(t1, "output"); });
  r.method = "GET";
  // The body has to be emptied along with the change to GET, or the check that t2 has no data line
  // would fail.
  r.body.clear();
  r.output = "C:\\Users\\x\\a.zip.part";
  // Zero means no total time limit: the max-time line disappears and speed-time, which ends a
  // stalled transfer, must be present instead.
  r.max_time = 0;
  const std::string t2 = curl_config(r);
  r.status_channel = StatusChannel::header_dump;
  const std::string t3 = curl_config(r);
  // The download's body goes to curl's standard output, into the partial file that the
  // program itself creates (owner-only, never through a link), so the configuration
  // names no output file and sends the status to standard error instead: as write-out,
  // or as the headers where curl has no %{stderr}.
  check("curl descarga", [&] {
    return !holds(t2, "output") && holds(t2, "write-out = \"%{stderr}") &&
           !holds(t2, "max-time") && holds(t2, "speed-time") && !holds(t2, "data") &&
           !holds(t3, "output") && !holds(t3, "write-out") && holds(t3, "dump-header = ");
  });

  // The text is the body, a newline and the HTTP status on the last line; the second argument is
  // curl's exit code.
  check("respuesta", [] {
    const Response a = parse_curl_output("[{\"id\": 1}]\n200", 0);
    return a.status == 200 && trim(a.body) == "[{\"id\": 1}]";
  });
  // Exit code 6 with status 000 gives status 0, and the error keeps only the reason, without the
  // "curl: (6) " prefix.
  check("sin conexión", [] {
    const Response a =
        parse_curl_output("curl: (6) Could not resolve host: " + host() + "\n000", 6);
    return a.status == 0 && a.error == "Could not resolve host: " + host();
  });
  const PanelMessages& m = panel_messages();
  // For a 401 the panel's own detail is left out of the message; for the 500 below it is appended
  // after a colon.
  check("401", [&] {
    return panel_error_text(parse_curl_output("{\"detail\": \"x\"}\n401", 0), false) ==
           m.token_refused;
  });
  check("403 solo lectura", [&] {
    return panel_error_text(parse_curl_output("{\"detail\": \"Read-only token\"}\n403", 0),
                            true) == m.read_only;
  });
  check("500 con detalle", [&] {
    return panel_error_text(parse_curl_output("{\"detail\": \"Boom\"}\n500", 0), false) ==
           format(m.answered, {"500"}) + ": Boom";
  });
  // Exit code -1 gives status -1, which keeps a curl that could not run apart from the 0 of a
  // failed connection.
  check("sin curl", [] { return parse_curl_output("", -1).status == -1; });
}

}  // namespace

// The fixtures are left untouched: these checks build their own data and do not depend on the
// other areas.
void json_and_panel(Fixtures&) {
  json_checks();
  panel_answer_checks();
  address_checks();
  curl_checks();
}

}  // namespace rv::selftest_area

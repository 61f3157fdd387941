// The curl configuration texts, the reading of curl's output and the panel client's pure
// functions: no network involved.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "engine/panel/curl.h"
#include "engine/panel/panel.h"
#include "engine/store/temp_counter.h"
#include "engine/text/texts.h"
#include "support/build_language.h"

namespace {

// The whole text is compared at once, so the order of the options, each line break and the final
// line feed are part of what curl_config promises. A POST with a body brings in the request, data
// and post30x lines. The write-out puts a line feed before the status, and parse_curl_output later
// cuts its input at the last line feed to part the body from that number.
TEST(CurlConfig, NewBackupRequest) {
  rv::Request r;
  r.base = "https://panel.example.com";
  r.token = "abc";
  r.method = "POST";
  r.path = "/api/instances/3/backup/";
  r.body = "include_filestore=false";
  // A limit above zero becomes a max-time line, and the speed-limit pair is then left out; the
  // download request below shows the opposite case.
  r.max_time = 60;
  EXPECT_EQ(rv::curl_config(r),
            "url = \"https://panel.example.com/api/instances/3/backup/\"\n"
            "request = \"POST\"\n"
            "header = \"Authorization: Bearer abc\"\n"
            "header = \"Accept: application/json\"\n"
            "data = \"include_filestore=false\"\n"
            "silent\n"
            "show-error\n"
            "location\n"
            "connect-timeout = 15\n"
            "proto-redir = \"=https\"\n"
            "post301\n"
            "post302\n"
            "post303\n"
            "max-time = 60\n"
            "user-agent = \"VelmoraStudio-VantoryBackups/1.0\"\n"
            "write-out = \"\\n%{http_code}\"\n");
}

// The method is left at its default, so no request line is written. Here the write-out goes to
// standard error, where parse_curl_output can't split it from a body; HeaderDumpReadings covers
// how such a download is read.
TEST(CurlConfig, DownloadRequest) {
  rv::Request r;
  r.base = "https://panel.example.com";
  r.token = "abc";
  r.path = "/api/backups/9/download/";
  // The expected text has no line for this path: setting an output changes where the write-out
  // goes but does not put the file name into the configuration.
  r.output = "C:\\Users\\x\\a.zip.part";
  // Zero means no limit on the whole transfer. In its place curl gives up once the speed stays
  // under 1 byte per second for 300 seconds, so a large but moving download is not cut off.
  r.max_time = 0;
  EXPECT_EQ(rv::curl_config(r),
            "url = \"https://panel.example.com/api/backups/9/download/\"\n"
            "header = \"Authorization: Bearer abc\"\n"
            "header = \"Accept: application/json\"\n"
            "silent\n"
            "show-error\n"
            "location\n"
            "connect-timeout = 15\n"
            "proto-redir = \"=https\"\n"
            "speed-limit = 1\n"
            "speed-time = 300\n"
            "user-agent = \"VelmoraStudio-VantoryBackups/1.0\"\n"
            "write-out = \"%{stderr}\\n%{http_code}\"\n");
}

TEST(CurlConfig, QuotingAndEdgeLines) {
  // A quote and a backslash each gain a backslash, so the five characters typed become seven, plus
  // the two enclosing quotes.
  EXPECT_EQ(rv::curl_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // Carriage returns and line feeds are dropped, not escaped: a value that kept them could end its
  // line and start another option. Tabs and non-ASCII bytes pass through unchanged.
  EXPECT_EQ(rv::curl_quote("line\r\nbreak\ttab ñ"), "\"linebreak\ttab ñ\"");
  EXPECT_EQ(rv::curl_quote(""), "\"\"");

  rv::Request r;  // defaults: GET, 60 s
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.max_time, 60);
  r.base = "http://localhost:8000";
  r.path = "/api/instances/";
  r.token = "to\"ken";
  std::string c = rv::curl_config(r);
  EXPECT_NE(c.find("header = \"Authorization: Bearer to\\\"ken\"\n"), std::string::npos);
  EXPECT_NE(c.find("max-time = 60\n"), std::string::npos);
  EXPECT_EQ(c.find("request = "), std::string::npos);
  EXPECT_EQ(c.find("data = "), std::string::npos);
  EXPECT_EQ(c.find("output = "), std::string::npos);
  EXPECT_EQ(c.find("post30"), std::string::npos);
  // The protocols allowed on a redirect follow the scheme of the base: an http base may move to
  // http or https, while an https base may not fall back to http.
  EXPECT_NE(c.find("proto-redir = \"=http,https\"\n"), std::string::npos);
  r.base = "HTTPS://localhost:8000";
  EXPECT_NE(rv::curl_config(r).find("proto-redir = \"=https\"\n"), std::string::npos);

  // An empty token still gives an Authorization header, with nothing after the space, and a POST
  // without a body still gets an empty data line.
  r.token.clear();
  r.method = "POST";
  c = rv::curl_config(r);
  EXPECT_NE(c.find("header = \"Authorization: Bearer \"\n"), std::string::npos);
  EXPECT_NE(c.find("data = \"\"\n"), std::string::npos);

  r.method = "GET";
  r.body = "x=1";  // a body is sent with any method
  c = rv::curl_config(r);
  EXPECT_NE(c.find("data = \"x=1\"\n"), std::string::npos);
  EXPECT_NE(c.find("post301\npost302\npost303\n"), std::string::npos);  // a body survives a redirect
}

TEST(CurlOutput, Readings) {
  // The program's own messages follow the language of the build, while curl's words are expected
  // exactly as curl wrote them.
  const std::string unreadable = spanish() ? "El panel contestó algo que no entiendo"
                                           : "The panel answered something I don't understand";
  const std::string no_curl = spanish() ? "No encuentro curl" : "curl not found";
  // This text ends in a line feed of its own. The table adds another before 000, and since the cut
  // is made at the last one, the first stays in the expected body.
  const std::string certificate =
      "curl: (60) SSL certificate problem: self-signed certificate\n"
      "More details here: https://curl.se/docs/sslcerts.html\n\n"
      "curl failed to verify the legitimacy of the server and therefore could not\n"
      "how to fix it, please visit the web page mentioned above.\n";
  // Of two numbered error lines the later one counts. Its prefix and carriage return go, but the
  // parentheses inside the message stay, which gives "second (really)".
  const std::string two_errors = "curl: (7) first\nnoise\ncurl: (28) second (really)\r\nadvice";
  const std::string refused = "curl: (1) Protocol \"http\" not supported or disabled in libcurl";
  const std::string too_many = "curl: (47) Maximum (50) redirects followed";
  // Neither line carries a number in parentheses, and here it is the first one that must be
  // reported, not the hint after it.
  const std::string unknown_option =
      "curl: option -K: is unknown\ncurl: try 'curl --help' or 'curl --manual' for more information";
  // The prefix "curl: (4) " is ten characters long, hence the substr(10) in the table.
  const std::string not_built_in =
      "curl: (4) A requested feature, protocol or option was not found built-in in this libcurl "
      "due to a build-time decision.";
  // Take "body\\r\\n  404  " as an example: the cut at the line feed leaves "body\\r" as the body,
  // and the blanks around 404 are skipped. Reading stops at the first non-digit, so 201abc gives
  // 201. With no line feed the whole text is the status and the body is empty. Status 0 stands for
  // no usable answer, -1 for curl not found and -2 for a request curl refused; when curl left no
  // words, the error is built from its exit code.
  struct Case {
    std::string output;
    int exit_code;
    int status;
    std::string body, error;
  } cases[] = {
      {"[{\"id\": 1}]\n200", 0, 200, "[{\"id\": 1}]", ""},
      {"curl: (6) Could not resolve host: panel.invalid\n000", 6, 0,
       "curl: (6) Could not resolve host: panel.invalid", "Could not resolve host: panel.invalid"},
      {"[]\n200", -1, -1, "[]", no_curl},
      {"[]\n200", -3, -1, "[]", no_curl},  // every negative code, whatever run_curl adds
      {"200", 0, 200, "", ""},
      {"", 0, 0, "", unreadable},
      {"\n201abc", 0, 201, "", ""},
      {"body\r\n  404  ", 0, 404, "body\r", ""},
      {"  partial  \nlast words\n000", 0, 0, "  partial  \nlast words", "last words"},
      {"curl: no number here\n000", 7, 0, "curl: no number here", "curl: no number here"},
      {"<html>\nnot a status", 0, 0, "<html>", "<html>"},
      {"<html></html>\n502", 56, 502, "<html></html>", ""},  // exit code ignored with a status
      // curl's error line followed by its advice: the error line counts.
      {certificate + "\n000", 60, 0, certificate,
       "SSL certificate problem: self-signed certificate"},
      {two_errors + "\n000", 28, 0, two_errors, "second (really)"},
      // A 3xx curl failed on is curl's failure; one it ended on normally is an answer.
      {refused + "\n302", 1, 0, refused, "Protocol \"http\" not supported or disabled in libcurl"},
      {too_many + "\n\n301", 47, 0, too_many + "\n", "Maximum (50) redirects followed"},
      {"\n302", 0, 302, "", ""},
      // curl refused what it was asked, whatever status it wrote: its own words.
      {unknown_option + "\n", 2, -2, unknown_option, "option -K: is unknown"},
      {not_built_in + "\n000", 4, -2, not_built_in, not_built_in.substr(10)},
      {"\n000", 48, -2, "", "curl: (48)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const rv::Response r = rv::parse_curl_output(c.output, c.exit_code);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error, c.error);
  }
}

// A download's headers as curl dumps them to standard error, with its own lines among
// them: the status is the last final answer's, an error is curl's reason.
TEST(CurlOutput, HeaderDumpReadings) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
  // The line is placed after the headers in one case and before them in another, because the
  // reason has to be found wherever it lands in the dump.
  const std::string cut = "curl: (18) transfer closed with 5 bytes remaining to read\n";
  // A status line counts only at the start of a header block, so in the 404 case the second line,
  // though it looks like one, is an ordinary header. Informational 1xx answers are passed over and
  // later blocks replace earlier ones: 302, 301, 200 reads as 200. A trailer block has no status
  // line and changes nothing.
  struct Case {
    std::string what, dump;
    int exit_code;
    int status;
    std::string error;  // the reason shown: for a 200 that curl ended early, read as the
                        // download reads it
  } cases[] = {
      {"one answer", ok, 0, 200, ""},
      {"HTTP/2", "HTTP/2 404 \r\ncontent-type: text/html\r\n\r\n", 0, 404, ""},
      {"no reason phrase", "HTTP/1.1 500\r\n\r\n", 0, 500, ""},
      {"bare line feeds", "HTTP/1.0 403 Forbidden\nA: b\n\n", 0, 403, ""},
      {"after 100 Continue", "HTTP/1.1 100 Continue\r\n\r\n" + ok, 0, 200, ""},
      {"after 103 Early Hints", "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok, 0, 200, ""},
      {"after redirects",
       "HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\nHTTP/1.1 301 Moved\r\nLocation: /c\r\n\r\n" + ok,
       0, 200, ""},
      {"after a proxy's CONNECT (curl before 7.54)",
       "HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 404 Not Found\r\n\r\n", 0, 404, ""},
      {"a header that looks like a status line", "HTTP/1.1 404 Not Found\r\nHTTP/1.1 200 OK\r\n\r\n",
       0, 404, ""},
      {"trailers after the body", ok + "Checksum: abc\r\n\r\n", 0, 200, ""},
      {"an older curl's warning first",
       "Warning: <stdin>:12: warning: 'suppress-connect-headers' is unknown\n" + ok, 0, 200, ""},
      {"body cut short", ok + cut, 18, 200, "transfer closed with 5 bytes remaining to read"},
      {"error written before the headers", cut + ok, 18, 200,
       "transfer closed with 5 bytes remaining to read"},
      {"headers cut short",
       "HTTP/1.1 200 OK\r\nContent-Type: a\r\ncurl: (56) Recv failure: Connection reset by peer\n", 56, 200,
       "Recv failure: Connection reset by peer"},
      {"no answer", "curl: (7) Failed to connect to 127.0.0.1 port 9: Connection refused\n", 7, 0,
       "Failed to connect to 127.0.0.1 port 9: Connection refused"},
      {"only an informational answer", "HTTP/1.1 100 Continue\r\n\r\ncurl: (52) Empty reply from server\n",
       52, 0, "Empty reply from server"},
      {"a redirect curl refused to follow",
       "HTTP/1.1 302 Found\r\nLocation: ftp://x/\r\n\r\n"
       "curl: (1) Protocol \"ftp\" not supported or disabled in libcurl\n",
       1, 0, "Protocol \"ftp\" not supported or disabled in libcurl"},
      {"nothing at all", "", 0, 0,
       spanish() ? "El panel contestó algo que no entiendo"
                 : "The panel answered something I don't understand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dump is first turned into a body, a line feed and a status, so downloads go through the
    // same parser as other requests.
    const rv::Response r = rv::parse_curl_output(rv::header_dump_as_write_out(c.dump), c.exit_code);
    EXPECT_EQ(r.status, c.status);
    const bool ended_early = r.status == 200 && c.exit_code != 0;
    // A 200 carries no error even when curl failed afterwards. Parsing the body again with a bare
    // line feed leaves the status empty, which makes the parser look for curl's reason. With exit
    // code 18 that yields "transfer closed with 5 bytes remaining to read".
    EXPECT_EQ(ended_early ? rv::parse_curl_output(r.body + "\n", c.exit_code).error : r.error,
              c.error);
  }
}

// The counter belongs to the whole process, so a test that runs earlier in this binary must not
// take a number from it.
TEST(CurlTransport, TempCounterIsSharedAndAtomic) {
  EXPECT_EQ(rv::temp_counter().load(), 0);  // nothing in this binary took a number yet
  std::set<int32_t> seen;
  // The size is fixed before the threads start, so each writes only its own slots and needs no
  // lock: thread 2 fills 2000 to 2999.
  std::vector<int32_t> taken(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) taken[t * 1000 + i] = rv::temp_counter().fetch_add(1);
    });
  // The numbers may be read only after the joins, which make the threads' writes visible here.
  for (auto& t : threads) t.join();
  seen.insert(taken.begin(), taken.end());
  // The set drops duplicates, so 4000 entries mean no number was given twice; with 0 as the lowest
  // and 3999 as the highest there is no gap either.
  EXPECT_EQ(seen.size(), 4000u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 3999);
}

TEST(PanelAddress, Normalisation) {
  // An empty result means the address is refused. Blanks at the ends, trailing slashes and a final
  // /api in either case are removed, and https is added when no scheme was typed. What remains
  // needs a dot or must be localhost, so a bare intranet is refused even with a scheme.
  const std::pair<std::string, std::string> cases[] = {
      {"panel.example.com", "https://panel.example.com"},
      {"  https://panel.example.com/api/ \t\r\n", "https://panel.example.com"},
      {"http://localhost:8000", "http://localhost:8000"},
      {"HTTP://127.0.0.1:9000//", "HTTP://127.0.0.1:9000"},
      {"https://panel.example.com/API", "https://panel.example.com"},
      {"https://panel.example.com/api//", "https://panel.example.com"},
      {"panel.example.com/sub/path/", "https://panel.example.com/sub/path"},
      {"https://intranet/v1.2", "https://intranet/v1.2"},  // a dot anywhere after the scheme
      {"localhost", "https://localhost"},
      {"no vale", ""},
      {"", ""},
      {"   ", ""},
      {"intranet", ""},
      {"https://intranet/", ""},
  };
  for (const auto& [typed, expected] : cases)
    EXPECT_EQ(rv::normalize_panel_address(typed), expected) << "typed: " << typed;
}

TEST(PanelPaths, Requests) {
  EXPECT_EQ(rv::instances_path(), "/api/instances/");
  EXPECT_EQ(rv::new_backup_path(194), "/api/instances/194/backup/");
  EXPECT_EQ(rv::task_path(5), "/api/tasks/5/");
  // The space and the slash are percent-encoded, so the name stays one query value.
  EXPECT_EQ(rv::backups_path("mi instancia/1"), "/api/backups/?instance=mi%20instancia%2F1");
  EXPECT_EQ(rv::download_path(9), "/api/backups/9/download/");
}

// A gtest ASSERT can't be used in a function that returns a value, so after a failed parse the
// test goes on with whatever v holds.
rv::Json parsed(const std::string& text) {
  rv::Json v;
  EXPECT_TRUE(rv::parse_json(text, v)) << text;
  return v;
}

TEST(PanelJson, Instances) {
  // In a raw string \\t stays a backslash and a letter. It is the JSON parser that turns it into a
  // tab, which the row's name then shows as a space.
  const std::string array =
      R"([{"id": 194, "name": "acme\tprod", "odoo_version": "17.0", "status": "running", "x": 1},
          {"id": "190", "name": "beta", "odoo_version": 20.0, "status": "stopped"},
          {"id": 0, "name": "zero"}, {"id": 5, "name": "  "}, 7, "text"])";
  for (const std::string& text : {array, "{\"count\": 6, \"results\": " + array + "}"}) {
    const auto rows = rv::instances_from_json(parsed(text));
    // Two of the six elements survive: the zero id, the blank name, the number and the bare text
    // are skipped. The test stops here on a mismatch because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[0].id, 194);
    EXPECT_EQ(rows[0].name, "acme prod");
    EXPECT_EQ(rows[0].odoo_version, "17.0");
    EXPECT_EQ(rows[0].status, "running");
    EXPECT_EQ(rows[1].id, 190);
    // A version sent as a number loses its empty fraction, 20.0 becoming "20", while one sent as
    // text keeps it, as "17.0" does.
    EXPECT_EQ(rows[1].odoo_version, "20");
    EXPECT_EQ(rows[1].status, "stopped");
    // These values don't come from the JSON: a panel row starts out marked and idle, with
    // server_id 0, whereas parse_databases fills in the id of its server.
    for (const auto& row : rows) {
      EXPECT_TRUE(row.marked);
      EXPECT_EQ(row.server_id, 0);
      EXPECT_EQ(row.state, rv::idle);
    }
  }
  // An object without a "results" array is walked through its member values.
  EXPECT_EQ(rv::instances_from_json(parsed(R"({"a": {"id": 3, "name": "x"}})")).size(), 1u);
  EXPECT_TRUE(rv::instances_from_json(parsed("\"x\"")).empty());
  EXPECT_TRUE(rv::instances_from_json(parsed("[]")).empty());
}

TEST(PanelJson, BackupsAndNewest) {
  const auto list = rv::backups_from_json(parsed(
      R"([{"id": 7, "instance": "acme", "filename": "a.zip", "created_at": "2026-11-22T03:00:00+01:00",
           "file_size": 1234, "include_filestore": false},
          {"id": 9, "instance": "acme", "filename": "b.zip", "created_at": "2026-11-23T03:00:00+01:00",
           "file_size": 99999999999, "include_filestore": true},
          {"id": 10, "filename": ""}, {"id": 0, "filename": "c.zip"}])"));
  // The entries with an empty filename or a zero id are left out.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, 7);
  EXPECT_EQ(list[0].instance, "acme");
  EXPECT_FALSE(list[0].include_filestore);
  // The result is a position in the list, not a backup id: 1 points at the entry whose id is 9.
  EXPECT_EQ(rv::newest_backup(list), 1);
  // This size doesn't fit in 32 bits, so the field and the number parsing must both be wider.
  EXPECT_EQ(list[1].file_size, 99999999999LL);
  EXPECT_TRUE(list[1].include_filestore);
  // Callers must check for -1 before using the result as an index.
  EXPECT_EQ(rv::newest_backup({}), -1);

  std::vector<rv::Backup> same(2);
  same[0].created_at = same[1].created_at = "2026-01-01T00:00:00Z";
  // On equal dates the first entry wins. The dates are compared as text, which is why a longer
  // string with the same beginning counts as newer below.
  EXPECT_EQ(rv::newest_backup(same), 0);
  same[1].created_at += "x";  // a prefix is smaller
  EXPECT_EQ(rv::newest_backup(same), 1);

  const auto flags = rv::backups_from_json(parsed(
      R"({"results": [{"id": 1, "filename": "f", "include_filestore": "1", "file_size": "42.9"},
                      {"id": 2, "filename": "f", "include_filestore": "yes"},
                      {"id": 3, "filename": "f", "include_filestore": 2}]})"));
  ASSERT_EQ(flags.size(), 3u);
  // The text "1" and a number other than zero count as true, while "yes" does not. A size sent as
  // text is cut to a whole number, so "42.9" gives 42.
  EXPECT_TRUE(flags[0].include_filestore);
  EXPECT_EQ(flags[0].file_size, 42);
  EXPECT_FALSE(flags[1].include_filestore);
  EXPECT_TRUE(flags[2].include_filestore);
}

TEST(PanelJson, TaskIdAndTaskError) {
  EXPECT_EQ(rv::task_id_from_json(parsed(R"({"task_id": 5})")), 5);
  EXPECT_EQ(rv::task_id_from_json(parsed(R"({"task_id": "5"})")), 5);
  // A boolean is not taken for the number 1. Zero is also what a missing id gives, so it means
  // there is no task to follow.
  EXPECT_EQ(rv::task_id_from_json(parsed(R"({"task_id": true})")), 0);
  EXPECT_EQ(rv::task_id_from_json(parsed(R"({})")), 0);

  EXPECT_EQ(rv::task_error_text(parsed(R"({"status": "failed", "result": {"error": "disk full"}})")),
            "disk full");
  // With no error in the result, the last line of the log that isn't blank is used; the empty
  // lines at its end are passed over. A result that is itself text comes before the log.
  EXPECT_EQ(rv::task_error_text(parsed(
                R"({"status": "failed", "result": {}, "log": "start\npg_dump: error: disk full\n\n"})")),
            "pg_dump: error: disk full");
  EXPECT_EQ(rv::task_error_text(parsed(R"({"result": "out\tof space", "log": "ignored"})")),
            "out of space");
  EXPECT_EQ(rv::task_error_text(parsed(R"({"result": " ", "log": " \n "})")), "");
  // The 250 characters are cut to 200 and followed by an ellipsis, which takes three bytes in
  // UTF-8, so the text is 203 bytes long.
  const std::string long_text(250, 'x');
  EXPECT_EQ(rv::task_error_text(parsed("{\"result\": \"" + long_text + "\"}")),
            std::string(200, 'x') + "\xe2\x80\xa6");
}

TEST(PanelErrors, Messages) {
  const bool es = spanish();
  auto response = [](int status, const std::string& body, const std::string& error = "") {
    rv::Response r;
    r.status = status;
    r.body = body;
    r.error = error;
    return r;
  };
  const std::string detail = R"({"detail": "Boom"})";
  // The creating flag changes the words for a 403: read-only token when making a backup, missing
  // permission otherwise. The statuses with a sentence of their own leave the panel's detail out.
  // Others show the number, plus the detail if the body is JSON that has one, with line breaks
  // turned into spaces; an HTML body adds nothing.
  struct Case {
    rv::Response r;
    bool creating;
    std::string es, en;
  } cases[] = {
      {response(0, "", "Could not resolve host: x"), false,
       "No se puede conectar con el panel: Could not resolve host: x",
       "Can't connect to the panel: Could not resolve host: x"},
      {response(401, detail), false,
       "El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
       "verificación en dos pasos",
       "The panel does not accept the token: it may be mistyped, expired or missing two-step "
       "verification"},
      {response(403, detail), true,
       "El token es de solo lectura y no puede crear respaldos: desmarque «Crear un respaldo "
       "nuevo» o use otro token",
       "The token is read-only and can't make backups: untick “Make a new backup” or use "
       "another token"},
      {response(403, detail), false, "El token no tiene permiso para los respaldos de esta instancia",
       "The token has no permission for the backups of this instance"},
      {response(404, detail), false, "El panel no lo encuentra (¿es correcta la dirección?)",
       "The panel can't find it (is the address right?)"},
      {response(429, ""), false, "El panel pide esperar un poco: demasiadas peticiones",
       "The panel asks to wait a little: too many requests"},
      {response(-1, "", "x"), false, "No encuentro curl", "curl not found"},
      {response(500, "  " + detail + "\n"), false, "El panel contestó 500: Boom",
       "The panel answered 500: Boom"},
      {response(500, "<html>Boom</html>"), true, "El panel contestó 500", "The panel answered 500"},
      {response(502, R"({"detail": "a\nb"})"), false, "El panel contestó 502: a b",
       "The panel answered 502: a b"},
      {response(201, R"({"other": 1})"), true, "El panel contestó 201", "The panel answered 201"},
  };
  // One run compares only the column for its own language, so a change to the wording needs a run
  // in each.
  for (const Case& c : cases)
    EXPECT_EQ(rv::panel_error_text(c.r, c.creating), es ? c.es : c.en) << c.r.status;
}

}  // namespace

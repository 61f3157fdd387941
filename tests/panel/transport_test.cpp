// The real curl against the fake panel: listings in both answer forms, every refused
// answer, HTTPS with the test's own certificate, curl missing, a name that does not
// resolve, and two requests at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/panel/curl.h"
#include "engine/panel/panel.h"
#include "engine/runner.h"
#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "fake_panel.h"
#include "files/peak_memory.h"
#include "platform/process.h"
#include "support/build_language.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/run_child.h"
#include "support/scoped_env.h"

namespace {

using fake::Panel;
using fake::Script;


const std::string kInstances =
    R"([{"id": 194, "name": "acme", "odoo_version": "17.0", "status": "running", "extra": true},
        {"id": 0, "name": "nobody"},
        {"id": 190, "name": "beta", "odoo_version": "20.0", "status": "stopped"}])";

void expect_two_instances(const rv::Ev& ev) {
  EXPECT_EQ(ev.kind, rv::listing);
  EXPECT_EQ(ev.server_id, 0);
  EXPECT_EQ(ev.text, "");
  ASSERT_EQ(ev.rows.size(), 2u);
  EXPECT_EQ(ev.rows[0].id, 194);
  EXPECT_EQ(ev.rows[0].name, "acme");
  EXPECT_EQ(ev.rows[0].odoo_version, "17.0");
  EXPECT_EQ(ev.rows[1].id, 190);
  EXPECT_EQ(ev.rows[1].status, "stopped");
}

TEST(PanelTransport, ListsInstancesWithTheProgramsHeaders) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  expect_two_instances(rv::list_instances(panel.http(), fake::kToken));

  const auto seen = panel.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].get("method").as_text(), "GET");
  EXPECT_EQ(seen[0].get("path").as_text(), "/api/instances/");
  EXPECT_EQ(seen[0].get("authorization").as_text(), "Bearer tok-123");
  EXPECT_EQ(seen[0].get("accept").as_text(), "application/json");
  EXPECT_EQ(seen[0].get("user_agent").as_text(), "VelmoraStudio-VantoryBackups/1.0");
  EXPECT_EQ(seen[0].get("tls").as_text(), "false");
}

TEST(PanelTransport, ListsPaginatedInstancesOverHttps) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/",
                        {fake::json(200, "{\"count\": 3, \"next\": \"http://x/?page=2\", "
                                         "\"results\": " + kInstances + "}")}));
  const std::string base = rv::normalize_panel_address(panel.https() + "/api/");
  EXPECT_EQ(base, panel.https());
  expect_two_instances(rv::list_instances(base, fake::kToken));
  const auto seen = panel.requests();
  ASSERT_EQ(seen.size(), 1u);  // the first page only
  EXPECT_EQ(seen[0].get("tls").as_text(), "true");
}

TEST(PanelTransport, UntrustedCertificateIsNoConnection) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  rv::Ev ev;
  {
    ScopedEnv untrusted("CURL_CA_BUNDLE", panel.folder() + "/missing.pem");
    ev = rv::list_instances(panel.https(), fake::kToken);
  }
  const std::string prefix =
      spanish() ? "No se puede conectar con el panel: " : "Can't connect to the panel: ";
  EXPECT_TRUE(ev.rows.empty());
  EXPECT_EQ(ev.text.rfind(prefix, 0), 0u) << ev.text;
  EXPECT_GT(ev.text.size(), prefix.size());
  EXPECT_EQ(ev.text.find("curl:"), std::string::npos) << ev.text;
}

// curl's reason is its error line, not the advice it prints below it: the panel's own
// certificate is trusted, another self-signed one leaves the panel's untrusted.
TEST(PanelTransport, CertificateTrustedOrNotSaysWhy) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  const std::string other = fake::make_certificate(fake::temp_folder("other-cert"));
  const std::string prefix =
      spanish() ? "No se puede conectar con el panel: " : "Can't connect to the panel: ";
  {
    ScopedEnv trusted("CURL_CA_BUNDLE", panel.ca_file());
    expect_two_instances(rv::list_instances(panel.https(), fake::kToken));
  }
  rv::Ev ev;
  {
    ScopedEnv untrusted("CURL_CA_BUNDLE", other);
    ev = rv::list_instances(panel.https(), fake::kToken);
  }
  EXPECT_TRUE(ev.rows.empty());
  EXPECT_EQ(ev.text.rfind(prefix + "SSL certificate problem: ", 0), 0u) << ev.text;
  EXPECT_EQ(ev.text.find("how to fix it"), std::string::npos) << ev.text;
}

// The user's own curl configuration, in any place curl looks for it, is not read:
// `include` there would put the headers before every body. Below XDG_CONFIG_HOME,
// curl versions differ on the name.
TEST(PanelTransport, UsersCurlrcIsIgnored) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  const std::string home = fake::temp_folder("home"), config = fake::temp_folder("xdg");
  for (const std::string& rc : {home + "/.curlrc", config + "/.curlrc", config + "/curlrc"})
    ASSERT_TRUE(write_text(rc, "include\n", 0644));
  const std::string empty = fake::temp_folder("empty");
  const std::pair<std::string, std::string> cases[] = {{home, empty}, {empty, config}};
  for (const auto& [home_dir, config_dir] : cases) {
    SCOPED_TRACE(home_dir + " " + config_dir);
    ScopedEnv curl_home("CURL_HOME", nullptr);
    ScopedEnv home_var("HOME", home_dir);
    ScopedEnv config_var("XDG_CONFIG_HOME", config_dir);
    expect_two_instances(rv::list_instances(panel.http(), fake::kToken));
  }
}

TEST(PanelTransport, RefusedListingsGiveTheirMessages) {
  Panel& panel = Panel::get();
  const bool es = spanish();
  struct Case {
    std::string answer;
    std::string token;
    std::string es, en;
  } cases[] = {
      {fake::json(200, "[]"), fake::kToken, "", ""},
      {fake::json(200, kInstances), "wrong",  // the fake panel's own 401 with a detail
       "El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
       "verificación en dos pasos",
       "The panel does not accept the token: it may be mistyped, expired or missing two-step "
       "verification"},
      {fake::json(403, R"({"detail": "no"})"), fake::kToken,
       "El token no tiene permiso para los respaldos de esta instancia",
       "The token has no permission for the backups of this instance"},
      {fake::json(404, R"({"detail": "Not found."})"), fake::kToken,
       "El panel no lo encuentra (¿es correcta la dirección?)",
       "The panel can't find it (is the address right?)"},
      {fake::json(429, R"({"detail": "Throttled."})"), fake::kToken,
       "El panel pide esperar un poco: demasiadas peticiones",
       "The panel asks to wait a little: too many requests"},
      {fake::json(500, R"({"detail": "Boom"})"), fake::kToken, "El panel contestó 500: Boom",
       "The panel answered 500: Boom"},
      {fake::text(500, "Internal Server Error"), fake::kToken, "El panel contestó 500",
       "The panel answered 500"},
      {fake::text(200, "<!DOCTYPE html><html><body>Login</body></html>", "text/html"),
       fake::kToken, "El panel contestó algo que no entiendo",
       "The panel answered something I don't understand"},
      {fake::text(200, "{\"id\": "), fake::kToken, "El panel contestó algo que no entiendo",
       "The panel answered something I don't understand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    panel.set(Script().on("GET /api/instances/", {c.answer}));
    const rv::Ev ev = rv::list_instances(panel.http(), c.token);
    EXPECT_EQ(ev.text, es ? c.es : c.en);
    EXPECT_TRUE(ev.rows.empty());
    EXPECT_EQ(ev.kind, rv::listing);
  }
}

TEST(PanelTransport, RedirectIsFollowed) {
  Panel& panel = Panel::get();
  panel.set(Script()
                .on("GET /api/instances/", {"{\"redirect\": \"/api/v2/instances/\"}"})
                .on("GET /api/v2/instances/", {fake::json(200, kInstances)}));
  expect_two_instances(rv::list_instances(panel.http(), fake::kToken));
  EXPECT_EQ(panel.request_lines(),
            (std::vector<std::string>{"GET /api/instances/", "GET /api/v2/instances/"}));
}

TEST(PanelTransport, PostSendsItsFormBody) {
  Panel& panel = Panel::get();
  panel.set(Script().on("POST /api/instances/3/backup/", {fake::json(201, R"({"task_id": 5})")}));
  rv::Request r;
  r.base = panel.http();
  r.token = fake::kToken;
  r.method = "POST";
  r.path = rv::new_backup_path(3);
  r.body = "include_filestore=true";
  const rv::Response answer = rv::perform_request(r);
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.body, R"({"task_id": 5})");
  EXPECT_EQ(answer.error, "");
  const auto seen = panel.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].get("body").as_text(), "include_filestore=true");
  EXPECT_EQ(seen[0].get("content_type").as_text(), "application/x-www-form-urlencoded");
}

// A new backup asked for and sent on by 301, 302 or 303 reaches its new address with
// its method and body; 307 keeps them by itself.
TEST(PanelTransport, RedirectedPostKeepsItsBody) {
  Panel& panel = Panel::get();
  for (int status : {301, 302, 303, 307}) {
    SCOPED_TRACE(status);
    panel.set(Script()
                  .on("POST /api/instances/3/backup/", {fake::redirect("/api/v2/backup/", status)})
                  .on("POST /api/v2/backup/", {fake::json(201, R"({"task_id": 5})")}));
    rv::Request r = rv::panel_request(panel.http(), fake::kToken, rv::new_backup_path(3));
    r.method = "POST";
    r.body = "include_filestore=true";
    const rv::Response answer = rv::perform_request(r);
    EXPECT_EQ(answer.status, 201);
    const auto seen = panel.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].get("method").as_text(), "POST");
    EXPECT_EQ(seen[1].get("path").as_text(), "/api/v2/backup/");
    EXPECT_EQ(seen[1].get("body").as_text(), "include_filestore=true");
  }
}

TEST(PanelTransport, NobodyListening) {
  const rv::Ev ev =
      rv::list_instances("http://127.0.0.1:" + std::to_string(free_port()), fake::kToken);
  const std::string prefix =
      spanish() ? "No se puede conectar con el panel: " : "Can't connect to the panel: ";
  EXPECT_EQ(ev.text.rfind(prefix + "Failed to connect to 127.0.0.1 port", 0), 0u) << ev.text;
}

TEST(PanelTransport, CurlNotOnPath) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  rv::CurlRun run;
  rv::Ev ev;
  {
    ScopedEnv path("PATH", fake::temp_folder("no-curl"));
    run = rv::run_curl("url = \"" + panel.http() + "/api/instances/\"\n");
    ev = rv::list_instances(panel.http(), fake::kToken);
  }
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ev.text, spanish() ? "No encuentro curl" : "curl not found");
  EXPECT_TRUE(panel.requests().empty());
}

// A curl that cannot do what the program asks at all, here one that knows none of its
// options, is told as that, in curl's own words, never as a panel it cannot reach.
TEST(PanelTransport, AnUnusableCurlIsToldAsSuch) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/", {fake::json(200, kInstances)}));
  const std::string bin = fake::curl_stand_in(
      "curl-refuses", {"echo \"curl: option -K: is unknown\" >&2\n"
                       "echo \"curl: try 'curl --help' or 'curl --manual' for more information\" >&2\n"
                       "exit 2\n"});
  rv::Ev ev;
  {
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ev = rv::list_instances(panel.http(), fake::kToken);
  }
  EXPECT_EQ(ev.text, spanish() ? "No puedo usar el curl instalado: option -K: is unknown"
                               : "I can't use the installed curl: option -K: is unknown");
  EXPECT_TRUE(ev.rows.empty());
  EXPECT_TRUE(panel.requests().empty());
}

// Through a proxy, curl's headers begin with the proxy's answer to CONNECT (the fake
// panel tunnels to its own TLS port). Whichever way curl tells a download's status, it
// is the panel's, and a panel that never answers (its certificate refused) gave no
// answer, whatever the proxy said.
TEST(PanelTransport, DownloadThroughAProxyTunnelReadsThePanelsStatus) {
  Panel& panel = Panel::get();
  const std::string other = fake::make_certificate(fake::temp_folder("proxied-cert"));
  const std::string part = fake::temp_folder("proxied") + "/a.zip.part";
  ScopedEnv proxy("https_proxy", panel.http());
  ScopedEnv upper_proxy("HTTPS_PROXY", nullptr);
  ScopedEnv no_proxy("no_proxy", nullptr);
  ScopedEnv upper_no_proxy("NO_PROXY", nullptr);
  struct Case {
    std::string what, path, ca_file;
    int status;
    std::string error;  // its beginning
  } cases[] = {
      {"found", "/api/backups/9/download/", panel.ca_file(), 200, ""},
      {"not found", "/api/backups/8/download/", panel.ca_file(), 404, ""},
      {"certificate refused", "/api/backups/9/download/", other, 0, "SSL certificate problem: "},
  };
  for (rv::StatusChannel channel : {rv::StatusChannel::write_out, rv::StatusChannel::header_dump}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (channel == rv::StatusChannel::write_out ? " (write-out)" : " (headers)"));
      panel.set(Script()
                    .on("GET /api/backups/9/download/", {fake::file(100)})
                    .on("GET /api/backups/8/download/", {fake::json(404, R"({"detail": "x"})")}));
      ScopedEnv trusted("CURL_CA_BUNDLE", c.ca_file);
      rv::Request get = rv::panel_request(panel.https(), fake::kToken, c.path);
      get.output = part;
      get.max_time = 0;
      get.status_channel = channel;
      const rv::CurlRun run = rv::run_download(get);
      const rv::Response r = rv::read_curl_run(run);
      EXPECT_EQ(r.status, c.status) << run.out;
      EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
      if (c.status == 200) {
        EXPECT_EQ(rv::file_size(part), 100);
      }
      const auto lines = panel.request_lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].rfind("CONNECT localhost:", 0), 0u) << lines[0];
    }
  }
}

// The live panel test's token is in a variable of the program's; curl, and whatever it
// starts, never sees it: the token travels in the configuration alone. The proxies
// given in the environment do reach it.
TEST(PanelTransport, CurlInheritsNoSecretVariable) {
  const std::string bin = fake::temp_folder("curl-env");
  std::ofstream(bin + "/curl") << "#!/bin/sh\nenv\n";
  std::filesystem::permissions(bin + "/curl", std::filesystem::perms::owner_all);
  rv::CurlRun run;
  {
    ScopedEnv token("QEL_VXQBK_TOKEN", "live-token-secret");
    ScopedEnv pass("QEL_VXQBK_SSH_PASS", "live-pass-secret");
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:3128");
    ScopedEnv https_proxy("https_proxy", "http://127.0.0.1:3129");
    ScopedEnv no_proxy("no_proxy", "localhost");
    run = rv::run_curl("url = \"http://127.0.0.1:1/\"\n");
  }
  EXPECT_EQ(run.exit_code, 0);
  for (const char* kept : {"PATH=", "http_proxy=http://127.0.0.1:3128",
                           "https_proxy=http://127.0.0.1:3129", "no_proxy=localhost"})
    EXPECT_NE(("\n" + run.out).find(std::string("\n") + kept), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("QEL_VXQBK_TOKEN"), std::string::npos) << run.out;
}

// Run in an empty network namespace, where the lookup fails without leaving the machine.
TEST(PanelTransport, NameThatDoesNotResolve) {
  const std::string expected =
      (spanish() ? "No se puede conectar con el panel: " : "Can't connect to the panel: ") +
      std::string("Could not resolve host: panel.invalid");
  if (std::getenv("TIDEWELL_IN_EMPTY_NETWORK")) {
    const rv::Ev ev = rv::list_instances("https://panel.invalid", fake::kToken);
    EXPECT_EQ(ev.text, expected);
    return;
  }
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::vector<std::string> env = rv::platform::environment();
  rv::platform::set_env_entry(env, "TIDEWELL_IN_EMPTY_NETWORK", "1");
  std::string text;
  const int code = run_child(
      {"unshare", "--net", self, "--gtest_filter=PanelTransport.NameThatDoesNotResolve"}, &text,
      env);
  // Root may always make a network namespace; another user needs user namespaces, which
  // a sandbox may deny. Only then is there nothing to check.
  if (geteuid() != 0 && text.find("unshare failed") != std::string::npos)
    GTEST_SKIP() << "no empty network namespace for a user other than root (" << rv::trim(text)
                 << "), so the lookup is not tried";
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

// Even a descriptor opened without close-on-exec stays out of the child.
TEST(PanelTransport, ChildGetsOnlyItsStandardDescriptors) {
  const int null_fd = open("/dev/null", O_RDONLY);
  const int stray = fcntl(null_fd, F_DUPFD, 77);  // deliberately inheritable
  close(null_fd);
  ASSERT_EQ(stray, 77);
  std::string text;
  const int code = run_child({"/bin/sh", "-c", "cd /proc/$$/fd && echo *"}, &text);
  close(stray);
  EXPECT_EQ(code, 0);
  // The shell's glob reads the folder through a descriptor of its own (3).
  EXPECT_TRUE(text == "0 1 2\n" || text == "0 1 2 3\n") << text;
}

// Each child holds only its own pipes. The long request's curl starts while the short
// one's pipes are open: had it inherited them, the short request would end only with it.
TEST(PanelTransport, TwoRequestsAtOnce) {
  Panel& panel = Panel::get();
  panel.set(Script()
                .on("GET /api/short/", {"{\"delay\": 0.5, \"json\": [\"short\"]}"})
                .on("GET /api/long/", {"{\"delay\": 2.0, \"json\": [\"long\"]}"}));
  auto request = [&](const std::string& path) {
    rv::Request r;
    r.base = panel.http();
    r.token = fake::kToken;
    r.path = path;
    return rv::perform_request(r);
  };
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(clock::now() - start).count(); };
  rv::Response short_answer, long_answer;
  double short_s = 0, long_s = 0;
  std::thread a([&] {
    short_answer = request("/api/short/");
    short_s = seconds();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::thread b([&] {
    long_answer = request("/api/long/");
    long_s = seconds();
  });
  a.join();
  b.join();
  EXPECT_EQ(short_answer.status, 200);
  EXPECT_EQ(short_answer.body, "[\"short\"]");
  EXPECT_EQ(long_answer.status, 200);
  EXPECT_EQ(long_answer.body, "[\"long\"]");
  EXPECT_GE(long_s, 2.0);
  EXPECT_LT(short_s, 1.5) << "the short request waited for the long one";
}

// An answer past the limit is not read on: curl is stopped, the listing fails as an
// answer that cannot be read, and memory stays near the limit. Padding keeps the JSON
// valid, so only its size is at fault; the panel offers half a gigabyte of it.
TEST(PanelTransport, HugeAnswerIsRefusedWithinBoundedMemory) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/instances/",
                        {"{\"pad\": " + std::to_string(512 << 20) + ", \"json\": " + kInstances + "}"}));
  const auto start = std::chrono::steady_clock::now();
  const rv::Ev ev = rv::list_instances(panel.http(), fake::kToken);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(ev.text, spanish() ? "El panel contestó algo que no entiendo"
                               : "The panel answered something I don't understand");
  EXPECT_TRUE(ev.rows.empty());
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_LT(usage.ru_maxrss / 1024, kBoundedReadPeakMiB) << "MiB at the peak";
  EXPECT_LT(seconds, 20.0);
}

int mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A downloaded backup is its owner's alone under a umask that would let others read it,
// the folders the job makes are too, a folder that was there keeps its mode, and a link
// planted at the partial file's name is never followed.
TEST(PanelTransport, DownloadIsOwnerOnlyAndNeverFollowsALink) {
  Panel& panel = Panel::get();
  panel.set(Script()
                .on("GET /api/backups/?instance=acme",
                    {fake::json(200, R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip",
                                          "created_at": "2026-11-24T03:00:00+01:00", "file_size": 2048}])")})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  const std::string root = fake::temp_folder("modes");
  const std::string victim = root + "/victim";
  ASSERT_TRUE(write_text(victim, "keep me", 0644));

  struct Case {
    const char* what;
    std::string folder;  // the backup folder
    bool existing;       // made before the job (mode 0751), with a link at the partial name
  } cases[] = {{"new folders", root + "/new/backups", false},
               {"shared folder, planted link", root + "/shared", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = c.folder + "/acme";
    if (c.existing) {
      ASSERT_TRUE(rv::create_folders(dir));
      ASSERT_EQ(::chmod(c.folder.c_str(), 0751), 0);
      ASSERT_EQ(::chmod(dir.c_str(), 0751), 0);
      ASSERT_EQ(::symlink(victim.c_str(), (dir + "/acme_24.zip.part").c_str()), 0);
    }
    rv::Runner runner;
    runner.base = panel.http();
    runner.token = fake::kToken;
    runner.folder = c.folder;
    runner.jobs = {rv::Job{5, "acme", 0}};
    std::vector<rv::Ev> events;
    std::atomic<bool> cancel{false};
    const mode_t saved = ::umask(022);
    runner.run([&](const rv::Ev& e) { events.push_back(e); }, cancel);
    ::umask(saved);

    ASSERT_GE(events.size(), 2u);
    const rv::Ev& stored = events[events.size() - 2];
    EXPECT_EQ(stored.kind, rv::stored) << stored.text;
    EXPECT_EQ(stored.file, dir + "/acme_24.zip");
    EXPECT_EQ(rv::file_size(stored.file), 2048);
    EXPECT_EQ(mode_of(stored.file), 0600);
    EXPECT_EQ(mode_of(dir + "/acme_24.zip.part"), -1);
    EXPECT_EQ(mode_of(dir), c.existing ? 0751 : 0700);
    EXPECT_EQ(mode_of(c.folder), c.existing ? 0751 : 0700);
    EXPECT_EQ(read_text(victim), "keep me");
  }
}

// The transport's own file: a link at the path is replaced, never followed; a file
// that cannot be made starts no curl and says so.
TEST(PanelTransport, DownloadFileIsCreatedAnew) {
  Panel& panel = Panel::get();
  panel.set(Script().on("GET /api/backups/9/download/", {fake::file(100)}));
  const std::string root = fake::temp_folder("anew");
  const std::string victim = root + "/victim";
  ASSERT_TRUE(write_text(victim, "keep me", 0644));
  const std::string part = root + "/a.zip.part";
  ASSERT_EQ(::symlink(victim.c_str(), part.c_str()), 0);
  rv::Request get;
  get.base = panel.http();
  get.token = fake::kToken;
  get.path = "/api/backups/9/download/";
  get.output = part;
  get.max_time = 0;
  rv::CurlRun run = rv::run_curl(rv::curl_config(get), part);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "\n200");  // the status alone, on standard error
  EXPECT_EQ(rv::file_size(part), 100);
  EXPECT_EQ(mode_of(part), 0600);
  EXPECT_EQ(read_text(victim), "keep me");

  const size_t requests = panel.requests().size();
  run = rv::run_curl(rv::curl_config(get), root + "/missing/a.zip.part");
  EXPECT_EQ(run.exit_code, rv::kCurlFileRefused);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(panel.requests().size(), requests);
}

}  // namespace

/*
 * Runs one Python server per process as a child, tells it how to answer through a configuration
 * file and reads back what it was asked from a log file, both in one temporary folder. A Script
 * joins ready-made JSON answers, built by the small helpers here, into one object; Panel::set
 * writes that object and empties the log, and requests() parses the log again at each call. The
 * constructor returns after the server has written its two port files, so the addresses are usable
 * as soon as get() returns. The last part writes shell scripts that take curl's place on PATH, in
 * folders below the same temporary one.
 */
#include "fake_panel.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "engine/text/text.h"
#include "platform/spawn_posix.h"
#include "support/file_text.h"
#include "support/run_child.h"
#include "support/temp_folder.h"

namespace fake {
namespace {

void spit(const std::string& path, const std::string& text) {
  // Written beside and renamed, so the server never reads half a configuration.
  const std::string tmp = path + ".tmp";
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the rename.
  std::ofstream(tmp, std::ios::binary | std::ios::trunc) << text;
  std::filesystem::rename(tmp, path);
}

std::string wait_for_file(const std::string& path) {
  // 1000 tries with 10 ms between them give the server about ten seconds. Empty text counts as not
  // ready, so a file that exists but has no content yet is read again.
  for (int i = 0; i < 1000; ++i) {
    const std::string text = read_text(path);
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the fake panel did not start: " + path);
}

}  // namespace

Script& Script::on(const std::string& key, std::vector<std::string> answers) {
  // Keys are appended without a search for an equal one, so a key given twice becomes two members
  // of the same name in the JSON object.
  routes.emplace_back(key, std::move(answers));
  return *this;
}

std::string Script::text() const {
  std::string out = "{\"token\": " + quoted(token) + ", \"open\": [";
  for (size_t i = 0; i < open.size(); ++i) out += (i ? ", " : "") + quoted(open[i]);
  out += "], \"routes\": {";
  for (size_t i = 0; i < routes.size(); ++i) {
    if (i) out += ", ";
    // The key is quoted here, but the answers go in as they are, because they must already be JSON
    // objects. An answer of json(200, "[]") for "GET /x" gives "GET /x": [{"status": 200, "json":
    // []}].
    out += quoted(routes[i].first) + ": [";
    for (size_t j = 0; j < routes[i].second.size(); ++j)
      out += (j ? ", " : "") + routes[i].second[j];
    out += "]";
  }
  return out + "}}";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json(int status, const std::string& value) {
  return "{\"status\": " + std::to_string(status) + ", \"json\": " + value + "}";
}

std::string text(int status, const std::string& body, const std::string& type) {
  return "{\"status\": " + std::to_string(status) + ", \"body\": " + quoted(body) +
         ", \"content_type\": " + quoted(type) + "}";
}

std::string file(int64_t size, const std::string& extra) {
  // `extra` is pasted in as bare members: file(1000, "\"length\": 2048") gives {"generate": 1000,
  // "length": 2048}.
  return "{\"generate\": " + std::to_string(size) + (extra.empty() ? "" : ", " + extra) + "}";
}

std::string redirect(const std::string& location, int status) {
  return "{\"status\": " + std::to_string(status) + ", \"redirect\": " + quoted(location) + "}";
}

std::string make_certificate(const std::string& folder) {
  const std::string cert = folder + "/cert.pem";
  if (run_child({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                 "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", folder + "/key.pem", "-out",
                 cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                 "subjectAltName=DNS:localhost,IP:127.0.0.1"}) != 0)
    throw std::runtime_error("openssl could not make the test certificate");
  return cert;
}

Panel& Panel::get() {
  // Built at the first call and destroyed at normal program exit, which is when the server stops
  // and the folder goes.
  static Panel panel;
  return panel;
}

Panel::Panel() {
  dir_ = make_temp_folder("panel");
  if (dir_.empty()) throw std::runtime_error("no temporary folder");
  // The program's own data folder goes here too, never to the user's.
  setenv("QEL_VXQBK_CONFIG", (dir_ + "/config").c_str(), 1);

  ca_file_ = make_certificate(dir_);
  const std::string key = dir_ + "/key.pem";
  // curl inherits the program's environment, so it trusts the test certificate.
  setenv("CURL_CA_BUNDLE", ca_file_.c_str(), 1);

  int in[2];
  if (!rv::platform::open_pipe(in)) throw std::runtime_error("no pipe");
  rv::platform::ChildSpec spec;
  spec.argv = {"/usr/bin/python3", std::string(TIDEWELL_SOURCE_DIR) + "/tests/panel/fake_panel.py",
               dir_, ca_file_, key};
  spec.in = in[0];
  pid_ = rv::platform::start_child(spec);
  // The child has its own copy of the read end. The write end stays open in keep_alive_ for as
  // long as the server is to run.
  close(in[0]);
  keep_alive_ = in[1];
  if (pid_ < 0) throw std::runtime_error("python3 could not be started");
  http_ = "http://127.0.0.1:" + rv::trim(wait_for_file(dir_ + "/port"));
  https_ = "https://localhost:" + rv::trim(wait_for_file(dir_ + "/tls_port"));
}

Panel::~Panel() {
  // Closing must come before the wait, which would otherwise block on a server still reading its
  // input. The folder goes last, once nothing uses it.
  close(keep_alive_);  // the server ends at the end of its input
  rv::platform::wait_child(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void Panel::set(const Script& script) {
  spit(dir_ + "/config.json", script.text());
  std::ofstream(dir_ + "/requests.log", std::ios::trunc);
}

std::vector<rv::Json> Panel::requests() const {
  std::vector<rv::Json> out;
  // The text after the last line feed is an empty piece and is skipped. A line that does not parse
  // is skipped too, which matters when a test reads the log while a request is being written.
  for (const std::string& line : rv::split(read_text(dir_ + "/requests.log"), '\n')) {
    rv::Json value;
    if (!line.empty() && rv::parse_json(line, value)) out.push_back(value);
  }
  return out;
}

std::vector<std::string> Panel::request_lines() const {
  std::vector<std::string> out;
  for (const rv::Json& r : requests())
    out.push_back(r.get("method").as_text() + " " + r.get("path").as_text());
  return out;
}

namespace curl_step {
// $0 is the script's own path, so the copies land beside it, where recorded_configs looks.
const std::string record = "printf '%s\\n' \"$config\" > \"$(mktemp \"$0.config.XXXXXX\")\"\n";
const std::string without_stderr_variable =
    "case $config in *'%{stderr}'*)\n"
    "  echo \"curl: unknown --write-out variable: 'stderr'\" >&2\n"
    "  config=$(printf '%s\\n' \"$config\" | sed 's/%{stderr}//g');;\n"
    "esac\n";
const std::string api_only = "case $config in *'/api/'*) ;; *) exit 7;; esac\n";
}  // namespace curl_step

namespace {

// The real curl: the first one on PATH when the first stand-in is made.
const std::string& real_curl() {
  static const std::string found = [] {
    const char* path = std::getenv("PATH");
    for (const std::string& folder : rv::split(path ? path : "", ':')) {
      // An empty entry in PATH means the current folder.
      const std::string candidate = (folder.empty() ? "." : folder) + "/curl";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error("no curl on PATH");
  }();
  return found;
}

}  // namespace

std::string curl_stand_in(const std::string& tag, const std::vector<std::string>& steps) {
  const std::string bin = temp_folder(tag);
  std::string script = "#!/bin/sh\nconfig=$(cat)\n";
  for (const std::string& step : steps) script += step;
  // The real curl is called by its path, since its name would find this script again. With exec,
  // its exit status becomes the script's.
  script += "printf '%s\\n' \"$config\" | exec " + real_curl() + " \"$@\"\n";
  std::ofstream(bin + "/curl") << script;
  std::filesystem::permissions(bin + "/curl", std::filesystem::perms::owner_all);
  return bin;
}

std::vector<std::string> recorded_configs(const std::string& stand_in) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(stand_in))
    if (entry.path().filename() != "curl") out.push_back(read_text(entry.path().string()));
  return out;
}

std::string temp_folder(const std::string& tag) {
  static int count = 0;
  // The counter keeps folders with the same tag apart, as in t1-ask and t2-ask.
  const std::string path = Panel::get().folder() + "/t" + std::to_string(++count) + "-" + tag;
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace fake

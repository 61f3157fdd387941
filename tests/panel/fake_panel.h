// The panel tests' stand-in for the Vantory panel: fake_panel.py started once per test
// binary on free loopback ports (HTTP and HTTPS), told per test how to answer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/text/json.h"

namespace fake {

// The token the fake panel accepts unless a script names another.
inline const std::string kToken = "tok-123";

// The answers of one test, turned into the server's config.json.
struct Script {
  std::string token = kToken;
  std::vector<std::pair<std::string, std::vector<std::string>>> routes;
  std::vector<std::string> open;  // route keys served without the token

  // `key` is the method, a blank and the path with its query; the answers are used in
  // turn and the last one repeats.
  Script& on(const std::string& key, std::vector<std::string> answers);
  std::string text() const;
};

// A JSON text for a string value.
std::string quoted(const std::string& text);
// An answer with a JSON value as its body.
std::string json(int status, const std::string& value);
// An answer with a text body of the given content type.
std::string text(int status, const std::string& body, const std::string& type = "text/plain");
// An answer whose body is a generated file of `size` bytes; `extra` adds members such as
// "\"length\": 2048" (a promise the body does not keep) or "\"rate\": 1000".
std::string file(int64_t size, const std::string& extra = "");
// An answer that sends the client to `location` with a 3xx status.
std::string redirect(const std::string& location, int status = 302);

class Panel {
 public:
  // The one server of this test binary, started on first use.
  static Panel& get();

  const std::string& http() const { return http_; }    // "http://127.0.0.1:<port>"
  const std::string& https() const { return https_; }  // "https://localhost:<port>"
  const std::string& ca_file() const { return ca_file_; }
  const std::string& folder() const { return dir_; }

  // Replaces the answers and forgets the requests seen so far.
  void set(const Script& script);
  // The requests seen since the last set, in order: objects with "method", "path",
  // "authorization", "accept", "user_agent", "content_type", "body" and "tls".
  std::vector<rv::Json> requests() const;
  // "METHOD path" of each request since the last set.
  std::vector<std::string> request_lines() const;

  ~Panel();

 private:
  Panel();
  std::string dir_, http_, https_, ca_file_;
  long pid_ = -1;
  int keep_alive_ = -1;  // write end of the server's standard input
};

// Makes a self-signed certificate for localhost and 127.0.0.1 with its key in `folder`
// (cert.pem, key.pem); the certificate's path. Throws when openssl fails.
std::string make_certificate(const std::string& folder);

// A new empty folder below the binary's temporary folder.
std::string temp_folder(const std::string& tag);

// A folder holding a stand-in `curl`, to be put first on PATH: a shell script that
// reads its configuration into $config, runs the steps on it in order (each may change
// it, or end the script with its own exit status) and hands it on to the real curl.
std::string curl_stand_in(const std::string& tag, const std::vector<std::string>& steps);
// The configurations a stand-in with the step `record` was given, in no order.
std::vector<std::string> recorded_configs(const std::string& stand_in);

// Steps of a stand-in curl.
namespace curl_step {
// Keeps a copy of the configuration beside the script.
extern const std::string record;
// Treats %{stderr} as curl before 7.63 does (7.61.1 here): it warns about the variable
// and writes the rest of the write-out to standard output, into a download's file.
extern const std::string without_stderr_variable;
// Fails silently (exit 7) for any configuration but the panel's API requests.
extern const std::string api_only;
}  // namespace curl_step

}  // namespace fake

#include "engine/panel/curl.h"

#include "engine/child_environment.h"
#include "engine/panel/curl_child.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace rv {

std::string curl_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A line break would end the option here, and the rest of the value would be read as another
    // option.
    if (c == '\n' || c == '\r') continue;
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string curl_config(const Request& r) {
  std::string c;
  c += "url = " + curl_quote(r.base + r.path) + "\n";
  if (r.method != "GET") c += "request = " + curl_quote(r.method) + "\n";
  c += "header = " + curl_quote("Authorization: Bearer " + r.token) + "\n";
  c += "header = " + curl_quote("Accept: application/json") + "\n";
  const bool sends_body = !r.body.empty() || r.method == "POST";
  if (sends_body) c += "data = " + curl_quote(r.body) + "\n";
  c += "silent\nshow-error\nlocation\nconnect-timeout = 15\n";
  // A redirect never leaves TLS once the panel uses it, and never goes to another
  // protocol; the leading "=" makes the list the only protocols allowed.
  c += "proto-redir = ";
  c += curl_quote(starts_with(lower(r.base), "http://") ? "=http,https" : "=https") + "\n";
  // Otherwise a 301, 302 or 303 turns the request into one without its body.
  if (sends_body) c += "post301\npost302\npost303\n";
  if (r.max_time > 0)
    c += "max-time = " + std::to_string(r.max_time) + "\n";
  else
    c += "speed-limit = 1\nspeed-time = 300\n";
  c += "user-agent = " + curl_quote("VelmoraStudio-VantoryBackups/1.0") + "\n";
  if (!r.output.empty() && r.status_channel == StatusChannel::header_dump) {
    // A curl without %{stderr} would write the write-out into the file, its standard
    // output: it gets none, and the status comes from the headers it dumps to standard
    // error. Else a proxy's answer to CONNECT would read as the panel's; curl's reader
    // only warns about an option it does not know (older than 7.54) and goes on.
    c += "dump-header = " + curl_quote(platform::own_standard_error) + "\n";
    c += "suppress-connect-headers\n";
    return c;
  }
  // The two characters \ and n stay literal: curl's reader turns them into a line feed,
  // so the status is always the last line of the output. A download's standard output
  // is its file, so there the status goes to standard error instead.
  c += "write-out = \"";
  if (!r.output.empty()) c += "%{stderr}";
  c += "\\n%{http_code}\"\n";
  return c;
}

platform::Child curl_child(const std::string& config) {
  platform::Child curl;
  // -q first: the user's own ~/.curlrc must not change what is asked. Proxies still
  // come from the environment.
  curl.argv = {"curl", "-q", "-K", "-"};
  // The token reaches curl only in its configuration, on standard input.
  curl.inherit_env = false;
  curl.env = child_environment();
  curl.input = config;
  return curl;
}

CurlRun run_curl(const std::string& config, const std::string& output_path) {
  platform::Child curl = curl_child(config);
  if (output_path.empty()) {
    curl.out = platform::Output::capture;
    curl.err = platform::Output::with_stdout;
  } else {
    curl.out = platform::Output::file;
    curl.out_path = output_path;
    curl.err = platform::Output::capture;
  }
  curl.capture_limit = kAnswerLimit;
  platform::ChildResult done = platform::run_child(curl);
  CurlRun run;
  if (!done.refused.empty()) {
    run.exit_code = kCurlFileRefused;
  } else if (done.started) {
    run.exit_code = done.exit_code < 0 ? 1 : done.exit_code;
    run.too_large = done.over_limit;
    if (!run.too_large) run.out = std::move(output_path.empty() ? done.out : done.err);
  }
  return run;
}

namespace {

// curl's reason for a failure: the last of its own error lines, since advice may follow
// it; without one, the last line. The "curl: (N) " before the reason goes.
std::string curl_reason(const std::string& body) {
  std::string t;
  for (const std::string& line : split(body, '\n'))
    if (starts_with(line, "curl: (") && line.find(") ") != std::string::npos) t = trim(line);
  if (t.empty()) {
    t = trim(body);
    const size_t last = t.rfind('\n');
    if (last != std::string::npos) t = trim(t.substr(last + 1));
  }
  const size_t close_paren = t.find(") ");
  if (starts_with(t, "curl:") && close_paren != std::string::npos) t = t.substr(close_paren + 2);
  return t;
}

// What curl said when it refused the request: its error line, else the first line it
// began with its name (an option it does not know), else its last line.
std::string refusal_reason(const std::string& body, int32_t exit_code) {
  std::string t;
  for (const std::string& line : split(body, '\n')) {
    if (starts_with(line, "curl: (")) return curl_reason(body);
    if (t.empty() && starts_with(line, "curl: ")) t = trim(line.substr(6));
  }
  if (t.empty()) t = curl_reason(body);
  return t.empty() ? "curl: (" + std::to_string(exit_code) + ")" : t;
}

}  // namespace

bool curl_unusable(int32_t exit_code) {
  return exit_code == 2 || exit_code == 4 || exit_code == 48;
}

Response parse_curl_output(const std::string& text, int32_t exit_code) {
  Response r;
  const size_t lf = text.rfind('\n');
  const std::string status_text = trim(lf == std::string::npos ? text : text.substr(lf + 1));
  if (lf != std::string::npos) r.body = text.substr(0, lf);
  if (!status_text.empty() && status_text[0] >= '0' && status_text[0] <= '9') {
    int32_t value = 0;
    for (size_t i = 0; i < status_text.size() && status_text[i] >= '0' && status_text[i] <= '9';
         ++i) {
      if (value > 100000000) break;  // a status is three digits; never overflow
      value = value * 10 + (status_text[i] - '0');
    }
    r.status = value;
  }
  if (exit_code < 0) {
    r.status = -1;
    r.error = texts().curl_not_found;
    return r;
  }
  if (curl_unusable(exit_code)) {
    r.status = -2;
    r.error = refusal_reason(r.body, exit_code);
    return r;
  }
  // A redirect curl would not follow (another protocol, too many) is curl's failure,
  // not the panel's answer: the 3xx it reports is only the last one it saw.
  if (exit_code > 0 && r.status >= 300 && r.status <= 399) r.status = 0;
  if (r.status == 0) {
    const std::string t = curl_reason(r.body);
    r.error = t.empty() ? texts().panel_unreadable : t;
  }
  return r;
}

Response read_curl_run(const CurlRun& run) {
  if (run.too_large) {
    Response r;
    r.status = 200;
    return r;
  }
  return parse_curl_output(run.out, run.exit_code);
}

Response perform_request(const Request& request) {
  return read_curl_run(run_curl(curl_config(request)));
}

}  // namespace rv

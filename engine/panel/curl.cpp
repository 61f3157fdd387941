#include "engine/panel/curl.h"

#include <unistd.h>

#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/process.h"

namespace rv {

std::string curl_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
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
  if (!r.body.empty() || r.method == "POST") c += "data = " + curl_quote(r.body) + "\n";
  c += "silent\nshow-error\nlocation\nconnect-timeout = 15\n";
  if (r.max_time > 0)
    c += "max-time = " + std::to_string(r.max_time) + "\n";
  else
    c += "speed-limit = 1\nspeed-time = 300\n";
  c += "user-agent = " + curl_quote("VelmoraStudio-VantoryBackups/1.0") + "\n";
  if (!r.output.empty()) c += "output = " + curl_quote(r.output) + "\n";
  // The two characters \ and n stay literal: curl's reader turns them into a line feed,
  // so the status is always the last line of the output.
  c += "write-out = \"\\n%{http_code}\"\n";
  return c;
}

int32_t run_curl(const std::string& config, std::string& out) {
  out.clear();
  int output[2], input[2];
  if (!platform::open_pipe(output)) return -1;
  if (!platform::open_pipe(input)) {
    close(output[0]);
    close(output[1]);
    return -1;
  }
  platform::ChildSpec spec;
  spec.argv = {"curl", "-K", "-"};
  spec.in = input[0];
  spec.out = output[1];
  spec.err = output[1];
  const long pid = platform::start_child(spec);
  // The child's ends must go at once: a copy held here would keep the output pipe open
  // after curl has ended.
  close(output[1]);
  close(input[0]);
  if (pid < 0) {
    close(output[0]);
    close(input[1]);
    return -1;
  }
  // A failed write means curl has ended already; its output and exit code tell why.
  platform::write_all(input[1], config.data(), config.size());
  close(input[1]);
  platform::read_all(output[0], out);
  close(output[0]);
  const int code = platform::wait_child(pid);
  return code < 0 ? 1 : code;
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
  if (r.status == 0) {
    std::string t = trim(r.body);
    const size_t last = t.rfind('\n');
    if (last != std::string::npos) t = trim(t.substr(last + 1));
    const size_t close_paren = t.find(") ");
    if (starts_with(t, "curl:") && close_paren != std::string::npos)
      t = t.substr(close_paren + 2);
    r.error = t.empty() ? texts().panel_unreadable : t;
  }
  return r;
}

Response perform_request(const Request& request) {
  std::string out;
  const int32_t code = run_curl(curl_config(request), out);
  return parse_curl_output(out, code);
}

std::atomic<int32_t>& temp_counter() {
  static std::atomic<int32_t> counter{0};
  return counter;
}

}  // namespace rv

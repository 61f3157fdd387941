// How a download learns its HTTP status, its standard output being the file: which way
// the installed curl supports, and the reading of the header dump for the older ones.
#include <mutex>

#include "engine/child_environment.h"
#include "engine/panel/curl.h"
#include "engine/panel/curl_child.h"
#include "engine/text/text.h"

namespace rv {
namespace {

// The status of a status line ("HTTP/1.1 200 OK", "HTTP/2 404 "); -1 for any other line.
int32_t status_line_code(const std::string& line) {
  const size_t blank = line.find(' ');
  if (!starts_with(line, "HTTP/") || blank == std::string::npos || line.size() < blank + 4)
    return -1;
  int32_t code = 0;
  for (size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > blank + 4 && line[blank + 4] != ' ') return -1;
  return code;
}

std::string three_digits(int32_t status) {
  const std::string digits = std::to_string(status);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// What the probe writes: on standard error where curl knows %{stderr}; an older curl
// warns about the variable and writes the rest to standard output.
constexpr char kProbeMark[] = "status-channel-probe";
constexpr double kProbeSeconds = 10;

StatusChannel probe_status_channel() {
  // A file URL reaches no network and no proxy; the write-out follows it either way.
  platform::Child probe = curl_child(std::string("url = \"file:///dev/null\"\nsilent\n") +
                                     "write-out = \"%{stderr}" + kProbeMark + "\"\n");
  probe.out = platform::Output::capture;
  probe.err = platform::Output::capture;
  probe.capture_limit = 64 * 1024;
  probe.time_limit = kProbeSeconds;
  const platform::ChildResult done = platform::run_child(probe);
  const bool told = done.started && !done.timed_out && !done.over_limit &&
                    done.err.find(kProbeMark) != std::string::npos &&
                    done.out.find(kProbeMark) == std::string::npos;
  return told ? StatusChannel::write_out : StatusChannel::header_dump;
}

}  // namespace

std::string header_dump_as_write_out(const std::string& text) {
  std::string messages;
  int32_t status = 0;
  bool in_headers = false;
  for (std::string line : split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_headers) {
      if (line.empty()) {
        in_headers = false;
        continue;
      }
      // curl's own error line ends headers that the connection cut short.
      if (!starts_with(line, "curl: (")) continue;
      in_headers = false;
    }
    const int32_t code = status_line_code(line);
    if (code >= 0) {
      in_headers = true;
      if (code < 100 || code > 199) status = code;
    } else if (!line.empty()) {
      messages += line + "\n";
    }
  }
  return messages + "\n" + three_digits(status);
}

CurlRun run_download(const Request& request) {
  CurlRun run = run_curl(curl_config(request), request.output);
  if (request.status_channel == StatusChannel::header_dump && run.exit_code >= 0 && !run.too_large)
    run.out = header_dump_as_write_out(run.out);
  return run;
}

StatusChannel download_status_channel() {
  static std::mutex lock;
  static bool asked = false;
  static std::string asked_path;
  static StatusChannel known = StatusChannel::header_dump;
  // Keyed by PATH, where run_child looks for curl: another PATH may hold another curl.
  std::string path;
  for (const std::string& entry : child_environment())
    if (starts_with(entry, "PATH=")) path = entry;
  const std::lock_guard<std::mutex> hold(lock);
  if (!asked || path != asked_path) {
    known = probe_status_channel();
    asked_path = path;
    asked = true;
  }
  return known;
}

}  // namespace rv

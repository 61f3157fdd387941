// How a download learns its HTTP status, its standard output being the file: which way
// the installed curl supports, and the reading of the header dump for the older ones.
#include "engine/asked_once.h"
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

// Whether curl writes the write-out's %{stderr} part to its standard error.
bool knows_stderr_variable() {
  // A file URL reaches no network and no proxy; the write-out follows it either way.
  platform::Child probe = curl_child(std::string("url = \"file:///dev/null\"\nsilent\n") +
                                     "write-out = \"%{stderr}" + kProbeMark + "\"\n");
  probe.out = platform::Output::capture;
  probe.err = platform::Output::capture;
  probe.capture_limit = 64 * 1024;
  probe.time_limit = kProbeSeconds;
  const platform::ChildResult done = platform::run_child(probe);
  return done.started && !done.timed_out && !done.over_limit &&
         done.err.find(kProbeMark) != std::string::npos &&
         done.out.find(kProbeMark) == std::string::npos;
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
  return asked_once("curl %{stderr}", [] { return knows_stderr_variable(); })
             ? StatusChannel::write_out
             : StatusChannel::header_dump;
}

}  // namespace rv

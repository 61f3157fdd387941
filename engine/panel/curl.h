// The curl transport: every exchange with the panel runs the outside program curl once,
// with its configuration (token included) written to its standard input, so that no
// secret ever appears on a command line or on disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace rv {

struct Request {
  std::string base;          // normalised panel address; the URL is base + path
  std::string token;         // bearer credential; the header is sent also when empty
  std::string method = "GET";
  std::string path;          // below the address, beginning with "/api/"
  std::string body;          // form body; sent when not empty, and always for "POST"
  std::string output;        // file that receives the body (downloads); empty: in memory
  int32_t max_time = 60;     // whole-transfer limit in seconds; <= 0: slow-transfer abort only
};

struct Response {
  int32_t status = 0;  // HTTP status; 0: no HTTP answer; -1: curl could not be started
  std::string body;    // what curl wrote before the last line feed
  std::string error;   // the reason, only when status is 0 or -1
};

// The value in double quotes, backslash-escaped, line breaks dropped.
std::string curl_quote(const std::string& text);

// The whole configuration text for one request, one option per LF-ended line.
std::string curl_config(const Request& request);

// Runs curl with the configuration on its standard input; `out` receives its standard
// output and standard error together, in the order written. Returns curl's exit code,
// -1 when curl cannot be started.
int32_t run_curl(const std::string& config, std::string& out);

// Splits curl's combined output into body, HTTP status and error text.
Response parse_curl_output(const std::string& text, int32_t exit_code);

// curl_config, run_curl and parse_curl_output in a row.
Response perform_request(const Request& request);

// Process-wide counter that keeps concurrent runs' temporary file names apart; take a
// number with temp_counter().fetch_add(1).
std::atomic<int32_t>& temp_counter();

}  // namespace rv

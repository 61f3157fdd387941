// The curl transport: every exchange with the panel runs the outside program curl once,
// with its configuration (token included) written to its standard input, so that no
// secret ever appears on a command line or on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rv {

// How a download, whose standard output is its file, tells its HTTP status.
enum class StatusChannel {
  write_out,    // the write-out sent to standard error (%{stderr}, curl 7.63 and later)
  header_dump,  // the answers' headers dumped to standard error, which every curl can do
};

struct Request {
  std::string base;          // normalised panel address; the URL is base + path
  std::string token;         // bearer credential; the header is sent also when empty
  std::string method = "GET";
  std::string path;          // below the address, beginning with "/api/"
  std::string body;          // form body; sent when not empty, and always for "POST"
  std::string output;        // file that receives the body (downloads), created anew by
                             // the program (mode 0600, never through a link); empty: in memory
  int32_t max_time = 60;     // whole-transfer limit in seconds; <= 0: slow-transfer abort only
  StatusChannel status_channel = StatusChannel::write_out;  // downloads only
};

struct Response {
  int32_t status = 0;  // HTTP status; 0: no HTTP answer; -1: curl could not be started;
                       // -2: curl refused the request itself (see curl_unusable)
  std::string body;    // what curl wrote before the last line feed
  std::string error;   // the reason, only when status is 0, -1 or -2
};

// The value in double quotes, backslash-escaped, line breaks dropped.
std::string curl_quote(const std::string& text);

// The whole configuration text for one request, one option per LF-ended line. A
// download's body goes to curl's standard output, which run_curl points at the file;
// its status then goes to standard error, by the request's status channel.
std::string curl_config(const Request& request);

// The most an answer read into memory may hold: far above any real listing, far below
// what would exhaust memory. A longer answer is not read on; curl is stopped.
constexpr size_t kAnswerLimit = size_t{64} << 20;

// run_curl's exit codes beside curl's own.
constexpr int32_t kCurlNotStarted = -1;   // curl cannot be started
constexpr int32_t kCurlFileRefused = -2;  // the download's file could not be created
// curl's own code for a body it could not write to its output, as on a full disk.
constexpr int32_t kCurlWriteFailed = 23;

// One run of curl.
struct CurlRun {
  int32_t exit_code = kCurlNotStarted;  // curl's exit code or one of the codes above
  bool too_large = false;               // more than kAnswerLimit came; curl was stopped
  std::string out;                      // what curl wrote (empty when too large)
};

// Runs curl with the configuration on its standard input. Without an output path, `out`
// receives its standard output and standard error together, in the order written; with
// one, standard output goes into that file (created anew, mode 0600, never through a
// link) and `out` receives standard error.
CurlRun run_curl(const std::string& config, const std::string& output_path = "");

// Whether curl's exit code says that this curl cannot do what the program asks of it at
// all: options it refused (2), a feature left out of its build (4), an option its
// libcurl does not know (48). No panel and no network is to blame then.
bool curl_unusable(int32_t exit_code);

// Splits curl's combined output into body, HTTP status and error text.
Response parse_curl_output(const std::string& text, int32_t exit_code);

// A download's standard error under StatusChannel::header_dump, in the form the
// write-out gives: curl's own lines, a line feed and the status of the last final
// answer (000 when none came). An informational (1xx) answer is passed over; a proxy's
// answer to CONNECT is left out by curl itself (suppress-connect-headers, 7.54 and
// later).
std::string header_dump_as_write_out(const std::string& text);

// parse_curl_output of a run. An answer too large to read reads as a 200 whose body
// cannot be understood (empty), so that every request reports it as an answer it
// cannot read.
Response read_curl_run(const CurlRun& run);

// curl_config, run_curl and read_curl_run in a row.
Response perform_request(const Request& request);

// A download: curl_config and run_curl into the request's output file, with `out` in
// the form the write-out gives whatever its status channel.
CurlRun run_download(const Request& request);

// The status channel that the curl on PATH supports. It is asked once per value of
// PATH, within a time limit; a curl that does not tell gets the header dump.
StatusChannel download_status_channel();

}  // namespace rv

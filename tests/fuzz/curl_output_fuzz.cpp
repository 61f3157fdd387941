// rv::parse_curl_output on any bytes (the first one is curl's exit code): no crash,
// the body is what stands before the last line feed, and a failure always has words.
#include "engine/panel/curl.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t exit_code = static_cast<int8_t>(data[0]);
  const std::string text = fuzz_text(data + 1, size - 1);
  const rv::Response r = rv::parse_curl_output(text, exit_code);
  FUZZ_CHECK(r.body.size() <= text.size() && text.compare(0, r.body.size(), r.body) == 0);
  if (exit_code < 0) FUZZ_CHECK(r.status == -1);
  else if (rv::curl_unusable(exit_code)) FUZZ_CHECK(r.status == -2);
  else FUZZ_CHECK(r.status >= 0);
  if (r.status <= 0) FUZZ_CHECK(!r.error.empty());
  return 0;
}

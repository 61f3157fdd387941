// rv::parse_curl_output on any bytes (the first one is curl's exit code): no crash,
// the body is what stands before the last line feed, and a failure always has words.
// The same bytes read as a download's header dump give a write-out's form that reads
// by the same rules.
#include "engine/panel/curl.h"
#include "fuzz/fuzz_target.h"

namespace {

void check_reading(const std::string& text, int32_t exit_code) {
  const rv::Response r = rv::parse_curl_output(text, exit_code);
  FUZZ_CHECK(r.body.size() <= text.size() && text.compare(0, r.body.size(), r.body) == 0);
  if (exit_code < 0) FUZZ_CHECK(r.status == -1);
  else if (rv::curl_unusable(exit_code)) FUZZ_CHECK(r.status == -2);
  else FUZZ_CHECK(r.status >= 0);
  if (r.status <= 0) FUZZ_CHECK(!r.error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t exit_code = static_cast<int8_t>(data[0]);
  const std::string text = fuzz_text(data + 1, size - 1);
  check_reading(text, exit_code);
  const std::string dump = rv::header_dump_as_write_out(text);
  const size_t lf = dump.rfind('\n');
  FUZZ_CHECK(lf != std::string::npos && dump.size() - lf - 1 >= 3);
  for (size_t i = lf + 1; i < dump.size(); ++i) FUZZ_CHECK(dump[i] >= '0' && dump[i] <= '9');
  check_reading(dump, exit_code);
  return 0;
}

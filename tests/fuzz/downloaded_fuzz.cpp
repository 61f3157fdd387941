// rv::parse_downloaded on any bytes, then the retention over what it read: no crash,
// every entry has a path, and the retention keeps the newest entry of every key.
#include <set>
#include <string>
#include <vector>

#include "engine/store/downloaded.h"
#include "engine/text/text.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes choose the moment and the days of the retention.
  int64_t now = 0;
  int32_t days = 0;
  if (size >= 2) {
    now = static_cast<int64_t>(data[0]) * 1000;
    days = static_cast<int8_t>(data[1]);
    data += 2;
    size -= 2;
  }
  std::vector<rv::Downloaded> list = rv::parse_downloaded(fuzz_text(data, size));
  std::set<std::string> keys;
  for (const rv::Downloaded& d : list) {
    FUZZ_CHECK(!d.path.empty());
    keys.insert(d.key);
  }
  const std::string text = rv::downloaded_text(list);
  const std::vector<std::string> lines = rv::split(text, '\n');
  FUZZ_CHECK(lines.size() == list.size() + 1 && lines.back().empty());
  for (size_t i = 0; i < list.size(); ++i) FUZZ_CHECK(rv::split(lines[i], '\t').size() == 4);

  const size_t before = list.size();
  const std::vector<std::string> removed = rv::prune_downloaded(list, now, days);
  FUZZ_CHECK(removed.size() + list.size() == before);
  if (days <= 0) FUZZ_CHECK(removed.empty());
  std::set<std::string> kept_keys;
  for (const rv::Downloaded& d : list) kept_keys.insert(d.key);
  FUZZ_CHECK(kept_keys == keys);
  return 0;
}

// rv::parse_json on any bytes: no crash, and a tree it accepts is well formed.
#include "engine/text/json.h"
#include "fuzz/fuzz_target.h"

namespace {

// Returns the depth below `value`; looks at every node the way the panel client does.
int walk(const rv::Json& value) {
  int below = 0;
  if (value.kind == rv::Json::Kind::object) FUZZ_CHECK(value.keys.size() == value.items.size());
  else if (value.kind == rv::Json::Kind::array) FUZZ_CHECK(value.keys.empty());
  else FUZZ_CHECK(value.items.empty() && value.keys.empty());
  (void)value.as_int();
  (void)value.as_text();
  for (size_t i = 0; i < value.items.size(); ++i) {
    if (value.kind == rv::Json::Kind::object) {
      // The first member of that name: this one or one before it.
      const rv::Json* found = &value.get(value.keys[i]);
      FUZZ_CHECK(found >= value.items.data() && found <= &value.items[i]);
    }
    const int depth = walk(value.items[i]) + 1;
    if (depth > below) below = depth;
  }
  return below;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::Json tree;
  if (rv::parse_json(fuzz_text(data, size), tree)) FUZZ_CHECK(walk(tree) <= 64);
  return 0;
}

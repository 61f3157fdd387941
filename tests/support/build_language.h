// Which text table this test binary links: each area's tests run against both builds.
#pragma once

#include <string>

#include "engine/text/texts.h"

inline bool spanish() { return rv::texts().lang == "es"; }

// The Spanish text in the Spanish build, the English one in the English build.
inline std::string es_en(const std::string& es, const std::string& en) {
  return spanish() ? es : en;
}

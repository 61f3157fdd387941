// The one way the program starts curl, shared by the transport and its probe.
#pragma once

#include <string>

#include "platform/process.h"

namespace rv {

// curl reading `config` from its standard input, never the user's ~/.curlrc, in the
// children's environment; where its output goes is the caller's to set.
platform::Child curl_child(const std::string& config);

}  // namespace rv

// The data folder's known_hosts, where ssh records each server's host key on first
// contact. A server removed from the program takes its keys with it, so that the same
// host added again (reinstalled, with a new key) is trusted anew rather than refused.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// The names ssh records the server's key under: "[host]:port", and for port 22 the
// bare host as well, the host lowercased as ssh writes it.
std::vector<std::string> known_host_names(const Server& server);

// Removes the lines of known_hosts that hold a key of the server's host and port
// (hashed ones too, as ssh-keygen finds them), unless a server in `staying` uses the
// same host and port. Every other line stays byte for byte, and the file keeps its
// mode. Never touches a known_hosts that is not a regular file (a link is left as it
// is, and what it points to), creates none, and leaves no other file behind. Lines
// that mark a key revoked or a certificate authority stay: the user wrote those. False
// when the keys could not be looked up or the file could not be rewritten.
bool forget_host_keys(const Server& gone, const std::vector<Server>& staying);

}  // namespace rv

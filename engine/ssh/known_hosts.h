// The data folder's known_hosts, where ssh records each server's host key on first
// contact. A server removed from the program takes its keys with it, so that the same
// host added again (reinstalled, with a new key) is trusted anew rather than refused.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// The names ssh records a key of the typed host under: "[host]:port", and for port 22
// the bare host as well, the host lowercased as ssh writes it.
std::vector<std::string> known_host_names(const Server& server);

// The names ssh really records the server's key under, as the user's ssh configuration
// resolves the host (asked of `ssh -G`, which connects nowhere): the HostKeyAlias when
// one is set, else known_host_names of the resolved HostName; then those of the typed
// host. Only the typed host's when ssh cannot tell.
std::vector<std::string> recorded_host_names(const Server& server);

// The same host, in any letter case, and the same port.
bool same_address(const Server& a, const Server& b);

// Removes the lines of known_hosts that hold a key recorded for the server
// (recorded_host_names; hashed lines too, as ssh-keygen finds them), unless a server in
// `staying` has the same address; a name that a staying server's key is recorded under
// keeps its lines too. Every other line stays byte for byte, and the file keeps its
// mode. Never touches a known_hosts that is not a regular file (a link is left as it
// is, and what it points to), creates none, and leaves no other file behind. Lines a
// person wrote stay: those that mark a key revoked or a certificate authority, and
// those whose host is a pattern ("*", "?", "!"). A line naming several hosts goes
// whole. False when the keys could not be looked up or the file could not be rewritten.
bool forget_host_keys(const Server& gone, const std::vector<Server>& staying);

}  // namespace rv

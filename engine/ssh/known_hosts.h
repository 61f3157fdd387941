// The data folder's known_hosts, where ssh records each server's host key on first
// contact. A server removed from the program takes its keys with it, so that the same
// host added again (reinstalled, with a new key) is trusted anew rather than refused.
//
// Everything here runs outside programs (ssh -G, ssh-keygen), each within a time bound:
// call it from a worker thread, never from the window's.
#pragma once

#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// How long `ssh -G` may take to tell a host's names (a "Match exec" or a host name
// looked up in DNS runs inside it); past it the typed host's names stand.
constexpr double kResolveSeconds = 15;
// How long ssh-keygen may take to look names up in known_hosts.
constexpr double kKeygenSeconds = 60;

// The names ssh records a key of the typed host under: "[host]:port", and for port 22
// the bare host as well, the host lowercased as ssh writes it.
std::vector<std::string> known_host_names(const Server& server);

// The names ssh really records the server's key under, as the user's ssh configuration
// resolves the host (asked of `ssh -G`, which connects nowhere): the HostKeyAlias when
// one is set, else known_host_names of the resolved HostName; then those of the typed
// host. Only the typed host's when ssh cannot tell in time.
std::vector<std::string> recorded_host_names(const Server& server);

// The same host, in any letter case, and the same port.
bool same_address(const Server& a, const Server& b);

// Removes the lines of known_hosts that hold a key recorded for the server
// (recorded_host_names; hashed lines too, as ssh-keygen finds them), unless a server in
// `staying` has the same address. A line that a staying server may still be checked
// against stays: one holding any name of its key (a line naming several hosts too), and
// a line of the bare host while a staying server is on that host, whatever its port
// (ssh takes that line for every port). Every other line stays byte for byte, and the
// file keeps its mode and, when nothing goes, its inode. Never touches a known_hosts
// that is not a regular file (a link is left as it is, and what it points to), creates
// none, and leaves no other file behind. Lines a person wrote stay: those that mark a
// key revoked or a certificate authority, and those whose host is a pattern ("*", "?",
// "!"). "" when done (nothing to remove included); else what failed, in the build's
// words, naming the file and the reason.
std::string forget_host_keys(const Server& gone, const std::vector<Server>& staying);

}  // namespace rv

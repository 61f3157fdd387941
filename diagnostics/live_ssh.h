// The live test against a real SSH server: lists its databases, dumps them through a
// real run and prints each step as a plain console line (the texts are the same in
// both builds; the messages inside them are the build's own).
#pragma once

#include <string>

#include "engine/records.h"

namespace rv {

// The server entry a target "user@host[:port]" stands for (id 7, named "prueba " + host,
// key and password from QEL_VXQBK_SSH_KEY and QEL_VXQBK_SSH_PASS). False without "@".
bool live_ssh_server(const std::string& target, Server& server);

// Prints the line for a failed update or a stored dump and counts it.
void print_dump_event(const Ev& ev, int& ok, int& errors);

// 0 when no job failed; 1 when QEL_VXQBK_OUT is missing or the target has no "@"; 2 when
// the listing failed; 3 when a job failed.
int live_ssh(const std::string& target);

}  // namespace rv

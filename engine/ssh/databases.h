// What the program asks a Linux server to run (list the PostgreSQL databases, dump one)
// and how it reads the listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// The shell text both remote commands begin with: defines R (run as postgres, directly
// or through sudo -n) and changes to /tmp.
std::string remote_prefix();

// Lists "name|size" lines, one per database that accepts connections.
std::string list_databases_command();

// Writes one database as a custom-format archive to standard output.
std::string dump_command(const std::string& db);

// A database row's synthetic negative id: NOT of (FNV-1a(name) mod 999983 + server * 1e6).
int32_t database_row_id(int32_t server_id, const std::string& name);

// The rows of a listing text, in the order of its lines.
std::vector<Row> parse_databases(const std::string& text, const Server& server);

// One listing of one server as an event of the given kind (listing or test): rows on
// success, else a text beginning with the server's name.
Ev list_databases(const Server& server, int32_t kind);

}  // namespace rv

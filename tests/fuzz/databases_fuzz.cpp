// rv::parse_databases on any bytes: no crash, and every row it gives is a database
// row of the server with a name as a line begins with it and the id that name gives.
#include "engine/ssh/databases.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv::Server server;
  server.id = 3;
  server.name = "oficina";
  server.host = "127.0.0.1";
  const std::string text = fuzz_text(data, size);
  for (const rv::Row& row : rv::parse_databases(text, server)) {
    FUZZ_CHECK(!row.name.empty());
    // The name is a line's start exactly as listed, nothing cut from it.
    const std::string head = row.name + "|";
    FUZZ_CHECK(text.compare(0, head.size(), head) == 0 ||
               text.find("\n" + head) != std::string::npos);
    FUZZ_CHECK(row.name.find('\n') == std::string::npos);
    FUZZ_CHECK(row.id == rv::database_row_id(server.id, row.name));
    FUZZ_CHECK(row.server_id == server.id && row.marked);
  }
  return 0;
}

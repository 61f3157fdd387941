// The fixed demo rows: five panel instances and the two databases of one demo server,
// relative to a given time, for the self-tests and the screenshots.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/records.h"

namespace rv {

// The demo server: id 1, "ubuntu-oficina", root@192.0.2.10, key login.
Server demo_server();

// Appends one panel row; a saved or present row gets its stored copy `age` seconds
// before now.
void add_demo_row(std::vector<Row>& rows, int64_t now, int32_t id, const char* name,
                  const char* odoo_version, int32_t state, int64_t age, int64_t size,
                  const char* backup_filename, bool marked);

std::vector<Row> demo_rows(int64_t now);

}  // namespace rv

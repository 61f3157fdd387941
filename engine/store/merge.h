// Merging a fresh listing of one source (the panel, or one SSH server) into the list
// without losing what the program remembers about its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/records.h"

namespace rv {

// One row per fresh row, in the fresh order: a copy of the first remembered row that
// matches by id or by name, with the fresh identity (and, for a database, the fresh
// size), else the fresh row itself.
std::vector<Row> merge_rows(const std::vector<Row>& remembered, const std::vector<Row>& fresh);

// The whole list after `source` (0 for the panel, else a server's id) was listed as
// `fresh`: the panel's block goes first, a server's block takes the place of that
// server's first row, a server listed for the first time goes to the end.
std::vector<Row> merge_listing(const std::vector<Row>& rows, const std::vector<Row>& fresh,
                               int32_t source);

}  // namespace rv

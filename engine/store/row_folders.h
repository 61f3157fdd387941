// The folder key of each row: its sub-folder below the backup folder and its key in
// the stored-file list. One function gives it to the window and to the jobs, so the
// files of a row and their entries in the stored-file list never drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

// One key per row, parallel to `rows`; no two rows get the same key.
//
// A panel row's key is safe_name(name); a database row's is its server's folder, the
// folder separator and safe_name(database name), where a server's folder is
// safe_name(server name). Only where different names make the same safe text does a
// key change: of the names that collide, the one that needed no change to be safe
// (else the smallest, byte by byte; equal names by id) keeps the plain text, and each
// other one gets "~" and eight hex digits of name_hash of its exact name (of the name,
// "~" and a count, in the rare case that text is taken too). Servers collide among
// every named server in `servers`, databases among the rows of one server, panel rows
// among the panel rows. A key therefore depends on the names present, never on their
// order, and a row keeps its key as long as no new name collides with it.
//
// A database row whose server (the first entry with its id) is missing or has an
// empty name gets "" and takes part in no collision.
std::vector<std::string> row_folders(const std::vector<Row>& rows,
                                     const std::vector<Server>& servers);

// 32-bit FNV-1a of the exact bytes: the suffix of a renamed folder, and the base of a
// database row's id.
uint32_t name_hash(const std::string& text);

}  // namespace rv

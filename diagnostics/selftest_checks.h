// The self-test's areas and what they share: the fixtures that later checks reuse and
// the few helpers every area leans on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/selftest.h"
#include "engine/records.h"

namespace rv::selftest_area {

// Built by the checks that first use them, reused whatever those checks reported.
struct Fixtures {
  int64_t t0 = 0;  // local 23 November 2026, 10:30:00, a Monday
  int64_t a = 0;   // the next daily 03:00 after t0
  std::vector<Row> rows;  // the demo rows as the settings checks changed them
  Server key_server;      // key login
  Server password_server; // the same server with password login
};

// A check: body evaluates its conditions in order and stops at the first that fails.
template <class Body>
void check(const char* label, Body body) {
  if (!body()) selftest_fail(label);
}

bool holds(const std::string& text, const std::string& part);
bool has_arg(const std::vector<std::string>& args, const std::string& arg);
bool english();

// The host name that stands for every host in the vectors (it has a dot).
std::string host();

void json_and_panel(Fixtures& f);      // JSON, panel answers, addresses, curl
void times_and_store(Fixtures& f);     // sizes, dates, schedule, retention, settings, tray
void ssh_and_listings(Fixtures& f);    // ssh, remote commands, saved servers, merging

}  // namespace rv::selftest_area

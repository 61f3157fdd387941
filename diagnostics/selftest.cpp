/*
 * Runs the check areas one after another over a single set of fixtures and turns the failures they
 * report into an exit status. A failed check only raises a shared counter, so the later ones still
 * run.
 */
#include "diagnostics/selftest.h"

#include <algorithm>
#include <cstdio>

#include "diagnostics/selftest_checks.h"
#include "engine/text/texts.h"

namespace rv {

namespace {

// A plain int without a lock: checks must report from one thread.
int failures = 0;

}  // namespace

void selftest_fail(const char* label) {
  std::printf("FAIL %s\n", label);
  ++failures;
}

int selftest() {
  // A second call in the same process must not inherit earlier failures.
  failures = 0;
  selftest_area::Fixtures fixtures;
  selftest_area::json_and_panel(fixtures);
  selftest_area::times_and_store(fixtures);
  selftest_area::ssh_and_listings(fixtures);
  if (failures == 0) std::printf("selftest ok\n");
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}

namespace selftest_area {

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool has_arg(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

bool english() { return texts().lang == "en"; }

std::string host() {
  // Fixed, so the checks do not depend on the build's panel address.
  return "panel.example.com";
}

}  // namespace selftest_area

}  // namespace rv

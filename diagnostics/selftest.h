// The engine self-test: the backup engine's pure functions on fixed inputs, each result
// compared with a fixed expectation. No file, network, process or clock is touched.
#pragma once

namespace rv {

// Runs every check in order; prints "FAIL <label>" for each failed one, or the single
// line "selftest ok". 0 when every check passed, else 1.
int selftest();

// Reports one failed check of the running self-test.
void selftest_fail(const char* label);

}  // namespace rv

// The self-test built with one expectation deliberately wrong, run on its own: the
// proof that a failing check reports itself, once, and sets the exit status.
#include "diagnostics/selftest.h"

int main() { return rv::selftest(); }

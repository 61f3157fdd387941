/*
 * Runs one whole backup from an address and environment variables, with no window. The instance
 * list becomes a queue of jobs, the runner works through it, and each event it reports returns
 * through a callback that prints a line and raises one of two counters owned by the caller. The
 * settings must be present and the listing must succeed before a runner is built.
 */
#include "diagnostics/live_panel.h"

#include <atomic>
#include <cstdlib>

#include "diagnostics/console.h"
#include "engine/environment_names.h"
#include "engine/panel/panel.h"
#include "engine/runner.h"

namespace rv {

// A stored event adds to ok even when its state is present, so a run that finds its file already
// there still counts as a success.
void print_run_event(const Ev& ev, int& ok, int& errors) {
  if (ev.kind == update) {
    if (ev.state == failed) {
      ++errors;
      print_now("error %d: %s\n", ev.id, ev.text.c_str());
    } else {
      print_now("estado %d: %d\n", ev.id, ev.state);
    }
  } else if (ev.kind == found) {
    print_now("en el panel %d: %s (%lld)\n", ev.id, ev.file.c_str(),
              static_cast<long long>(ev.size));
  } else if (ev.kind == stored) {
    ++ok;
    print_now("bajado %d: %s (%lld) %s\n", ev.id, ev.file.c_str(),
              static_cast<long long>(ev.size), ev.state == present ? "ya estaba" : "nuevo");
  }
}

int live_test(const std::string& address) {
  const char* token = std::getenv(env::token);
  const char* out = std::getenv(env::out);
  const std::string base = normalize_panel_address(address);
  if (!token || !out || base.empty()) {
    print_now("FAIL faltan QEL_VXQBK_TOKEN o QEL_VXQBK_OUT\n");
    return 1;
  }
  const Ev listed = list_instances(base, token);
  if (!listed.text.empty()) {
    print_now("FAIL instancias: %s\n", listed.text.c_str());
    return 1;
  }
  print_now("instancias: %d\n", static_cast<int>(listed.rows.size()));

  Runner runner;
  runner.base = base;
  runner.token = token;
  runner.folder = out;
  runner.fresh = std::getenv(env::fresh) != nullptr;
  runner.include_filestore = false;
  const char* only = std::getenv(env::instance);
  for (const Row& row : listed.rows)
    if (!only || row.name == only) runner.jobs.push_back(Job{row.id, row.name, 0});

  int ok = 0, errors = 0;
  const std::atomic<bool> cancel{false};
  runner.run([&](const Ev& ev) { print_run_event(ev, ok, errors); }, cancel);
  print_now("live ok=%d errores=%d\n", ok, errors);
  // Failures alone do not change the status: ok=1 with errores=3 gives 0, while ok=0 with
  // errores=0 gives 1.
  return ok <= 0 ? 1 : 0;
}

}  // namespace rv

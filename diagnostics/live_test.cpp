/*
 * Backs up a panel's instances without a window and reports progress as flushed console lines.
 * Settings come from the environment, the listing fills the runner's job queue, and the run's
 * events pass through one callback that prints them and keeps the two totals. Those totals live in
 * the caller and are read only after the run has returned.
 */
#include "diagnostics/live_test.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/panel.h"
#include "engine/runner.h"

namespace rv {
namespace {

// The console lines go out at once, so a long download shows its progress as it comes.
void line(const char* format_text, ...) __attribute__((format(printf, 1, 2)));
void line(const char* format_text, ...) {
  va_list args;
  va_start(args, format_text);
  std::vfprintf(stdout, format_text, args);
  va_end(args);
  std::fflush(stdout);
}

}  // namespace

void print_run_event(const Ev& ev, int& ok, int& errors) {
  if (ev.kind == update) {
    if (ev.state == failed) {
      ++errors;
      line("error %d: %s\n", ev.id, ev.text.c_str());
    } else {
      line("estado %d: %d\n", ev.id, ev.state);
    }
  } else if (ev.kind == found) {
    line("en el panel %d: %s (%lld)\n", ev.id, ev.file.c_str(),
         static_cast<long long>(ev.size));
  } else if (ev.kind == stored) {
    ++ok;
    line("bajado %d: %s (%lld) %s\n", ev.id, ev.file.c_str(), static_cast<long long>(ev.size),
         ev.state == present ? "ya estaba" : "nuevo");
  }
}

int live_test(const std::string& address) {
  const char* token = std::getenv("QEL_VXQBK_TOKEN");
  const char* out = std::getenv("QEL_VXQBK_OUT");
  const std::string base = normalize_panel_address(address);
  // getenv gives null for an unset variable, and a std::string cannot be built from null, so both
  // pointers are tested before they are used. A variable that is set but empty passes this test.
  if (!token || !out || base.empty()) {
    line("FAIL faltan QEL_VXQBK_TOKEN o QEL_VXQBK_OUT\n");
    return 1;
  }
  const Ev listed = list_instances(base, token);
  if (!listed.text.empty()) {
    line("FAIL instancias: %s\n", listed.text.c_str());
    return 1;
  }
  line("instancias: %d\n", static_cast<int>(listed.rows.size()));

  Runner runner;
  runner.base = base;
  runner.token = token;
  runner.folder = out;
  runner.fresh = std::getenv("QEL_VXQBK_FRESH") != nullptr;
  runner.include_filestore = false;
  const char* only = std::getenv("QEL_VXQBK_INSTANCE");
  for (const Row& row : listed.rows) {
    // A filter that matches no listed name leaves the queue empty.
    if (only && row.name != only) continue;
    Job job;
    job.id = row.id;
    job.name = row.name;
    job.server_id = 0;
    runner.jobs.push_back(job);
  }

  int ok = 0, errors = 0;
  // Nothing sets this flag, so the run is never cancelled from here.
  const std::atomic<bool> cancel{false};
  runner.run([&](const Ev& ev) { print_run_event(ev, ok, errors); }, cancel);
  line("live ok=%d errores=%d\n", ok, errors);
  // One stored file is enough for 0, whatever the number of errors.
  return ok <= 0 ? 1 : 0;
}

}  // namespace rv

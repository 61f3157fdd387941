// Forgetting the host keys of a server that was removed or moved: on a worker thread,
// since the user's ssh configuration may make each look-up slow, and only after every
// ssh that was under way to that address has ended, since one of them could record the
// key again after the clean-up.
#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "app/form1.h"
#include "app/hand_back.h"
#include "engine/ssh/known_hosts.h"

namespace {

// How often waiting clean-ups look at their claims again.
constexpr double kClaimPollSeconds = 0.2;

void forget_worker(rv::Server gone, std::vector<rv::Server> staying) {
  rv::Ev ev;
  ev.kind = rv::host_keys;
  ev.text = rv::forget_host_keys(gone, staying);
  rv::post_event(new rv::Ev(ev));
}

// The servers that stayed when the address was left and are still there now. One added
// at the address since (the same host reinstalled, while an ssh to it was under way)
// must not keep the old key: accept-new records its own at its next contact.
std::vector<rv::Server> still_staying(const std::vector<rv::Server>& then,
                                      const std::vector<rv::Server>& now) {
  std::vector<rv::Server> out;
  for (const rv::Server& s : then) {
    const bool there = std::any_of(now.begin(), now.end(), [&](const rv::Server& n) {
      return n.id == s.id && rv::same_address(n, s);
    });
    if (there) out.push_back(s);
  }
  return out;
}

}  // namespace

void Form1::poll_key_cleanups(void* form) { static_cast<Form1*>(form)->start_key_cleanup(); }

void Form1::forget_keys_later(const rv::Server& gone) {
  if (!live) return;
  std::vector<rv::Server> staying = settings.servers;
  for (rv::Server& s : staying) s.password.clear();
  key_cleanups.push_back({gone, std::move(staying), ssh_claims.on(gone)});
  start_key_cleanup();
}

void Form1::start_key_cleanup() {
  Fl::remove_timeout(poll_key_cleanups, this);
  if (forgetting || key_cleanups.empty()) return;
  // One that waits for a run's ssh need not hold up one that waits for nothing.
  const auto ready = std::find_if(key_cleanups.begin(), key_cleanups.end(),
                                  [](const KeyCleanup& c) { return rv::all_ended(c.awaited); });
  if (ready == key_cleanups.end()) {
    Fl::add_timeout(kClaimPollSeconds, poll_key_cleanups, this);
    return;
  }
  KeyCleanup next = std::move(*ready);
  key_cleanups.erase(ready);
  forgetting = true;
  std::thread(forget_worker, std::move(next.gone), still_staying(next.staying, settings.servers))
      .detach();
}

void Form1::apply_key_cleanup(const rv::Ev& ev) {
  forgetting = false;
  if (!ev.text.empty()) {
    std::fprintf(stderr, "%s\n", ev.text.c_str());
    std::fflush(stderr);
    // A removal or move whose save failed is not stored: the key message must not hide it.
    const bool unsaved = !save_failure.empty();
    set_server_status(unsaved ? save_failure + "\n" + ev.text : ev.text, 1);  // the error colour
    set_message(unsaved ? save_failure + "  ·  " + ev.text : ev.text);
  }
  start_key_cleanup();
}

// Forgetting the host keys of a server that was removed or moved: on a worker thread,
// since the user's ssh configuration may make each look-up slow, and only after every
// ssh that was under way to that address has ended, since one of them could record the
// key again after the clean-up.
#include <FL/Fl.H>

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

}  // namespace

void Form1::poll_key_cleanups(void* form) { static_cast<Form1*>(form)->start_key_cleanup(); }

void Form1::forget_keys_later(const rv::Server& gone) {
  if (!live) return;
  key_cleanups.push_back({gone, ssh_claims.on(gone)});
  start_key_cleanup();
}

void Form1::start_key_cleanup() {
  Fl::remove_timeout(poll_key_cleanups, this);
  if (forgetting || key_cleanups.empty()) return;
  if (!rv::all_ended(key_cleanups.front().awaited)) {
    Fl::add_timeout(kClaimPollSeconds, poll_key_cleanups, this);
    return;
  }
  rv::Server gone = key_cleanups.front().gone;
  key_cleanups.pop_front();
  forgetting = true;
  // The servers as they are now (no passwords in memory): one added at the address
  // meanwhile keeps its key.
  std::thread(forget_worker, std::move(gone), settings.servers).detach();
}

void Form1::apply_key_cleanup(const rv::Ev& ev) {
  forgetting = false;
  if (!ev.text.empty()) {
    std::fprintf(stderr, "%s\n", ev.text.c_str());
    std::fflush(stderr);
    set_server_status(ev.text, 1);  // the error colour
    set_message(ev.text);
  }
  start_key_cleanup();
}

/*
 * Remembers each claim only through a weak pointer, so it ends by itself when its last holder lets
 * go, and all_ended can test the copies that on() handed out earlier.
 */
#include "app/ssh_claims.h"

#include <algorithm>

#include "engine/ssh/known_hosts.h"

namespace rv {

SshClaim SshClaims::claim(std::vector<Server> servers) {
  // Ended claims are swept only here; on() merely skips them.
  claims_.erase(std::remove_if(claims_.begin(), claims_.end(),
                               [](const SshClaimSeen& c) { return c.expired(); }),
                claims_.end());
  // An address is all a claim tells.
  for (Server& s : servers) s.password.clear();
  SshClaim held = std::make_shared<const std::vector<Server>>(std::move(servers));
  claims_.push_back(held);
  return held;
}

std::vector<SshClaimSeen> SshClaims::on(const Server& address) {
  std::vector<SshClaimSeen> out;
  for (const SshClaimSeen& seen : claims_) {
    const SshClaim held = seen.lock();
    if (!held) continue;
    for (const Server& s : *held) {
      if (!same_address(s, address)) continue;
      // The weak pointer goes out, not `held`, so the result keeps no claim alive; the break lists
      // a claim once even if two of its servers match.
      out.push_back(seen);
      break;
    }
  }
  return out;
}

bool all_ended(const std::vector<SshClaimSeen>& claims) {
  // True for an empty list: with no claims there is nothing to wait for.
  return std::all_of(claims.begin(), claims.end(),
                     [](const SshClaimSeen& c) { return c.expired(); });
}

}  // namespace rv

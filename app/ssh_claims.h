// Which workers may still run ssh to a server: each listing, test and run thread holds a
// claim on the servers it may reach, taken on the window's thread before it starts and
// dropped when it ends. A removed server's host keys are forgotten only once the claims
// on its address that were held at the removal have ended, so that no ssh under way
// records a key after the clean-up.
#pragma once

#include <memory>
#include <vector>

#include "engine/records.h"

namespace rv {

using SshClaim = std::shared_ptr<const std::vector<Server>>;
using SshClaimSeen = std::weak_ptr<const std::vector<Server>>;

// The window thread's register of claims; a worker only holds and drops its SshClaim,
// which is safe on any thread.
class SshClaims {
 public:
  // A claim on the servers, for the worker to hold until it ends.
  SshClaim claim(std::vector<Server> servers);
  // The claims held now on the server's address (rv::same_address).
  std::vector<SshClaimSeen> on(const Server& address);

 private:
  std::vector<SshClaimSeen> claims_;
};

// True when every one of the claims has ended.
bool all_ended(const std::vector<SshClaimSeen>& claims);

}  // namespace rv

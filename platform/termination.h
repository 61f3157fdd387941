// The requests to end that the system or a terminal sends the program (SIGTERM, SIGINT,
// SIGHUP): caught, so that the program ends its own way rather than on the spot.
#pragma once

namespace rv::platform {

// From now on SIGTERM, SIGINT and SIGHUP no longer end the program: each calls
// `on_request`, on a thread of the platform's own and never inside the signal handler,
// once per signal received. Only the first call sets the function.
void catch_termination(void (*on_request)());

}  // namespace rv::platform

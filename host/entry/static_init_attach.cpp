// The host's static initialisers run before main, after the console ranges are
// reserved, in the one order hosting/init gives them.
#include "hosting/init/static_inits.h"

namespace {
__attribute__((constructor(110))) void host_static_initialisers() { static_initialisers_run(); }
}  // namespace

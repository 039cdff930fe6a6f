// The king-of-the-star target (VORNAX_VS_KING_TARGET, 0 when unset or
// negative), as the level boot and the hit-cylinder pass read it.
#include "src/versus/vs_rules.h"
#include "src/versus/vs_rules_internal.h"

int vs_king_target() { return vs_settings().kingTarget; }

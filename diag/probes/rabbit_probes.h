// The rabbit probes: the swallow (VORNAX_DINNET_SWALLOW) marks the rabbit as
// eaten by the player and runs its held step once, so that the game's own
// eat branch arms the reward.
#pragma once

void probe_swallow(int frame);

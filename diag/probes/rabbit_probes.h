// The rabbit probes: the rabbit trigger (VORNAX_RABBIT_TRIGGER) makes the
// rabbit live, brings it to the player touched by the player and runs its
// frame until the rabbit's own code lets the player grab it, then traces the
// grab; the swallow (VORNAX_DINNET_SWALLOW) marks the rabbit as eaten by the
// player and runs its held step once, so that the game's own eat branch arms
// the reward.
#pragma once

void probe_rabbit_trigger(int frame);
void probe_swallow(int frame);

// The co-op probes and self-tests of the host frame (the per-slot lines of
// the adventure and the party, and the presence, ghost and party self-tests),
// run once a frame from the Player hooks of the game phase. Each switch is
// read once. Main thread only.
#pragma once

void coop_probes(int frame);

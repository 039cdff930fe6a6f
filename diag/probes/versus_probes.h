// The versus-mode probes: traces of the scores, the clock, the stars and
// markers, the players' hurtability and engine A's sprites, and three
// interventions (drop the king's star, place two players on top of each
// other, break the star markers). Each takes the host frame number; lines go
// to standard error under their tags with "f<frame>".
#pragma once

#include "hosting/types.h"

void probe_vs_king_drop(int frame);
void probe_vs_mercy(int frame);
void probe_vs_overlap(int frame);
// The king target (0 when king mode is off).
int probe_vs_breakall(int frame);
void probe_vs_score(int frame);
void probe_vs_timer(int frame);
void probe_vs_hud(int frame);
void probe_vs_stars(int frame);

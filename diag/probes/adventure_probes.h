// The adventure trigger and trace probes, each behind its own switch: they
// drive one part of the game into a state that is hard to reach by hand (a
// collect, a spawn, a hit) so that a scripted run sees the game's own code
// handle it, or trace one part of the game state frame by frame. Each takes the
// host frame number (the approach check none); lines go to standard error.
#pragma once

#include "hosting/types.h"

void probe_star_trigger(int frame);
void probe_feather_trigger(int frame);
void probe_key_spawn(int frame);
void probe_pilfro_spawn(int frame);
void probe_mercy_hit(int frame);
// The self-test of the linked angle-approach routine; once per process.
// Returns the number of failed cases (-1 when it did not run).
int probe_approach_check();
void probe_trace_cannon(int frame);
void probe_trace_msg(int frame);

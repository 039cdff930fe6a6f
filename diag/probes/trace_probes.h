// The per-frame traces of a star and of the rabbit's key (VORNAX_TRACE_STAR,
// VORNAX_TRACE_RABBITKEY with VORNAX_RKEY_EVERY): one line a frame while
// their actor lives (the key's skips the frames on which nothing it names
// changed), and the frames after it is gone.
#pragma once

void probe_trace_star(int frame);
void probe_trace_rabbit_key(int frame);

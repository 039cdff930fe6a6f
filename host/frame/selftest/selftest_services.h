// What the self-test needs of the game's image and of online play: the
// message-lock word the scripted savestate check watches, and one poll of the
// session's transport. Their stand-ins are in seams/game_data_words.cpp and
// seams/online_play.cpp.
#pragma once

#include "hosting/types.h"

u32& data_0209d660();

// What the scripted savestate check's watch mode watches in the castle
// overlay's data: the halfword at port_ov009_gap_0211222c+12, and the water
// animation's record with its id (null while the overlay is not mounted or its
// patch pass did not run).
u16* ss_watch_gap_halfword();
const u8* ss_watch_water_record();
const u16* ss_watch_water_id();

// Reports the actors VORNAX_SPAWN_ACTOR spawned ("[spawned]" lines).
void debug_spawn_report();

struct CommsTransport;
// Runs the transport's poll operation once.
void comms_transport_poll(CommsTransport* transport);

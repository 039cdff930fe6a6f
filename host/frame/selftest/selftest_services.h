// What the self-test needs of the game's image and of online play: the
// message-lock word the scripted savestate check watches (in the console image,
// host/frame/selftest/selftest_savestates.cpp; the castle overlay's words its
// watch mode watches come under the game data's keys), and one poll of the
// session's transport (its stand-in is in seams/online_play.cpp).
#pragma once

#include "hosting/types.h"
#include "src/player/player_host_views.h"

u32& data_0209d660();

// What the per-pass player lines read of the player: src/player/player_host_views.h.
// (The clip line's view, selftest_clip_view: src/player/player_host_views.h.)
// The live ambient-sound actors (profiles 187, 336, 343 and 344), at most
// `capacity` of them: their id, flags, area, place and view place (whole
// units), four words of their sound state, their range and the listener value
// the sound compares with it.
struct AmbientSoundView {
    const void* actor;
    u32 id, flags;
    s32 area;
    s32 pos[3], vp[3];
    s32 b4, b8, bc, c0;
    s32 range;
    s32 listener;
};
int ambient_sound_views(AmbientSoundView* out, int capacity);
// The four game words PORT_WATCH_HEAD watches; false when it is not set.
bool head_watch_words(u32 out[4]);

// Reports the actors VORNAX_SPAWN_ACTOR spawned ("[spawned]" lines).
void debug_spawn_report();

struct CommsTransport;
// Runs the transport's poll operation once.
void comms_transport_poll(CommsTransport* transport);

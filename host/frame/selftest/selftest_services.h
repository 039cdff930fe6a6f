// What the self-test needs of the game's image and of online play: the
// message-lock word the scripted savestate check watches, and one poll of the
// session's transport. Their stand-ins are in seams/game_data_words.cpp and
// seams/online_play.cpp.
#pragma once

#include "hosting/types.h"

u32& data_0209d660();

struct CommsTransport;
// Runs the transport's poll operation once.
void comms_transport_poll(CommsTransport* transport);

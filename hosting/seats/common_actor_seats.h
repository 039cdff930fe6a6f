// The seat of the black brick block, the one common class whose hosting row
// is still written beside the seats (src/framework/common_actor_seats.cpp):
// after the shared base table, its own 21, 22, 23, 24, 27 and 31. BRICK_BLOCK
// and BIG_BRICK_BLOCK objects share it. Every other common and castle-hub
// class is one row in its own header, and its seat builder, factory and table
// come from that row (hosting/units/hosting_unit.h).
#pragma once

#include "hosting/seats/slots.h"

void seat_BlackBrickBlock();
BgActorSeat& BlackBrickBlock_seat();

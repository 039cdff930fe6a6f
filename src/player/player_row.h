// The Player's registry row: its factory and the seat builder of its console
// table.
#pragma once

#include "hosting/actors/actor_registry.h"
#include "hosting/seats/player_console_seat.h"
#include "hosting/units/hosting_unit.h"

struct fBase_c;
// The Player's factory (src/framework/factories.cpp).
fBase_c* Player_Create();

struct Player_row : UnitRow {
    static constexpr UnitId ids[] = {{kPlayerClassId, "PLAYER", true}};
    static constexpr auto factory = &Player_Create;
    static constexpr auto seat_builder = &player_console_table_seat;
};

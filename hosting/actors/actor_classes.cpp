// The actor classes this build hosts. A class joins the table where its code,
// its SpawnInfo and its seat builder are hosted; until then the spawn gate
// refuses it ("not registered"). A row whose profile record or create function
// is not there yet is reported by the install and not seated.
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"

const ActorClassRow* actor_class_rows() {
    // Built on first use: the profile records are the game data's.
    static const ActorClassRow rows[] = {
        {kPlayerClassId, "PLAYER", player_spawn_info(), &player_create, &player_console_table_seat},
        {0, "", nullptr, nullptr, nullptr},
    };
    return rows;
}

// The recreation room's cupboard (RecRoomCupboard, actor 182
// "REC_ROOM_CUPBOARD"), through which the player reaches the minigames. It
// has no model of its own (the level's geometry draws it); five hit
// cylinders in a row along its front let the player address it. Addressed
// from the front, it turns the player toward itself, asks its question and,
// when the player accepts, sends the game to the minigame menu.
//
// Start: the factory (the ov058 unit's row, 540 bytes) and InitResources.
// Stop: none. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileCupboard = 182;
inline constexpr u32 kCupboardFactorySize = 540;
inline constexpr u32 kCupboardCylinders = 5;
inline constexpr s16 kCupboardMessage = 2825;

struct RecRoomCupboard : dActor_c {
    dCcAcPos_c cylinders[kCupboardCylinders];
    P32<Player> reader;
    u8 answered;
    s16 message;

    s32 InitResources();
    s32 Behavior();
    void Ask(Player* r);
    void PlaceCylinders();
};
static_assert(sizeof(RecRoomCupboard) <= kCupboardFactorySize);

// The ov058 unit: its traps name it. No model and nothing drawn: slots 3 and 9
// keep the bodies that return 1.
struct RecRoomCupboard_row : UnitRow {
    using cls = RecRoomCupboard;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCupboard, "REC_ROOM_CUPBOARD", true}};
    static constexpr u32 size = kCupboardFactorySize;
    using base = ActorRoot;
    using members = Members<&RecRoomCupboard::cylinders>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov058";
    using own = OwnSlots<Own<slot::InitResources, &RecRoomCupboard::InitResources>,
                         Own<slot::Behavior, &RecRoomCupboard::Behavior>>;
};

// The castle's large star door (daStarGate_c, actor 354 "STAR_DOOR"): it
// opens only after a number of stars (its kind's row of the star door
// table). The main character unlocks it once with its star action when
// enough stars are owned; other characters, or too few stars, get the row's
// message. Once unlocked it slides open whenever a player walks into it and
// makes the far side's area current. The door of 80 stars also opens from
// behind for anyone, and for the main character with enough stars without
// the action.
//
// Parameter word: bits 16-31 the kind (stored back into the word); the low
// bytes of the pitch and roll words name the two areas the door joins. A kind
// past the table, or a row whose opened bit names no bit of save word 1, is
// refused with one line.
//
// Start: the factory (the hosting row's, 280 bytes, zero-filled) and
// InitResources. Stop: CleanupResources gives back the model file. State:
// the actor's own fields; the leaf vector is shared by all star doors (the
// game's data gives it, with the model's reference). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/actors/castle/door.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

inline constexpr u16 kProfileStarDoor = 354;
inline constexpr u32 kStarDoorFactorySize = 400;
inline constexpr s8 kLastStarDoorStars = 80;

// One row of the star door table (6 bytes).
struct StarDoorKindRow {
    s8 stars;
    s8 openedBit;
    s16 messageMain;
    s16 messageOthers;
};
static_assert(sizeof(StarDoorKindRow) == 6);
struct StarDoorKindTable {
    const StarDoorKindRow* rows;
    u32 count;
};
// The four kinds: 12, 30, 50 and 80 stars (opened bits 5-8).
StarDoorKindTable star_door_kind_table();

enum StarDoorStateId : u32 {
    kStarDoorWait, kStarDoorTalking, kStarDoorStayClosed, kStarDoorUnlocking, kStarDoorOpenClose, kStarDoorStates
};

struct daStarGate_c : dActor_c {
    Model model;
    Vec3 playerLocal;
    Vec3 leafOffset;
    s32 swing;
    s32 swingTarget;
    P32<const ActorState> state;    // the current state's row (its enter and tick take the local player)
    u8 closeTimer;
    u8 modelHeld;   // host bookkeeping: the model file was taken
    u8 pad[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    StarDoorStateId StateId() const;

    void TickWait(Player* p);
    void EnterTalking(Player* p);
    void TickTalking(Player* p);
    void TickStayClosed(Player* p);
    void EnterUnlocking(Player* p);
    void TickUnlocking(Player* p);
    void EnterOpenClose(Player* p);
    void TickOpenClose(Player* p);

    bool PlayerAtDoor(const Player* p) const;
    bool PlayerBehind() const { return playerLocal.z <= 0; }
    // The kind's row (the kind was bounded by the table at creation).
    const StarDoorKindRow& Row() const { return star_door_kind_table().rows[param]; }
    bool IsLastDoor() const { return Row().stars == kLastStarDoorStars; }
    bool Open(Player* p);
};
static_assert(sizeof(daStarGate_c) <= kStarDoorFactorySize);

// The five states, in cell order (enter, tick); the local player is passed to
// both.
inline constexpr char kStarDoorStateTable[] = "StarDoor";
inline constexpr StateEntryArg<Player*>* kStarDoorCells[] = {
    nullptr,                                       state_routine<&daStarGate_c::TickWait>,
    state_routine<&daStarGate_c::EnterTalking>,    state_routine<&daStarGate_c::TickTalking>,
    nullptr,                                       state_routine<&daStarGate_c::TickStayClosed>,
    state_routine<&daStarGate_c::EnterUnlocking>,  state_routine<&daStarGate_c::TickUnlocking>,
    state_routine<&daStarGate_c::EnterOpenClose>,  state_routine<&daStarGate_c::TickOpenClose>};

struct daStarGate_c_row : UnitRow {
    using cls = daStarGate_c;
    static constexpr auto probe_model = &daStarGate_c::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileStarDoor, "STAR_DOOR", true}};
    static constexpr u32 size = 400;
    using base = ActorRoot;
    using members = Members<&daStarGate_c::model>;
    static constexpr char probe_name[] = "STAR_DOOR";
    using states = States<ByRowNumber<&daStarGate_c::state>, ActorState, kStarDoorStates, kStarDoorStateTable,
                          HostCells<kStarDoorCells>>;
    using own = OwnSlots<MainSlots<daStarGate_c>, ProbedRender<&daStarGate_c::Render>>;
};

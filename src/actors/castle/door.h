// The hinged door between two areas (Door, actor 353 "DOOR"), above all in
// the castle. A door may ask for a number of stars, a key the player found,
// or a special key that frees another playable character; a locked door
// shows its message, unlocking plays the key or star action, and opening
// plays the door's animation while the player walks through and makes the
// far side's area current.
//
// Parameter word: bits 16-31 the kind (a row of the door kind table, stored
// back into the word); the low bytes of the pitch and roll words name the two
// areas the door joins (behind, in front). A kind past the table, or a row
// whose key or opened bit names no bit of its save word, is refused with one
// line (the door is not created).
//
// Start: the factory (the hosting row's) and InitResources. Stop:
// CleanupResources gives back the files and deletes the lock model. State:
// the actor's own fields and its state record; the kind table and the lock
// models are the game's data, the animation's reference (file 39944) a word
// of the image. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileDoor = 353;
inline constexpr u32 kDoorFactorySize = 360;

// One row of the door kind table (16 bytes): the model file, an extra model
// file (null: none), the requirement (negative: a key door; else stars), the
// key bit (negative: none), the opened bit, a byte, the message.
struct DoorKindRow {
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> extraModel;
    s8 requirement;
    s8 keyBit;
    s8 openedBit;
    u8 flag;
    s16 message;
    u16 pad;
};
static_assert(sizeof(DoorKindRow) == 16);
// The door kind table of the game's data, one row a kind (17 kinds, 0-16);
// no rows when the build has none (no door is created).
struct DoorKindTable {
    const DoorKindRow* rows;
    u32 count;
};
DoorKindTable door_kind_table();

enum DoorStateId : u32 {
    kDoorClosed, kDoorMessage, kDoorAfterMessage, kDoorStarUnlock, kDoorKeyUnlock, kDoorOpening,
    kDoorCharacterOpening, kDoorArrival, kDoorFinishing, kDoorStates
};

struct Door : dActor_c {
    ModelAnim model;
    s32 frameMark;
    P32<Model> lockModel;           // the kind's extra model (allocated)
    P32<SharedFilePtr> lockFile;
    P32<const ActorState> state;    // the current state's row (its enter and tick take the local player)
    u8 keyVariant;                  // 0, or 1-5 for the character doors
    u8 openingByte;
    u8 musicStep;
    u8 characterDoor;               // the character-door flag of a key unlock
    Vec3 interactPoint;
    Vec3 playerLocal;               // x sideways, y up, z through the door
    // Host bookkeeping: what the door took.
    u8 modelHeld, animHeld, lockHeld, extraHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    DoorStateId StateId() const;
    u32 Kind() const { return param; }
    // The kind's row (the kind was bounded by the table at creation).
    const DoorKindRow& Row() const;

    // The states' parts.
    void TickClosed(Player* p);
    void EnterMessage(Player* p);
    void TickMessage(Player* p);
    void TickAfterMessage(Player* p);
    void TickStarUnlock(Player* p);
    void EnterKeyUnlock(Player* p);
    void TickKeyUnlock(Player* p);
    void EnterOpening(Player* p);
    void EnterCharacterOpening(Player* p);
    void TickOpening(Player* p);
    void TickCharacterKey(Player* p);
    void EnterArrival(Player* p);
    void TickFinishing(Player* p);

    bool PlayerAtDoor(const Player* p) const;
    bool PlayerBehind() const { return playerLocal.z <= 0; }
    // The shared opening step: the player's door action, then `next`.
    bool Open(Player* p, DoorStateId next);
    void UpdatePlayerLocal(const Player* p);
};
static_assert(sizeof(Door) <= kDoorFactorySize);

// The door class's state row of an id (null past the last state, or before
// the class is seated).
const ActorState* door_state_row(DoorStateId id);

// The door-space position of a point: RotY(-yaw) applied to (point - origin).
Vec3 door_space(const Vec3& origin, u16 yaw, const Vec3& point);
// Whether a door-space position is within the reach (|x|, |y|, |z|) and the
// player's yaw within 45 degrees of facing through the door from its side.
bool door_reach(const Vec3& local, fx32 x, fx32 y, fx32 z, u16 door_yaw, u16 player_yaw);
// The camera's step after a door for player n: only for the local player and
// while no level change is pending.
void CameraStepAfterDoor(int player);
// The input-hold byte of every player slot's input record := 5.
void HoldAllPlayerInputs();
// The local player (null: none).
Player* door_local_player();

// The nine states, in cell order (enter, tick); the local player is passed to
// both.
inline constexpr char kDoorStateTable[] = "Door";
inline constexpr StateEntryArg<Player*>* kDoorCells[] = {
    nullptr,                                        state_routine<&Door::TickClosed>,
    state_routine<&Door::EnterMessage>,             state_routine<&Door::TickMessage>,
    nullptr,                                        state_routine<&Door::TickAfterMessage>,
    nullptr,                                        state_routine<&Door::TickStarUnlock>,
    state_routine<&Door::EnterKeyUnlock>,           state_routine<&Door::TickKeyUnlock>,
    state_routine<&Door::EnterOpening>,             state_routine<&Door::TickOpening>,
    state_routine<&Door::EnterCharacterOpening>,    state_routine<&Door::TickCharacterKey>,
    state_routine<&Door::EnterArrival>,             state_routine<&Door::TickOpening>,
    nullptr,                                        state_routine<&Door::TickFinishing>};

struct Door_row : UnitRow {
    // The door animation's file reference (file id 39944).
    using module_data = RowModuleData<NoModule, FileNumbers<39944>>;
    using cls = Door;
    static constexpr auto probe_model = &Door::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileDoor, "DOOR", true}};
    static constexpr u32 size = 360;
    using base = ActorRoot;
    using members = Members<&Door::model>;
    static constexpr char probe_name[] = "DOOR";
    using states = States<ByRowNumber<&Door::state>, ActorState, kDoorStates, kDoorStateTable, HostCells<kDoorCells>>;
    using own = OwnSlots<MainSlots<Door>, ProbedRender<&Door::Render>>;
};

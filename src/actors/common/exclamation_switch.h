// The floor switches (ExclamationSwitch): actors 11 "EXCLAMATION_SWITCH",
// which holds an event bit of the level while it is pressed, and 12
// "STAR_SWITCH", which shows a hidden POWER_STAR for a time with a ticking
// sound and a music fade. A player presses one by standing on it for five
// frames or by a ground pound; its own mesh sinks with it.
//
// Parameter word (exclamation switch): bits 0-1 the kind (0 stays pressed, 1
// springs back when left, 2 and 3 timed), bits 3-6 the event bit, byte 1 the
// duration in tens of frames (0 and 255: 400 frames). Star switch: byte 0
// the star number (255 read as 0), byte 1 the duration; always timed.
//
// Start: the factory (the hosting row's, 852 bytes) and InitResources. Stop:
// CleanupResources takes the mesh out of the world and gives back the files
// it took. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "hosting/seats/level_common_seats.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileExclamationSwitch = 11, kProfileStarSwitch = 12;
inline constexpr u32 kSwitchFactorySize = 852;
inline constexpr u8 kSwitchSettleFrames = 5;

enum SwitchState : s32 { kSwitchUp = 0, kSwitchPressing, kSwitchDown, kSwitchRising, kSwitchTimedOut };

struct ExclamationSwitch : dBgActor_c {
    Vec3 scale;
    fx32 pressOffset;   // how far the model and the mesh are lowered
    u16 counter;        // frames in the current state
    s16 duration;
    s32 kind;
    s32 stateIndex;     // SwitchState
    u32 starId;
    P32<dActor_c> star;
    u8 set;             // 0 exclamation, 1 star: model and collision file
    u8 musicFlag;
    u8 eventBit;
    u8 settleTimer;
    u8 pressed;         // set by the mesh's touch, cleared every frame
    u8 starNumber;
    s8 ownArea;
    u8 filesHeld;       // host bookkeeping: bits 0-1 the set's files, 2-4 the star switch's
    s32 musicTarget;
    // The looping-sound handle of the ticking (0 none), in what the factory's
    // block leaves after the switch's own fields.
    u32 tickSound;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnGroundPounded(Player* pounder);
    // The body of every enter cell.
    void EnterRow(s32 state);
    // The duration of a duration byte: byte x 10 frames, 400 for 0 and 255.
    static s16 DurationOf(u8 byte);
    // The mesh's touch: a player within 152.0 that is not in water (in water
    // only in its giant form or sunk) presses the switch.
    static void OnTouch(dBgW* mesh, dActor_c* owner, dActor_c* toucher);
};
static_assert(sizeof(ExclamationSwitch) <= kSwitchFactorySize);
inline constexpr u32 kSwitchStates = 5;

// Proves the five rows the module's static initialiser copies into its data
// against the cartridge's ten cells and seats them ("FATAL: ExclamationSwitch
// state record %d: ..." on a cell that differs), or binds host rows in a build
// whose tables give none (keys exclamation_switch.states and .state_words).
void exclamation_switch_state_seat(StateTable<ActorState>& table);
inline constexpr char kSwitchStateTable[] = "ExclamationSwitch";


struct ExclamationSwitch_row : LevelCommonSolidRow {
    using cls = ExclamationSwitch;
    static constexpr UnitId ids[] = {{kProfileExclamationSwitch, "EXCLAMATION_SWITCH", true},
                                     {kProfileStarSwitch, "STAR_SWITCH", false}};
    static constexpr u32 size = 852;
    using base = BgActorRoot;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    using states = States<ByIndex<&ExclamationSwitch::stateIndex>, ActorState, kSwitchStates, kSwitchStateTable,
                          SeatWith<&exclamation_switch_state_seat>>;
    static constexpr char probe_name[] = "EXCLAMATION_SWITCH";
    using own = OwnSlots<MainSlots<ExclamationSwitch>, ProbedRender<&ExclamationSwitch::Render>,
                         OwnThenZero<slot::OnGroundPounded, &ExclamationSwitch::OnGroundPounded>>;
};

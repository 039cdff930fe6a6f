// The blue coin switch (daObjBC_Switch_c, actor 10 "BLUE_COIN_SWITCH"): the
// floor switch a ground pound presses. Pressed, it sinks into the floor,
// sets its event bit (the level's blue coins of that bit appear), and runs
// its time with a ticking sound and lowered music; the time ends early once
// no blue coin is left, and the switch then goes for good.
//
// Parameter word: bits 0-3 the event bit, bits 8-15 the duration in tenths
// of a second (0 and 255: 250 frames).
//
// Start: the factory (the hosting row's, 816 bytes) and InitResources. Stop:
// CleanupResources takes the mesh out and gives back its two files. State:
// the actor's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct dBgW;

inline constexpr u16 kProfileBlueCoinSwitch = 10;
inline constexpr u32 kBlueCoinSwitchFactorySize = 816;

struct daObjBC_Switch_c : dBgActor_c {
    fx32 sunkY;
    u16 timer;       // frames left of the blue-coin time (0 not running)
    u16 duration;
    u8 pressed;
    u8 eventBit;
    s8 homeArea;
    u8 filesHeld;    // host bookkeeping: bit 0 the model, bit 1 the mesh
    u32 tickSound;   // the looping-sound handle of the ticking (0 none)

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The mesh's touch: a player at the first step of its ground pound
    // presses the switch.
    static void OnRider(dBgW* mesh, dActor_c* owner, dActor_c* toucher);
    // The duration of a duration byte: byte x 10 frames, 250 for 0 and 255.
    static u16 DurationOf(u8 byte);
};
static_assert(sizeof(daObjBC_Switch_c) <= kBlueCoinSwitchFactorySize);


struct daObjBC_Switch_c_row : UnitRow {
    using cls = daObjBC_Switch_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileBlueCoinSwitch, "BLUE_COIN_SWITCH", true}};
    static constexpr u32 size = 816;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLUE_COIN_SWITCH";
    static constexpr auto census_target = &dbgactor_destroy;
    using own =
        OwnSlots<OwnSlots<MainSlots<daObjBC_Switch_c>, ProbedRender<&daObjBC_Switch_c::Render>>,
                 Empty<slot::OnPendingDestroy>>;
};

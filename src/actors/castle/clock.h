// The big clock of the castle's second floor (level 5): two hands
// (daObjClock_c: "CLOCK_HAND_SHORT" 292, "CLOCK_HAND_LONG" 293) and the
// pendulum (daObjClockHuriko_c, "CLOCK_PENDULUM" 294). The hands turn at
// their own rates and the pendulum swings with a tick at each end; all
// three stop while a level change is pending (the player jumped into the
// clock), and the long hand's angle then sets the course entry mode the
// clock-tower course reads for its speed.
//
// Start: the factories (296 bytes each, cleared) and InitResources. Stop:
// none of their own; CleanupResources gives back the model. State: the
// actors' own fields and the course entry mode byte; the module's file
// references in a band of the image, the hands' turn rates its data (without
// them the hands stand). Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileClockShort = 292, kProfileClockLong = 293, kProfilePendulum = 294;
inline constexpr u32 kClockFactorySize = 296;
inline constexpr u8 kLongHand = 0, kShortHand = 1;

struct daObjClock_c : dActor_c {
    Model model;
    u8 hand;
    u8 fileHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjClock_c) <= kClockFactorySize);

struct daObjClockHuriko_c : dActor_c {
    Model model;
    s16 swingSpeed;
    u8 fileHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjClockHuriko_c) <= kClockFactorySize);

// The course entry mode (0-3) the long hand sets while a level change is
// pending; the clock-tower course's objects read it.
u8& clock_course_entry_mode();
// The mode of a long hand at `roll`: by -roll, 3 below 0x2000 or from 0xe000,
// 0 below 0x6000, 2 below 0xa000, else 1.
u8 clock_mode_of(u16 roll);


// The module's file references, the module data of both rows: its two-entry
// table by hand (the long hand 1457, the short hand 1458) and the pendulum's
// 1459.
using Ov013Files = RowModuleData<NoModule, FileNumbers<1457, 1458, 1459>>;

inline constexpr char kOv013Word[] = "ov013";
// The ov013 unit: its traps name it.
struct daObjClock_c_row : CompiledHubRow<kOv013Word> {
    using module_data = Ov013Files;
    using cls = daObjClock_c;
    static constexpr auto probe_model = &daObjClock_c::model;
    static constexpr UnitId ids[] = {{kProfileClockShort, "CLOCK_HAND_SHORT", true},
                                     {kProfileClockLong, "CLOCK_HAND_LONG", false}};
    static constexpr u32 size = kClockFactorySize;
    using members = Members<&daObjClock_c::model>;
    static constexpr char probe_name[] = "CLOCK_HAND";
    using own = OwnSlots<MainSlots<daObjClock_c>, ProbedRender<&daObjClock_c::Render>>;
};

struct daObjClockHuriko_c_row : CompiledHubRow<kOv013Word> {
    using module_data = Ov013Files;
    using cls = daObjClockHuriko_c;
    static constexpr auto probe_model = &daObjClockHuriko_c::model;
    static constexpr UnitId ids[] = {{kProfilePendulum, "CLOCK_PENDULUM", true}};
    static constexpr u32 size = kClockFactorySize;
    using members = Members<&daObjClockHuriko_c::model>;
    static constexpr char probe_name[] = "CLOCK_PENDULUM";
    using own = OwnSlots<MainSlots<daObjClockHuriko_c>,
                         ProbedRender<&daObjClockHuriko_c::Render>>;
};

// A live minigame for the framework's helpers: a scene record in the console's
// main memory (where the framework looks for its current minigame),
// constructed by the framework's own construction over the base's table, with
// the scene kind (slot 26) and the canvas brush (slot 34) of the test's
// choosing, the current launch row's score type and cap, and the dual-screen
// base's screen selector. Destroyed (no longer current) when the fixture ends.
#pragma once

#include <cstdint>
#include <cstring>

#include "qvo/io/io.h"

#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_base.h"

struct LiveMinigame {
    static inline s32 kind = kMgScene2D;
    static inline int brush_calls = 0;
    static inline s32 brush_points[64][2];

    static s32 scene_kind(dScMgBase_c*) { return kind; }
    static void count_brush(dScMgBase_c* self, s32 x, s32 y, s32, s32) {
        if (brush_calls < 64) {
            brush_points[brush_calls][0] = x;
            brush_points[brush_calls][1] = y;
        }
        ++brush_calls;
        (void)self;
    }

    struct alignas(16) Record {
        dScMgBase_c base;
        u32 pad;
        s32 selector;  // +0x4664
        u8 rest[0x100];
    };
    static_assert(offsetof(Record, selector) == kMgScreenSelectorOffset);

    // A place of main memory no test of the framework's helpers uses else.
    static constexpr u32 kRecordAt = 0x02300000;
    static Record& record_at() { return *reinterpret_cast<Record*>(std::uintptr_t{kRecordAt}); }
    static inline MgBaseSeat seat;

    Record& record = (io_init(), record_at());
    dScMgBase_c* scene = &record.base;

    // record_index: spawn byte 1; score_type / cap: launch words 2 and 3.
    explicit LiveMinigame(u32 record_index = 0, u32 score_type = 1, u32 cap = 0, s32 scene_kind_now = kMgScene2D,
                          bool counting_brush = false) {
        kind = scene_kind_now;
        brush_calls = 0;
        std::memset(&record, 0, sizeof(Record));
        MgLaunchRow& row = mg_current_launch_row();
        std::memset(&row, 0, sizeof row);
        row.word[0] = 375;
        row.word[2] = score_type;
        row.word[3] = cap;
        mg_base_seat_into(seat);
        seat.put<mg_slot::GetSceneKind>(entry<mg_slot::GetSceneKind, &LiveMinigame::scene_kind>);
        if (counting_brush) seat.put<mg_slot::WriteBgTiles>(entry<mg_slot::WriteBgTiles, &LiveMinigame::count_brush>);
        record.base.profileId = 375;
        record.base.param = record_index << 8;
        scene->Construct(seat);
    }
    ~LiveMinigame() { scene->Destroy(); }
    LiveMinigame(const LiveMinigame&) = delete;
    LiveMinigame& operator=(const LiveMinigame&) = delete;

    void select(s32 selector) { record.selector = selector; }
};

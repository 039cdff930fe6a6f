// The cave module's 19 state cells on a set of their own: each cell proved
// against the cartridge's word and seated with its host routine once only
// (a second run of the preparation leaves the cells alone), the live tables
// of the masked shooter and the bat copied from the seated cells row by row,
// a cell whose word or adjustment is not the cartridge's stopping the start
// with its line, and a build without the cells running the classes from
// host rows of the same routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hosting/p32.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/actors/enemy/duskflap.h"
#include "src/actors/enemy/masklet.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace cave_module_states_test {

using ::testing::HasSubstr;

struct Cells {
    StateMemberFn cells[kOv065StateCells];
    u32 words[kOv065StateCells];
    ActorState masklet[4], duskflap[4];
};
Cells g;

constexpr u32 word_of(u32 i) { return 0x0211E000 + 0x40 * i; }
u32 entry_word(StateEntry* e) { return p32_narrow(reinterpret_cast<const void*>(e)); }

void arm(TestGameData& data) {
    g = {};
    for (u32 i = 0; i < kOv065StateCells; ++i) g.cells[i] = {word_of(i), 0}, g.words[i] = word_of(i);
    data.bind("cave.state_cells", g.cells).bind("cave.state_words", g.words).bind("masklet.states", g.masklet)
        .bind("duskflap.states", g.duskflap);
}

TEST(Ov065StateRecordCheck, EachCellIsSeatedOnceAndTheLiveRowsAreCopiedFromTheSeatedCells) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TestGameData data;
        arm(data);
        ov065_state_record_check();
        for (u32 i = 0; i < kOv065StateCells; ++i) {
            c.eq_hex(g.cells[i].function, entry_word(kOv065CellEntries[i]), "cell " + std::to_string(i));
            c.eq(g.cells[i].adjustment, 0, "cell " + std::to_string(i) + "'s adjustment");
        }
        // Run again (the preparation of a second class): a changed cell is not
        // looked at again.
        g.cells[4] = {0x02199999, 8};
        ov065_state_record_check();
        c.eq_hex(g.cells[4].function, 0x02199999u, "the guard keeps the second run off the cells");
        g.cells[4] = {entry_word(kOv065CellEntries[4]), 0};
        cave_module_state_tables();
        for (u32 r = 0; r < 4; ++r) {
            c.eq_hex(g.masklet[r].init.function, entry_word(kMaskletCellEntries[2 * r]), "shooter row enter");
            c.eq_hex(g.masklet[r].main.function, entry_word(kMaskletCellEntries[2 * r + 1]), "shooter row tick");
            c.eq_hex(g.duskflap[r].init.function, entry_word(kDuskflapCellEntries[2 * r]), "bat row enter");
            c.eq_hex(g.duskflap[r].main.function, entry_word(kDuskflapCellEntries[2 * r + 1]), "bat row tick");
        }
        // The classes' seats bind their tables to the live rows.
        StateTable<ActorState> shooter{"daYurei_Bokur_c", 4}, bat{"Duskflap", 4};
        masklet_state_table_seat(shooter);
        duskflap_state_table_seat(bat);
        c.expect(shooter.rows == g.masklet && bat.rows == g.duskflap, "the seats bind the live rows");
    });
}

TEST(Ov065StateRecordCheckDeathTest, ACellThatIsNotTheCartridgesStopsTheStartWithItsLine) {
    struct Case {
        u32 cell;
        StateMemberFn holds;
        const char* line;
    };
    const Case cases[] = {
        {5, {0x0211E999, 0},
         "FATAL: ov065 state 5: the mount holds 0211e999/00000000, the ROM's own record says 0211e140/0 -- WRONG BYTES"},
        // The right word with an adjustment is refused too.
        {17, {word_of(17), 4},
         "FATAL: ov065 state 17: the mount holds 0211e440/00000004, the ROM's own record says 0211e440/0 -- WRONG BYTES"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_DEATH(
            {
                TestGameData data;
                arm(data);
                g.cells[k.cell] = k.holds;
                ov065_state_record_check();
            },
            k.line);
    }
}

TEST(Ov065StateRecordCheck, ABuildWithoutTheCellsSaysSoOnceAndTheClassesRunFromHostRows) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TestGameData data;
        testing::internal::CaptureStderr();
        ov065_state_record_check();
        const std::string said = testing::internal::GetCapturedStderr();
        c.expect(said.find("[ov065] this build's tables give no ov065 state cells") != std::string::npos, said);
        StateTable<ActorState> shooter{"daYurei_Bokur_c", 4}, bat{"Duskflap", 4};
        masklet_state_table_seat(shooter);
        duskflap_state_table_seat(bat);
        c.expect(shooter.rows != nullptr && bat.rows != nullptr, "both tables bound");
        if (!shooter.rows || !bat.rows) return;
        for (u32 r = 0; r < 4; ++r) {
            c.eq_hex(shooter.rows[r].init.function, entry_word(kMaskletCellEntries[2 * r]), "host shooter enter");
            c.eq_hex(shooter.rows[r].main.function, entry_word(kMaskletCellEntries[2 * r + 1]), "host shooter tick");
            c.eq_hex(bat.rows[r].init.function, entry_word(kDuskflapCellEntries[2 * r]), "host bat enter");
            c.eq_hex(bat.rows[r].main.function, entry_word(kDuskflapCellEntries[2 * r + 1]), "host bat tick");
        }
    });
}

// The forward velocity of the shooter's and the bat's steps and shots.
TEST(MaskletForward, TheSpeedIsTurnedByThePitchThenTheYaw) {
    struct Case {
        u16 yaw, pitch;
        Vec3 want;
    };
    const Case cases[] = {{0, 0, {0, 0, 0xA000}},
                          {0x4000, 0, {0xA000, 0, 0}},
                          {0x8000, 0, {0, 0, -0xA000}},
                          {0, 0x4000, {0, -0xA000, 0}},
                          {0, 0xC000, {0, 0xA000, 0}}};
    for (const Case& k : cases) {
        const Vec3 v = masklet_forward(0xA000, k.yaw, k.pitch);
        EXPECT_NEAR(v.x, k.want.x, 2) << k.yaw << "/" << k.pitch;
        EXPECT_NEAR(v.y, k.want.y, 2) << k.yaw << "/" << k.pitch;
        EXPECT_NEAR(v.z, k.want.z, 2) << k.yaw << "/" << k.pitch;
    }
}

}  // namespace cave_module_states_test

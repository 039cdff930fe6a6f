// The versus probe, reached through the conductor's per-frame step: its switch
// off and on, its lines over real Player records in the game's player table,
// the entrance count printed once, and the slots it reads bounded (sixteen
// players, four live flags, four controller records).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/player/player_table.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/fanout.h"
#include "src/framework/soft_reset.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "tests/support/boot_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kSlots = 16;

// The players, seated in the game's player table as the level's entrance
// loader seats them.
alignas(16) u8 g_blocks[kSlots][sizeof(Player)];
alignas(4) u8 g_entrances[6 * 16];

Player* seat(int slot) {
    auto* p = reinterpret_cast<Player*>(g_blocks[slot]);
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    game_player_actor_set(slot, p);  // the game's player table
    return p;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char line[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    return line;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two players of a versus match: slot 0 Pello standing, slot 2 Dinnet (this
// console) mid-state, touched by the other, holding keys; and a wide session's
// sixteenth slot, past the game's four controller records.
void seat_match() {
    fanout_reset_for_tests();  // no pad word of an earlier test
    Player* a = seat(0);
    a->mPlayerNo = 0;
    a->mCharacter = 0;
    a->position = {0x1000, -0x2000, 0x7FFF000};
    a->rotation[1] = 0x8000;
    a->mVsPaletteWord = 0;

    Player* b = seat(2);
    b->mPlayerNo = 2;
    b->mCharacter = 0xFB;  // the character is the low three bits
    b->position = {-4096, 40960, 123};
    b->rotation[1] = 0x4321;
    b->mBodyCyl.hitFlags = 0x400000;
    b->mCurrentState = P32<PlayerState>::from_raw(0x0209A1B0);
    b->mTimer = 37;
    b->mVsPaletteWord = 0x0C1A4;

    Player* c = seat(15);
    c->mPlayerNo = 3;
    c->mCharacter = 1;

    fanout_words().pad[2] = {0x0103, 0x0001};
    fanout_words().pad[15] = {0x0040, 0};
    const u32 drag = 0xFFF60014;  // drag (20, -10)
    std::memcpy(PlayerTable_GameRecord(2), &drag, 4);

    game_player_count_set(3);
    local_player_index_set(2);
    for (int s = 0; s < 4; ++s) player_seat_bytes_set(s, s == 1 ? 0 : 1, static_cast<u8>(s));  // seat 1 stands aside
    level_object_state().tables[1] = {g_entrances, 6, 0};
}

}  // namespace


namespace {

TEST(VersusProbe, WithoutTheSwitchTheStepPrintsNothing) {
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record&) {
        seat_match();
        for (int f = 0; f < 3; ++f) comms_frame_step(f);
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("[vs]")));
}

TEST(VersusProbe, EachFramePrintsTheSessionAndEverySlotOfThePlayerTable) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_VS_PROBE", ""}}, r, [](Record&) {
        seat_match();
        comms_frame_step(7);
        comms_frame_step(8);
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string& e = run.err;

    // The session line, then the entrance count once, then the sixteen slots.
    const std::vector<std::string> frame7 = {
        "[vs] f7 count=3 me=2 live=1,0,1,1\n",
        "[vs] entrance records on this level: 6 (player i spawns from record p3+i)\n",
        format("[vs] f7 slot0 actor=%p no=0 char=0 pos=(4096,-8192,134213632) touched=0 pad=0000 ctrl0=00000000 "
               "ang=8000 state=00000000 st_timer=0 pal=0\n",
               static_cast<void*>(g_blocks[0])),
        "[vs] f7 slot1 actor=NULL\n",
        format("[vs] f7 slot2 actor=%p no=2 char=3 pos=(-4096,40960,123) touched=4194304 pad=0103 ctrl0=fff60014 "
               "ang=4321 state=0209a1b0 st_timer=37 pal=49572\n",
               static_cast<void*>(g_blocks[2])),
        "[vs] f7 slot3 actor=NULL\n",
    };
    std::size_t at = 0;
    for (const std::string& line : frame7) {
        const std::size_t found = e.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << e;
        at = found + line.size();
    }
    for (int slot = 4; slot < 15; ++slot) EXPECT_THAT(e, HasSubstr(format("[vs] f7 slot%d actor=NULL\n", slot)));
    EXPECT_THAT(e, HasSubstr("[vs] f8 count=3 me=2 live=1,0,1,1\n"));
    EXPECT_THAT(e, HasSubstr(format("[vs] f8 slot2 actor=%p no=2 char=3", static_cast<void*>(g_blocks[2]))));
    EXPECT_EQ(count_of(e, "[vs] entrance records"), 1) << "the entrance count is printed the first time only";
    EXPECT_EQ(count_of(e, "[vs] f7 slot"), 16);
    EXPECT_EQ(count_of(e, "[vs] f8 slot"), 16);
}

TEST(VersusProbe, TheSixteenthSlotHasAPadWordButNoControllerRecord) {
    Record r;
    ChildRun run = run_boot_child({{"VORNAX_VS_PROBE", "1"}}, r, [](Record&) {
        seat_match();
        // Whatever lies past the game's four controller records is not read.
        for (int i = 0; i < 4; ++i) std::memset(PlayerTable_GameRecord(i), 0xEE, kPlayerGameRecordBytes);
        comms_frame_step(1);
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(format("[vs] f1 slot15 actor=%p no=3 char=1 pos=(0,0,0) touched=0 pad=0040 "
                                          "ctrl0=00000000 ang=0000 state=00000000 st_timer=0 pal=0\n",
                                          static_cast<void*>(g_blocks[15]))));
    EXPECT_THAT(run.err, HasSubstr("[vs] f1 slot0 actor="));
    EXPECT_THAT(run.err, HasSubstr("ctrl0=eeeeeeee"));
    EXPECT_THAT(run.err, Not(HasSubstr("slot16")));
}

}  // namespace

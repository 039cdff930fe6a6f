// The Stage's record and its reference boot over synthetic levels: what
// Stage::InitResources leaves in the level bytes, the stage globals, the fog
// records, the layer masks, the per-level resets, the skybox and the areas;
// the boot's sequence and music choices; and the teardown that gives back
// every heap block.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/level/level_services.h"
#include "hosting/seats/stage_seat.h"
#include "src/stage/stage_row.h"
#include "hosting/seats/stage_services.h"
#include "qvo/io/io.h"
#include "src/actors/common/power_star.h"
#include "src/camera/camera_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_boot_steps.h"
#include "tests/src/stage/stage_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace {

using namespace stagetest;

constexpr s32 kNoWater = static_cast<s32>(0x80000000u);

u32 free_bytes(Heap* heap) { return heap_total_free(heap); }

class StageBoot : public StageTest {};

TEST_F(StageBoot, TheRecordIsBuiltUnderTheStageTableAndGivesBackItsStorage) {
    run_low([&] {
        const u32 before = free_bytes(heap);
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->seat, ProcessUnit<Stage_row>::table().address());
        EXPECT_EQ(stage->flags & 0x05, 0x05) << "bits 0 and 2 of the flag byte";
        EXPECT_EQ(stage->mLevelModel.seat, stage->mLevelModel.seat) << "the level model is constructed";
        EXPECT_NE(stage->mLevelModel.seat, 0u);
        EXPECT_NE(stage->mCollision.seat, 0u) << "the collision mesh is constructed";
        EXPECT_EQ(stage->mSkybox.get(), nullptr);
        EXPECT_EQ(stage->mBooted, 0);
        EXPECT_LT(free_bytes(heap), before);
        stage->Destroy();
        EXPECT_EQ(stage->seat, dbase_seat().address()) << "the process base ends on dBase_c's table";
        Memory::FreeToHeap(stage, heap);
        EXPECT_EQ(free_bytes(heap), before);
    });
}

TEST_F(StageBoot, ANullAllocationBuildsNoStage) {
    run_low([&] {
        // A heap with no room left for the record, that answers null.
        void* filler = Memory::AllocFromHeap(free_bytes(heap) - 64, 4, heap);
        ASSERT_NE(filler, nullptr);
        const auto flags = heap->flags;
        heap->flags &= ~kHeapCrashOnFailure;
        EXPECT_EQ(Stage::Create(), nullptr);
        heap->flags = flags;
        Memory::FreeToHeap(filler, heap);
    });
}

struct BootCase {
    const char* name;
    int pending, current;
    u8 reason, versus, act;
    u8 areas;
    u32 skybox;
    int fog_entries;   // entries written to the fog list (kind 1, then kind 0)
    bool reset;        // the per-level counters are cleared
    bool coins_kept;   // the coins survive the reset
    bool skybox_made;
};

TEST_F(StageBoot, TheBootLeavesTheLevelBytesGlobalsFogAndResetsOfTheLevel) {
    const BootCase cases[] = {
        // Two areas, a fog entry and a skybox; the same course keeps everything.
        {"same course, two areas, fog, skybox", 1, 1, 0, 0, 1, 2, 1, 1, false, true, true},
        {"another course resets coins and stars", 6, 1, 0, 0, 1, 2, 0, 0, true, false, false},
        {"levels 36..49 of the six reset the stars, keep the coins", 36, 36, 0, 0, 1, 1, 0, 2, true, true, false},
        {"level 49", 49, 49, 0, 0, 1, 0, 0, 0, true, true, false},
        {"level 37 is not one of the six", 37, 37, 0, 0, 1, 0, 0, 0, false, true, false},
        {"entry mode 2 resets", 1, 1, 2, 0, 1, 1, 0, 0, true, false, false},
        {"entry mode 1 to another course keeps the coins", 6, 1, 1, 0, 1, 1, 0, 0, true, true, false},
        {"a versus match resets the coins", 51, 51, 0, 1, 2, 1, 0, 0, true, false, false},
        {"a skybox id past the table means none", 1, 1, 0, 0, 1, 1, 7, 0, false, true, false},
        {"no areas", 1, 1, 0, 0, 1, 0, 0, 0, false, true, false},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        run_low([&] {
            stage_words_reset_for_tests();
            write_level(c.pending, c.areas, c.skybox);
            pending(c.pending, c.current, c.reason, c.versus, c.act);
            StageWords& s = stage_words();
            s.fogList.count = static_cast<u8>(c.fog_entries);
            if (c.fog_entries >= 1) s.fogList.entries[0] = {1, 0xFF, 0x80, 0x08, 100, 900};
            *player_coin_count(0) = 9;
            *player_silver_stars(0) = 3;
            red_coin_word() = 5;
            defeated_object_table()[0] = 1;
            s.pauseState = 1;
            s.waterHeight = 0;

            Stage* stage = build();
            ASSERT_NE(stage, nullptr);
            testing::internal::CaptureStderr();
            const s32 r = stage->InitResources();
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(r, 1);
            const LevelWords& w = game_level_words();
            EXPECT_EQ(w.current_level, c.pending);
            EXPECT_EQ(w.pending_level, -1) << "every boot consumes the pending level";
            EXPECT_EQ(w.current_act, c.act);
            EXPECT_EQ(s.pauseState, 0);
            EXPECT_EQ(s.waterHeight, kNoWater);
            EXPECT_EQ(s.currentArea, -1);
            EXPECT_EQ(s.markerWord, 0x44444444u);
            EXPECT_EQ(s.levelLoaded, 1);
            EXPECT_EQ(game_frame_step_word(), 2u);
            EXPECT_EQ(s.vsCountdownStep, c.versus == 1 ? 3 : 0);
            EXPECT_EQ(s.vsCountdownFrames, c.versus == 1 ? 40 : 0);
            EXPECT_EQ((io_read(0x04000000, 4) >> 8) & 0x1F, 0x11u) << "BG0 and OBJ on engine A";
            EXPECT_EQ(io_read(0x0400000A, 2) & 0x1FFF, (31u << 8) | (7u << 2)) << "BG1CNT";
            EXPECT_EQ(io_read(0x04000008, 2) & 3, 2u) << "BG0 at priority 2";
            EXPECT_EQ(game_area_table().count, c.areas);
            EXPECT_EQ(game_area_table().bytes, reinterpret_cast<const u8*>(stage->mAreas));
            EXPECT_EQ(*player_coin_count(0), c.reset && !c.coins_kept ? 0 : 9);
            EXPECT_EQ(*player_silver_stars(0), c.reset ? 0 : 3);
            EXPECT_EQ(red_coin_word(), c.reset ? 0u : 5u);
            EXPECT_EQ(defeated_object_table()[0], c.reset ? 0u : 1u);
            EXPECT_EQ(stage->mSkybox.get() != nullptr, c.skybox_made);
            EXPECT_NE(stage->mLevelModel.node_buffer.get(), nullptr) << "the level model is loaded";
            EXPECT_TRUE(dBgW::IsRegistered(&stage->mCollision)) << "the level's collision is a world";
            // The boot empties the fog list with the level's other lists before
            // the objects load (the level's set-up objects write it): with none
            // here, the default records stand.
            EXPECT_EQ(stage->mFog[0].enabled, 0);
            EXPECT_EQ(stage->mFog[0].table[31], 124);
            EXPECT_EQ(stage->mFog[1].enabled, 1);
            EXPECT_EQ(stage->mFog[1].shift, 6);
            EXPECT_EQ(stage->mFog[1].colour, 0x6000);
            EXPECT_EQ(stage->mFog[1].table[0], 40);
            EXPECT_EQ(stage->mFog[1].table[31], 102);

            stage->CleanupResources();
            stage->Destroy();
            Memory::FreeToHeap(stage, heap);
        });
    }
}

// What the player's code reads of the booted level: the entry mode is the
// reason the level was entered, the setting bit is bit 0 of the header's byte
// 21, and the done bytes of the area table are the Stage's published areas'
// bytes at +4 (entries 1-based, none past the level's areas).
TEST_F(StageBoot, TheEntryModeSettingBitAndAreaDoneBytesAreTheBootedLevels) {
    run_low([&] {
        stage_words_reset_for_tests();
        LevelHeader* header = write_level(1, 2, 0);
        header->unused21 = 0x81;
        pending(1, 1, 1, 0, 1);
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(stage->InitResources(), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(game_entry_mode(), 1);
        EXPECT_EQ(GetSettingBit0(), 1);
        header->unused21 = 0x80;
        EXPECT_EQ(GetSettingBit0(), 0);
        for (StageArea& a : stage->mAreas) a.visible = 0;
        SetRecordFlagByIndex(2);
        EXPECT_EQ(stage->mAreas[1].visible, 1);
        ClearRecordFlagByIndex(2);
        EXPECT_EQ(stage->mAreas[1].visible, 0);
        SetRecordFlagByIndex(1);
        EXPECT_EQ(stage->mAreas[0].visible, 1);
        SetRecordFlagByIndex(0);
        SetRecordFlagByIndex(3);  // past the level's two areas
        EXPECT_EQ(stage->mAreas[2].visible, 0);
        stage->CleanupResources();
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

// The star-save dialog opens where a course left with a star comes back
// (entry mode 1), at its step 0, for a star the save already held as well (its
// coins may raise the course's record); any other entry closes it, and a
// versus match or a dialog already open leaves it as it stands.
TEST_F(StageBoot, ALevelEnteredAfterAStarOpensTheStarSaveDialog) {
    struct Case {
        const char* name;
        u8 reason, versus, new_star, open_before;
        u8 open_after;
    };
    const Case cases[] = {
        {"a new star, entry mode 1", 1, 0, 1, 0, 1},
        {"a star the save held", 1, 0, 0, 0, 1},
        {"a star the save held keeps an open dialog", 1, 0, 0, 1, 1},
        {"a new star keeps an open dialog at its step", 1, 0, 1, 1, 1},
        {"a course exit, entry mode 0", 0, 0, 1, 1, 0},
        {"after a lost life, entry mode 2", 2, 0, 1, 1, 0},
        {"a versus match", 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_low([&] {
            stage_words_reset_for_tests();
            write_level(1, 1, 0);
            pending(1, 1, c.reason, c.versus, 1);
            star_collect_words().newStar = c.new_star;
            stage_words().starSaveFlag = c.open_before;
            stage_words().starSaveStep = 3;
            Stage* stage = build();
            ASSERT_NE(stage, nullptr);
            testing::internal::CaptureStderr();
            EXPECT_EQ(stage->InitResources(), 1);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(stage_words().starSaveFlag, c.open_after);
            // Entry mode 1 keeps the bytes as they stand but for a dialog it opens.
            const bool opened = c.open_after && !c.open_before;
            EXPECT_EQ(stage_words().starSaveStep, c.reason == 1 && !opened ? 3 : 0);
            stage->CleanupResources();
            stage->Destroy();
            Memory::FreeToHeap(stage, heap);
        });
    }
}

// Entering an area leaves the current one: its done byte cleared, the new
// one's set; with none current (the boot's -1) nothing is cleared. The area
// entered is the area IsAreaShowing then finds shown.
TEST_F(StageBoot, EnteringAnAreaLeavesTheCurrentOne) {
    run_low([&] {
        stage_words_reset_for_tests();
        write_level(1, 2, 0);
        pending(1, 1, 1, 0, 1);
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(stage->InitResources(), 1);
        testing::internal::GetCapturedStderr();
        stage_words().currentArea = -1;
        for (StageArea& a : stage->mAreas) a.visible = 0;
        stage->mAreas[0].visible = 1;  // shown by a door, not current
        SetCurrentArea(1);
        EXPECT_EQ(stage_words().currentArea, 1);
        EXPECT_EQ(stage->mAreas[0].visible, 1) << "no area was current";
        EXPECT_EQ(stage->mAreas[1].visible, 1);
        EXPECT_EQ(IsAreaShowing(1), 1) << "the area entered is shown";
        SetCurrentArea(0);
        EXPECT_EQ(stage_words().currentArea, 0);
        EXPECT_EQ(stage->mAreas[1].visible, 0) << "the area left";
        EXPECT_EQ(IsAreaShowing(1), 0);
        EXPECT_EQ(stage->mAreas[0].visible, 1);
        EXPECT_EQ(IsAreaShowing(0), 1) << "area 0, the entrance's, is shown once entered";
        SetCurrentArea(0);  // entering the current area again keeps it
        EXPECT_EQ(stage->mAreas[0].visible, 1);
        SetCurrentArea(5);  // past the level's two areas: only the old one is left
        EXPECT_EQ(stage_words().currentArea, 5);
        EXPECT_EQ(stage->mAreas[0].visible, 0);
        EXPECT_EQ(stage->mAreas[1].visible, 0);
        stage->CleanupResources();
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

}  // namespace

// (Declared in hosting/framework/framework_services.h, whose heap seat names
// clash with this program's.)
u32* level_part_flag_words();

namespace {

// The current level part's flag words are its 16 words of the defeated-object
// table, by the level part of the current level; none for a level of no part.
TEST(LevelPartFlagWords, ThePartOfTheCurrentLevelPicksItsWords) {
    u8 parts[52] = {};
    parts[3] = 2;
    parts[4] = 0x80;
    parts[5] = 3;
    TestGameData data;
    data.bind("level.parts", parts);
    const struct {
        s8 level;
        int words;  // the first word's index in the table, -1: none
    } cases[] = {{0, 0}, {3, 32}, {4, -1}, {5, -1}, {-1, 0}};  // level -1: GetLevelPart answers 0
    for (const auto& c : cases) {
        pending_level().currentLevel = c.level;
        EXPECT_EQ(level_part_flag_words(), c.words < 0 ? nullptr : defeated_object_table() + c.words) << int(c.level);
    }
    pending_level().currentLevel = 0;
}

TEST_F(StageBoot, TheFogListSetsAtMostItsTwoRecords) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        FogList& list = stage_words().fogList;
        struct Case {
            u8 count;
            FogListEntry first, second;
            u8 enabled0, enabled1;
            u16 colour0;
        } cases[] = {
            {0, {}, {}, 0, 1, 0},
            {1, {1, 0xFF, 0x80, 0x08, 100, 900}, {}, 1, 1, 0x1 << 10 | 0x10 << 5 | 0x1F},
            {2, {0, 0, 0, 0, 0, 0}, {1, 8, 8, 8, 0, 0}, 0, 1, 0},
            {2, {1, 0, 0, 0xF8, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 0, 0x1F << 10},
            // A count the list cannot hold sets its two records and no more.
            {200, {1, 0, 0xF8, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 0, 0x1F << 5},
        };
        for (const Case& c : cases) {
            list.count = c.count;
            list.entries[0] = c.first;
            list.entries[1] = c.second;
            stage->InitFog();
            EXPECT_EQ(stage->mFog[0].enabled, c.enabled0) << int(c.count);
            EXPECT_EQ(stage->mFog[1].enabled, c.enabled1) << int(c.count);
            if (c.enabled0) {
                EXPECT_EQ(stage->mFog[0].colour, c.colour0) << int(c.count);
                EXPECT_EQ(stage->mFog[0].shift, 6);
            }
        }
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

TEST(FogRecordSet, TheDensityRisesFromTheNearToTheFarDistance) {
    FogRecord r{};
    FogRecord_Set(&r, 0x1234, 0, 0);
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.shift, 6);
    EXPECT_EQ(r.colour, 0x1234);
    // d starts at 0x28000 (entry 40) and steps (0x100000 - 0x28000) >> 5.
    EXPECT_EQ(r.table[0], 0x28);
    EXPECT_EQ(r.table[1], (0x28000 + ((0x100000 - 0x28000) >> 5)) >> 12);
    EXPECT_EQ(r.table[31], 127);
    // Near past 0x2800 units puts the start at or below 0: the first entries are 0.
    FogRecord_Set(&r, 0, 0x3000, 0x4000);
    EXPECT_EQ(r.table[0], 0);
}

struct SequenceCase {
    int versus, level, star;
    int sequence, bank;
};

TEST(StageBootChoices, TheSequenceOfALevel) {
    tables();  // the level tables bound, whichever test ran first
    const SequenceCase cases[] = {
        {0, 1, 1, 101, 201},  {0, 1, 2, 43, 54}, {0, 51, 2, 43, 54}, {0, 29, 2, 46, 54}, {0, 42, 2, 44, 54},
        {0, 43, 2, 45, 54},   {0, 29, 1, 129, 229}, {0, 6, 1, 4, 206}, {0, 6, 4, 4, 206}, {0, 6, 2, 5, 206},
        {0, 6, 3, 106, 206},  {2, 1, 1, -1, 0},  {0, -1, 1, -1, 0}, {0, 52, 1, -1, 0},
    };
    for (const SequenceCase& c : cases) {
        const StageSequence q = stage_boot_sequence(c.versus, c.level, c.star);
        EXPECT_EQ(q.sequence, c.sequence) << c.versus << " " << c.level << " " << c.star;
        if (q.sequence >= 0) {
            EXPECT_EQ(q.bank, c.bank) << c.level;
        }
    }
}

struct MusicCase {
    const char* name;
    int versus, previous, level;
    bool entry_event, castle_entered;
    bool starts;
};

TEST(StageBootChoices, TheMusicOfALevel) {
    tables();  // the level tables bound, whichever test ran first
    const MusicCase cases[] = {
        {"adventure", 0, 1, 6, false, false, true},
        {"a versus match", 1, 1, 6, false, false, false},
        {"an entry event pending", 0, 1, 6, true, false, false},
        {"castle indoor to castle indoor", 0, 4, 5, false, true, false},
        {"castle indoor to 50", 0, 2, 50, false, true, false},
        {"castle indoor to outside", 0, 4, 6, false, true, true},
        {"twin-size pair", 0, 24, 25, false, false, false},
        {"twin-size to other", 0, 24, 26, false, false, true},
        {"level 2, castle not entered yet", 0, 1, 2, false, false, false},
        {"level 2, castle entered", 0, 1, 2, false, true, true},
        {"a level outside the tables", 0, 1, 52, false, false, false},
    };
    for (const MusicCase& c : cases) {
        s32 music = -1;
        EXPECT_EQ(stage_boot_music(c.versus, c.previous, c.level, c.entry_event, c.castle_entered, &music), c.starts)
            << c.name;
        if (c.starts) {
            EXPECT_EQ(music, 300 + c.level) << c.name;
        }
    }
}

TEST_F(StageBoot, TheTeardownGivesBackEveryHeapBlock) {
    run_low([&] {
        write_level(1, 2, 1);
        pending(1, 1);
        const u32 before = free_bytes(heap);
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(stage->InitResources(), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_NE(stage->mSkybox.get(), nullptr);
        EXPECT_NE(game_fader_wipe_pool_word(), 0u);
        EXPECT_LT(free_bytes(heap), before);
        EXPECT_EQ(stage->CleanupResources(), 1);
        EXPECT_EQ(stage->mSkybox.get(), nullptr);
        EXPECT_EQ(game_fader_wipe_pool_word(), 0u);
        EXPECT_EQ(stage_words().areaArray.get(), nullptr);
        EXPECT_FALSE(dBgW::IsRegistered(&stage->mCollision));
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
        EXPECT_EQ(free_bytes(heap), before);
    });
}

}  // namespace

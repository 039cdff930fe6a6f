// The castle grounds' scenery through the registry's rows and the frame: the
// flag's files and animation, the mists' effects by level, the ambient sound
// points' mute word and slots, the moat water's height, sinking and seven
// mists, and the metal grate's two rules.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/grounds_services.h"
#include "src/actors/castle/moat_water.h"
#include "src/collision/bgw.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/scene.h"
#include "src/save/save_data.h"
#include "src/stage/stage_words.h"
#include "tests/src/actors/enemy/grounds_world.h"

namespace {

using grounds_world::kWhole;

// A reference, so the tests can both read and write the word. Word 2 is the one they set: bit 0x80
// for the seen opening and kMoatDrainedBit for the moat. It must be written before the spawn whose
// outcome it is to decide.
u32& save_word(int n) { return data_0209caa0()[n]; }

struct Scenery : grounds_world::World {};

TEST_F(Scenery, TheFlagWavesItsAnimationAndGivesBothFilesBack) {
    enemy_world::on_low_stack([&] {
        auto* f = static_cast<daMcFlag_c*>(spawn(kProfileCastleFlag, 0, {80 * kWhole, 16 * kWhole, -8 * kWhole}));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->filesHeld, 3);
        EXPECT_NE(f->model.data.file.get(), nullptr);
        // The frame is read after the spawn instead of being taken as 0, so the check below
        // measures the advance alone: two frames at 4096 each, 8192 in all.
        const fx32 before = f->model.anim.frame;
        frames(2);
        EXPECT_EQ(f->model.anim.frame, before + 2 * 4096);
        // The model's matrix holds the position divided by 8: 80, 16 and -8 whole units become 10,
        // 2 and -1.
        EXPECT_EQ(f->model.transform.m[3][0], 10 * kWhole);
        EXPECT_EQ(f->model.transform.m[3][1], 2 * kWhole);
        EXPECT_EQ(f->model.transform.m[3][2], -1 * kWhole);
        // The counts are read through the file handles, which can still be looked up after the
        // flag is gone; f must not be used once the cleaning frame has run.
        SharedFilePtr* model = castle_file_handle(kCastleFlagModelFile);
        SharedFilePtr* anim = castle_file_handle(kCastleFlagAnimFile);
        EXPECT_EQ(model->ref_count, 1);
        EXPECT_EQ(anim->ref_count, 1);
        f->MarkForDestruction();
        frames(2);  // marked, then cleaned up
        EXPECT_EQ(model->ref_count, 0);
        EXPECT_EQ(anim->ref_count, 0);
    });
}

TEST_F(Scenery, TheMistsEffectByLevel) {
    struct Case {
        s8 level;
        u16 effect;
    };
    // Levels 22 and 33 each have an effect of their own, while 5 and 0 share 36.
    for (const Case c : {Case{22, 113}, Case{33, 235}, Case{5, 36}, Case{0, 36}}) {
        enemy_world::on_low_stack([&] {
            pending_level().currentLevel = c.level;
            auto* m = static_cast<daObjWaterfall_c*>(spawn(kProfileWaterfallMist, 0));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->effect, c.effect) << int(c.level);
            m->MarkForDestruction();
            frames(1);
        });
    }
    pending_level().currentLevel = 0;
}

TEST_F(Scenery, TheMuteWordIsSetByTheGameAnAmbientPointStartsIn) {
    struct Case {
        u8 versus;
        bool opening_seen;  // bit 7 of save word 2
        bool script;
        u32 mute;
    };
    // Only the first row mutes: no versus, the opening bit clear and no script. Each other row
    // changes one condition alone, which shows that any one of the three is enough to leave the
    // sound on.
    const Case cases[] = {{0, false, false, 1}, {1, false, false, 0}, {0, true, false, 0}, {0, false, true, 0}};
    for (const Case& c : cases) {
        enemy_world::on_low_stack([&] {
            game_level_words().versus_mode = c.versus;
            save_word(2) = c.opening_seen ? 0x80 : 0;
            cutscene_running_word() = c.script ? 0x02100000 : 0;
            // 7 is neither of the two expected results, so the check below also proves that the
            // spawn writes a 0 when it does not mute, instead of leaving the word as it was.
            sound_setter_word() = 7;
            auto* a = static_cast<daSetSE_c*>(spawn(kProfileAmbientSound, 0x35));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(sound_setter_word(), c.mute);
            EXPECT_EQ(a->param, 5u) << "only the slot bits are kept";
            // The sound is 500 plus the slot: parameter 0x35 keeps its low 5, which gives 505, or
            // 0 while the mute word is set.
            EXPECT_EQ(a->SoundNow(), c.mute ? 0u : 505u);
            a->MarkForDestruction();
            frames(1);
        });
    }
    // The last row leaves this word non-zero, so it is cleared to keep a running script from being
    // carried out of the test.
    cutscene_running_word() = 0;
}

TEST_F(Scenery, ASinglePlayerGameKeepsQuietUntilTheWordIsCleared) {
    enemy_world::on_low_stack([&] {
        auto* a = static_cast<daSetSE_c*>(spawn(kProfileAmbientSound, 2));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->SoundNow(), 0u);
        frames(3);
        EXPECT_EQ(a->loop, 0u) << "nothing was started while muted";
        // A script's record clears the word.
        sound_setter_word() = 0;
        // SoundNow looks at the word on each call: the same actor, not spawned again, goes from 0
        // to 502.
        EXPECT_EQ(a->SoundNow(), 502u);
    });
}

TEST_F(Scenery, SlotsOneToFourKeepQuietInTheScriptedSequences) {
    struct Case {
        u32 slot, sequence;
        u32 sound;
    };
    // Sequences 50 to 52 silence slots 1 to 4. The other rows stand just outside: sequences 49 and
    // 53 with a slot in range, and slots 0 and 5 in a silencing sequence, all of which give 500
    // plus the slot.
    const Case cases[] = {{1, 50, 0},   {4, 52, 0},   {2, 51, 0},  {1, 49, 501}, {4, 53, 504},
                          {0, 50, 500}, {5, 51, 505}, {15, 52, 515}};
    for (const Case& c : cases) {
        enemy_world::on_low_stack([&] {
            game_level_words().versus_mode = 1;  // not muted
            auto* a = static_cast<daSetSE_c*>(spawn(kProfileAmbientSound, c.slot));
            ASSERT_NE(a, nullptr);
            // Set after the spawn, so the answer has to come from the current sequence and not
            // from one remembered at creation.
            game_sequence_word() = c.sequence;
            EXPECT_EQ(a->SoundNow(), c.sound) << c.slot << " in " << c.sequence;
            grounds_world::ambient_table(false);
            EXPECT_EQ(a->SoundNow(), 0u) << "no table, no sound";
            // The table is put back for the next row, whose first check expects a sound number
            // again.
            grounds_world::ambient_table(true);
            a->MarkForDestruction();
            frames(1);
        });
    }
}

// ---- The moat ----

struct Moat : grounds_world::World {
    static std::vector<Vec3> mists() {
        std::vector<Vec3> at;
        for (dActor_c* m : actors(kProfileWaterfallMist)) at.push_back(m->position);
        return at;
    }
};

TEST_F(Moat, TheWaterPublishesItsHeightAndPlacesTheMistsOfItsMoat) {
    struct Case {
        bool drained;
        u8 versus;
        fx32 x;
        fx32 surface;       // where the water sits
        size_t mists;
        Vec3 first;          // whole units
    };
    // Outside versus the drained bit moves water spawned at -90 down to -700 and gives the mists
    // other places. In versus the bit is ignored and x decides: 0 and -1 get the seven mists, 1
    // gets none.
    const Case cases[] = {
        {false, 0, 0, -90, 7, {-5810, -90, -2550}},
        {true, 0, 0, -700, 7, {-5420, -800, -2430}},
        {false, 1, 0, -90, 7, {-5330, -1070, -2400}},
        {true, 1, -1, -90, 7, {-5330, -1070, -2400}},  // versus: never sunk
        {false, 1, 1, -90, 0, {}},
    };
    for (const Case& c : cases) {
        // One number names the row: drained counts 100, versus 10 and a positive x 1, so the last
        // row reads 11.
        SCOPED_TRACE(int(c.drained) * 100 + c.versus * 10 + (c.x > 0));
        enemy_world::on_low_stack([&] {
            save_word(2) = c.drained ? kMoatDrainedBit : 0;
            game_level_words().versus_mode = c.versus;
            // The lowest s32 acts as "no height yet". Taken as a plain number it would be below
            // any water and, by the rule of the next test, would be kept; here the water must
            // replace it.
            stage_words().waterHeight = s32(0x80000000u);
            auto* w = static_cast<daObjMcWater_c*>(spawn(kProfileCastleWater, 0, {c.x * kWhole, -90 * kWhole, 0}));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->position.y, c.surface * kWhole);
            // The published height lies 100 below the surface: -90 gives -190, and -700 gives
            // -800.
            EXPECT_EQ(stage_words().waterHeight, (c.surface - 100) * kWhole);
            EXPECT_TRUE(dBgW::IsRegistered(&w->mesh));
            const std::vector<Vec3> at = mists();
            ASSERT_EQ(at.size(), c.mists);
            // The last row expects no mists, so there is no first one to compare.
            if (!at.empty()) {
                EXPECT_EQ(at[0].x, c.first.x * kWhole);
                EXPECT_EQ(at[0].y, c.first.y * kWhole);
                EXPECT_EQ(at[0].z, c.first.z * kWhole);
            }
            w->MarkForDestruction();
            // The mists are actors of their own and are marked along with the water, so that the
            // next row counts only its own seven.
            for (dActor_c* m : actors(kProfileWaterfallMist)) m->MarkForDestruction();
            frames(1);
        });
    }
}

TEST_F(Moat, AHigherWaterLeavesALowerHeightAsItIs) {
    enemy_world::on_low_stack([&] {
        stage_words().waterHeight = -500 * kWhole;
        // This water would publish -190, which is above the -500 already there, so the lower value
        // stays.
        ASSERT_NE(spawn(kProfileCastleWater, 0, {-1 * kWhole, -90 * kWhole, 0}), nullptr);
        EXPECT_EQ(stage_words().waterHeight, -500 * kWhole);
        // With the bit set, a second water publishes -800; that is below -500 and takes its place.
        save_word(2) = kMoatDrainedBit;
        ASSERT_NE(spawn(kProfileCastleWater, 0, {-1 * kWhole, -90 * kWhole, 0}), nullptr);
        EXPECT_EQ(stage_words().waterHeight, -800 * kWhole) << "the drained moat's -700.0 less 100.0";
    });
}

TEST_F(Moat, TheWaterGivesBackItsFilesAndMesh) {
    enemy_world::on_low_stack([&] {
        auto* w = static_cast<daObjMcWater_c*>(spawn(kProfileCastleWater, 0, {-1 * kWhole, 0, 0}));
        ASSERT_NE(w, nullptr);
        SharedFilePtr* model = castle_file_handle(kCastleWaterModelFile);
        SharedFilePtr* kcl = castle_file_handle(kCastleWaterKclFile);
        EXPECT_EQ(model->ref_count, 1);
        EXPECT_EQ(kcl->ref_count, 1);
        w->MarkForDestruction();
        frames(2);  // marked, then cleaned up
        EXPECT_EQ(model->ref_count, 0);
        EXPECT_EQ(kcl->ref_count, 0);
    });
}

TEST_F(Moat, TheGrateStandsByItsRule) {
    struct Case {
        u32 param;
        u8 versus;
        bool drained;
        bool all_stars;  // 150 collected
        bool stands;
    };
    // Parameter 0xFF stands until the moat is drained, and 0x01 until 150 stars are collected,
    // whatever the drained bit says. In versus both stand even when their condition is met.
    const Case cases[] = {
        {0xFF, 0, false, false, true}, {0xFF, 0, true, false, false}, {0xFF, 1, true, false, true},
        {0x01, 0, true, false, true},  {0x01, 0, false, true, false}, {0x01, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param * 1000 + c.versus * 100 + c.drained * 10 + c.all_stars);
        enemy_world::on_low_stack([&] {
            // Clears the stars an earlier row collected. It has to come before the next line,
            // because word 2 lies within these 64 bytes.
            std::memset(data_0209caa0(), 0, 64);
            save_word(2) = c.drained ? kMoatDrainedBit : 0;
            // 150 stars: 30 courses of five.
            if (c.all_stars)
                for (int course = 0; course < 30; ++course)
                    for (int n = 0; n < 5; ++n) SaveData::SetStarCollected(course, n);
            game_level_words().versus_mode = c.versus;
            // Checks the set-up itself: 30 courses of five give exactly 150, so a row fails here
            // if the stars were not filed as meant.
            ASSERT_EQ(NumStars() >= 150, c.all_stars);
            dActor_c* g = spawn(kProfileMetalNet, c.param);
            // The spawn hands back null for a grate that does not stand, which is why g is tested
            // before it is marked below.
            EXPECT_EQ(g != nullptr, c.stands);
            frames(1);
            EXPECT_EQ(grounds_world::World::actors(kProfileMetalNet).size(), c.stands ? 1u : 0u);
            EXPECT_EQ(castle_file_handle(kMetalNetKclFile)->ref_count, c.stands ? 1 : 0)
                << "a grate that does not stand gives its files back";
            if (g) g->MarkForDestruction();
            frames(2);
        });
    }
}

TEST_F(Moat, OutsideVersusTheGratesMeshFollowsThePlayersRange) {
    enemy_world::on_low_stack([&] {
        auto* g = static_cast<daObjMc_Metalnet_c*>(spawn(kProfileMetalNet, 0xFF));
        ASSERT_NE(g, nullptr);
        g->clipRadius = (1000 * kWhole) >> 3;  // 1000.0, kept divided by 8
        // 5000 is outside the radius of 1000 and the later 10 is inside it, so the mesh is taken
        // out and then put back.
        put_player(0, 0, 5000);
        frames(1);
        EXPECT_FALSE(dBgW::IsRegistered(&g->mesh));
        put_player(0, 0, 10);
        frames(1);
        EXPECT_TRUE(dBgW::IsRegistered(&g->mesh));
        // Versus is switched on while the mesh is registered. The same distance that removed it
        // before must now leave it in place.
        game_level_words().versus_mode = 1;
        put_player(0, 0, 5000);
        frames(1);
        EXPECT_TRUE(dBgW::IsRegistered(&g->mesh)) << "in versus it stays";
    });
}

}  // namespace

// Level data that mods replace, damaged: a thousand random copies of a sound
// level's header, area table and fog list, each taken and booted as the Stage
// boots a level (its header check, model, fog, texture animations, skybox and
// object walk). Each either boots or is refused with one line, and nothing is
// read outside the level's data (AddressSanitizer watches the reads; the data
// block is the level's whole span). The edge cases of the check stand in a
// table beside it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "hosting/seats/stage_seat.h"
#include "src/level/level_objects.h"
#include "src/stage/stage_boot_steps.h"
#include "tests/src/stage/stage_fixture.h"

namespace {

using namespace stagetest;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class StageDamage : public StageTest {
  protected:
    // The level the copies start from: two areas, a skybox, collision
    // parameters and the collision file; a fog list of one entry.
    void sound_level() {
        LevelHeader* h = write_level(1, 2, 1);
        u8* data = level_data();
        h->collisionParams = p32_narrow(data + kClpsAt);
        std::memcpy(data + kClpsAt, "CLPS", 4);
        const u16 clps[2] = {8, 2};
        std::memcpy(data + kClpsAt + 4, clps, 4);
        FogList& list = stage_words().fogList;
        list.count = 1;
        list.entries[0] = {1, 0x80, 0x80, 0x80, 200, 800};
    }
    // Boots what the level data holds now, as the host's level boot and the
    // Stage's own steps take it; the lines it printed.
    std::string boot(Stage* stage) {
        testing::internal::CaptureStderr();
        stage_level_header_take(reinterpret_cast<const LevelHeader*>(level_data() + kHeaderAt));
        stage->LoadModel();
        if (const LevelHeader* header = stage_level_header()) LoadLevelObjects(header, 0, &stage->mCollision);
        stage->InitFog();
        stage_bind_texture_anims(stage);
        stage->LoadSkybox();
        for (u32 a = 0; a < stage_level_areas(); ++a) (void)stage_area_texture_anim(a);
        return testing::internal::GetCapturedStderr();
    }
    // Gives back what a boot took.
    void release(Stage* stage) {
        stage_release_areas(stage);
        stage_release_skybox(stage);
        stage->mLevelModel.Model::Destroy();
        stage->mLevelModel.Model::Construct();
        if (dBgW::IsRegistered(&stage->mCollision)) dBgW::Unregister(&stage->mCollision);
        Deallocate(const_cast<KclFile*>(stage->mCollision.GetFileData()));
        stage->mCollision.file = nullptr;
        ReleaseSceneFileList();
        level_tables_clear();
        stage_level_header_take(nullptr);
    }
};

TEST_F(StageDamage, AThousandDamagedCopiesBootOrAreRefusedWithOneLine) {
    run_low([&] {
        Stage* stage = build();
        ASSERT_NE(stage, nullptr);
        std::mt19937 rng(58);
        // The bytes a mod's damage reaches: the header, the area table, the
        // collision parameters' head and the fog list. (The header's two file
        // ids are the file layer's to refuse: a file that is not on the
        // cartridge stops every load there, so they stay.)
        struct Region {
            u8* at;
            u32 bytes;
        };
        int refused = 0, booted = 0;
        for (int copy = 0; copy < 1000; ++copy) {
            sound_level();
            const Region regions[] = {{level_data() + kHeaderAt, 8},
                                      {level_data() + kHeaderAt + 12, sizeof(LevelHeader) - 12},
                                      {level_data() + kAreasAt, 8 * sizeof(LevelArea)},
                                      {level_data() + kClpsAt, 8},
                                      {reinterpret_cast<u8*>(&stage_words().fogList), sizeof(FogList)}};
            const int damages = 1 + static_cast<int>(rng() % 6);
            for (int d = 0; d < damages; ++d) {
                const Region& r = regions[rng() % 5];
                u8* at = r.at + rng() % r.bytes;
                switch (rng() % 3) {
                case 0: *at = static_cast<u8>(rng()); break;
                case 1: *at ^= static_cast<u8>(1u << (rng() % 8)); break;
                default: {
                    // A whole word: often a pointer out of the data.
                    u8* word = r.at + (rng() % (r.bytes / 4)) * 4;
                    const u32 v = rng() % 2 ? static_cast<u32>(rng()) : p32_narrow(level_data()) + rng() % 0x2000;
                    std::memcpy(word, &v, 4);
                }
                }
            }
            const std::string err = boot(stage);
            const int lines = count_of(err, "[stage] level ");
            EXPECT_LE(lines, 1) << "copy " << copy << ":\n" << err;
            (lines ? refused : booted) += 1;
            if (lines) {
                EXPECT_EQ(stage_level_header(), nullptr) << "copy " << copy;
                EXPECT_EQ(stage_level_areas(), 0u) << "copy " << copy;
            } else {
                EXPECT_LE(stage_level_areas(), 8u) << "copy " << copy;
            }
            EXPECT_LE(stage->mFog[0].shift, 15);
            release(stage);
        }
        EXPECT_GT(refused, 0);
        EXPECT_GT(booted, 0);
        stage->Destroy();
        Memory::FreeToHeap(stage, heap);
    });
}

struct HeaderCase {
    const char* name;
    void (*damage)(LevelHeader* h, u8* data);
    const char* why;  // null: accepted
};

TEST_F(StageDamage, TheHeaderCheckNamesWhatIsWrong) {
    const HeaderCase cases[] = {
        {"sound", [](LevelHeader*, u8*) {}, nullptr},
        {"eight areas", [](LevelHeader* h, u8*) { h->areaCount = 8; }, nullptr},
        {"nine areas", [](LevelHeader* h, u8*) { h->areaCount = 9; }, "more than eight areas"},
        {"an area table out of the data",
         [](LevelHeader* h, u8*) { h->areaTable = 0x02000000; }, "the area table runs past the level data"},
        {"an area table that runs past the end",
         [](LevelHeader* h, u8* data) {
             h->areaTable = p32_narrow(data + kLevelDataBytes - 12);
             h->areaCount = 2;
         },
         "the area table runs past the level data"},
        {"an area table off a word", [](LevelHeader* h, u8* data) { h->areaTable = p32_narrow(data + kAreasAt + 2); },
         "the area table runs past the level data"},
        {"no areas and no table", [](LevelHeader* h, u8*) {
             h->areaCount = 0;
             h->areaTable = 0;
         }, nullptr},
        {"a texture animation out of the data",
         [](LevelHeader*, u8* data) {
             const u32 out = 0x02000000;
             std::memcpy(data + kAreasAt + 12 + 4, &out, 4);
         },
         "texture animation lies outside the level data"},
        {"collision parameters whose entries run past the data",
         [](LevelHeader* h, u8* data) {
             h->collisionParams = p32_narrow(data + kLevelDataBytes - 16);
             const u16 clps[2] = {8, 100};
             std::memcpy(data + kLevelDataBytes - 12, clps, 4);
         },
         "collision parameters run past the level data"},
    };
    for (const HeaderCase& c : cases) {
        std::memset(level_data(), 0, kLevelDataBytes);
        LevelHeader* h = write_level(1, 2, 0);
        c.damage(h, level_data());
        const char* why = stage_level_header_check(h);
        if (!c.why) {
            EXPECT_EQ(why, nullptr) << c.name << ": " << why;
        } else {
            ASSERT_NE(why, nullptr) << c.name;
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
    EXPECT_NE(stage_level_header_check(nullptr), nullptr);
}

TEST_F(StageDamage, ARefusedHeaderIsOneLineAndReadsAsNone) {
    LevelHeader* h = write_level(1, 9, 1);
    pending(1, 1);
    game_level_words().current_level = 1;
    testing::internal::CaptureStderr();
    stage_level_header_take(h);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[stage] level 1 refused: the level header names more than eight areas\n");
    EXPECT_EQ(stage_level_header(), nullptr);
    EXPECT_FALSE(stage_level_accepted(h));
    EXPECT_EQ(stage_level_areas(), 0u);
    EXPECT_EQ(GetLevelSkyboxId(), 0);
    EXPECT_EQ(stage_level_area(0), nullptr);
}

}  // namespace

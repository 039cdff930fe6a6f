// The star select and game over scenes as the program makes them: the hosted
// scene table registers their rows (synthetic profile records: the cartridge's
// are game data) with their factories and seats, the hand-over creates them by
// id and the frame's process pass runs their slots. The star select's two
// screens for a synthetic course (stars 1 and 3 of four collected, four
// lives, synthetic sprites and backdrop graphics in place of the cartridge's)
// are composed from the console ranges and match a reference worked out from
// the screen positions of the scene's layout; a confirmed star (the player's
// keys sent through the input fan-out) asks for the level with the act, and
// the scene's destruction gives its models back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/census.h"
#include "qvo/backup/backup_services.h"
#include "render/twod/engb.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/actor_services.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/scenes/game_over.h"
#include "src/scenes/scenes_services.h"
#include "src/scenes/star_select.h"
#include "src/twod/twod_game.h"
#include "tests/support/host_symbol_build.h"
#include "tests/qvo/backup/save_fixture.h"
#include "tests/render/twod/twod_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

namespace {

constexpr s8 kLevel = 5;
constexpr int kCourse = 3;

SpawnInfo g_star_profile{nullptr, kStarSelectScene, 0, 0, 0, 0, 0, 0};
SpawnInfo g_over_profile{nullptr, kGameOverScene, 0, 0, 0, 0, 0, 0};
s8 g_courses[52];
// One frame of the keys this console's player sends: the input fan-out writes
// them into the pad-state block, where the scene and the advance test read them.
void send_keys(u16 keys) {
    mp_game_data().receive[0].keys = keys;
    comms_fanout_keys();
}

// ---- Synthetic sprites: one 8 x 8 entry each, tile t drawn in colour index t ----

struct Def {
    u32 words[2];
};
constexpr Def def(u16 tile, u16 palette = 0) {
    return {{0u, static_cast<u32>(tile) | static_cast<u32>(palette) << 12 | 0xFFFF0000u}};
}

// Colour indices (and tiles) of the sprite kinds; the digits take 1-10.
constexpr u16 kDigitTile = 1, kCrossTile = 11, kStarTile = 12, kCoinTile = 13, kFrameTile = 14, kLitFrameTile = 15;
// The rest have tiles 16 on, drawn in colour 1 of palette 1 (kRest in a box).
constexpr u16 kNumberTile = 16, kFaceTile = 17, kSmallFaceTile = 18, kArrowTile = 19, kPointerTile = 20;
constexpr u16 kRest = 0;

Def g_digits[10], g_numbers[7], g_faces[4], g_small_faces[4];
Def g_cross = def(kCrossTile), g_star = def(kStarTile), g_coin = def(kCoinTile), g_frame = def(kFrameTile),
    g_lit_frame = def(kLitFrameTile), g_arrow = def(kArrowTile, 1), g_pointer = def(kPointerTile, 1);
P32<const void> g_digit_defs[10];
P32<const void> g_number_defs[7];
P32<const void> g_face_defs[4];
P32<const void> g_small_face_defs[4];
P32<const void> g_frame_defs[2], g_arrow_defs[2];
P32<const void> g_pointer_def, g_cross_def, g_coin_def, g_star_def;
const u16 kDivisors[3] = {100, 10, 1};
const u16 kSubBackdrop = twodtest::bgr(0, 0, 12);
const s32 kFov[2] = {0x0800, 0x0FB0};
const s32 kCamera[9] = {0, 0x28000, 0x100000, 0, 0x1000, 0, 0, 0x28000, 0};

}  // namespace

namespace {

// The scene's tables as the game's data binds them.
void bind_star_select_data(TestGameData& data) {
    for (u16 d = 0; d < 10; ++d) g_digits[d] = def(static_cast<u16>(kDigitTile + d)), g_digit_defs[d] = &g_digits[d];
    for (int j = 0; j < 7; ++j) g_numbers[j] = def(kNumberTile, 1), g_number_defs[j] = &g_numbers[j];
    for (int c = 0; c < 4; ++c) {
        g_faces[c] = def(kFaceTile, 1), g_face_defs[c] = &g_faces[c];
        g_small_faces[c] = def(kSmallFaceTile, 1), g_small_face_defs[c] = &g_small_faces[c];
    }
    g_frame_defs[0] = &g_frame;
    g_frame_defs[1] = &g_lit_frame;
    g_arrow_defs[0] = g_arrow_defs[1] = &g_arrow;
    g_pointer_def = &g_pointer;
    g_cross_def = &g_cross;
    g_coin_def = &g_coin;
    g_star_def = &g_star;
    data.bind("star_select.fov", kFov)
        .bind("star_select.camera", kCamera)
        .bind("star_select.divisors", kDivisors)
        .bind("star_select.sub_backdrop", &kSubBackdrop, sizeof kSubBackdrop)
        .bind("star_select.sprites.faces", g_face_defs)
        .bind("star_select.sprites.small_faces", g_small_face_defs)
        .bind("star_select.sprites.digits", g_digit_defs)
        .bind("star_select.sprites.numbers", g_number_defs)
        .bind("star_select.sprites.frames", g_frame_defs)
        .bind("star_select.sprites.arrows", g_arrow_defs)
        .bind("star_select.sprites.pointer", &g_pointer_def, sizeof g_pointer_def)
        .bind("star_select.sprites.cross", &g_cross_def, sizeof g_cross_def)
        .bind("star_select.sprites.coin", &g_coin_def, sizeof g_coin_def)
        .bind("star_select.sprites.star", &g_star_def, sizeof g_star_def);
}

}  // namespace

// The two scenes' records, as the game data's own objects: the hosted scene
// table finds each under its row's name.
const RomdataBuild& romdata_build() {
    static const RomdataHostSym syms[] = {
        {"g_profile_STAR_SELECT", 0, sizeof g_star_profile, reinterpret_cast<u8*>(&g_star_profile)},
        {"g_profile_GAMEOVER", 0, sizeof g_over_profile, reinterpret_cast<u8*>(&g_over_profile)},
    };
    return host_symbol_build(syms);
}


namespace {

// A distinct colour per colour index of the sub engine's sprite palette 0.
u16 sprite_colour(u16 index) { return twodtest::bgr(index * 2 % 32, (31 - index) % 32, index % 8); }

// The 2D engines' fixture, held beside the scene fixture.
struct Compose : twodtest::TwodTest {
    void TestBody() override {}
    void up() { SetUp(); }
    void down() { TearDown(); }
    using TwodTest::at;
    using TwodTest::kSentinel;
    using TwodTest::picture;
};

struct HostedScenes : SaveTest {
    static constexpr u32 kHeapBytes = 4u << 20;
    static constexpr std::size_t kSaveBlockBytes = 0x32C;
    Compose twod;
    TestGameData data;

    void SetUp() override {
        twod.up();  // the console ranges first, the shared block among them
        SaveTest::SetUp();
        // The save block as the start-up clears it: no star of an earlier case.
        std::memset(data_0209caa0(), 0, kSaveBlockBytes);
        ASSERT_NE(game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
        scene_reset_for_tests();
        actor_list_head() = actor_list_tail() = nullptr;
        soft_reset_state() = {};
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        std::memset(g_courses, -1, sizeof g_courses);
        g_courses[kLevel] = kCourse;
        courses_.bind("level.courses", g_courses);
        mp_frame_step_reset_for_tests();
        fanout_reset_for_tests();
        message_input_byte() = 0;  // a game over of an earlier case restricts the confirm keys
        game_level_words().current_level = kLevel;
        bind_star_select_data(data);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        hosted_scene_register_all();
        testing::internal::GetCapturedStdout();
        registration = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        mp_frame_step_reset_for_tests();
        fanout_reset_for_tests();
        game_heap::uninstall();
        twod.down();
        SaveTest::TearDown();
    }
    // The scene runner's frame on the game's low stack: the game's frame, then
    // the spawn while a scene is pending and the latch is down.
    static void frame() {
        on_low_stack([] {
            gx_reset_arm();
            CheckSoftResetLatch();
            ProcessManager::StepFrame();
            if (scene_state().pendingId != kNoPendingScene && scene_state().latch == 0) Scene::SpawnIfNecessary();
            return 0;
        });
    }
    static fBase_c* spawn(u16 id) {
        EXPECT_TRUE(Scene::SetSceneToSpawn(id, 0));
        fBase_c* made = nullptr;
        on_low_stack([&made] {
            made = Scene::SpawnIfNecessary();
            return 0;
        });
        return made;
    }
    std::string registration;
    TestGameData courses_;
};

TEST_F(HostedScenes, BothRowsAreRegisteredAndTheHandOverCreatesTheirClassesById) {
    EXPECT_NE(registration.find("[scene] 2 scene classes registered"), std::string::npos) << registration;
    ASSERT_EQ(profile_record(kStarSelectScene), &g_star_profile);
    ASSERT_EQ(profile_record(kGameOverScene), &g_over_profile);

    const u32 init = scene_run_counters().gameover.init;
    fBase_c* over = spawn(kGameOverScene);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(scene_run_counters().gameover.init - init, 1u) << "the spawn runs its start through its seat";
    EXPECT_EQ(over->profileId, kGameOverScene);
    EXPECT_EQ(over->flags & 0x05u, 0x05u);
    EXPECT_EQ(static_cast<dScGameOver_c*>(over)->letterY[0], 96) << "and set up its letters";
    // Its start restricts the confirm keys: the player's A no longer confirms,
    // Start does.
    send_keys(0x001);
    EXPECT_EQ(Message::CheckAdvanceInput(), 0u) << "A, after the game over's start";
    send_keys(0);
    send_keys(0x008);
    EXPECT_EQ(Message::CheckAdvanceInput(), 1u) << "Start";
}

TEST_F(HostedScenes, ConfirmingAStarAsksForTheLevelWithItsActAndTheSceneGivesItsModelsBack) {
    SaveData::SetStarCollected(kCourse, 1);
    const u32 init = scene_run_counters().starsel.init;
    fBase_c* made = spawn(kStarSelectScene);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(scene_run_counters().starsel.init - init, 1u) << "the spawn runs its start through its seat";
    auto* s = static_cast<dScStarSel_c*>(made);
    EXPECT_EQ(made->profileId, kStarSelectScene);
    EXPECT_NE(s->collectedStarModel.seat, 0u) << "the factory constructs both models";
    EXPECT_NE(s->openStarModel.seat, 0u);
    EXPECT_EQ(s->starCount, 2) << "star 1 collected: it and star 2 are shown";
    EXPECT_EQ(s->selected, 1) << "star 2 preselected";

    // The scene's fade-in, then the keys.
    for (int i = 0; i < 40; ++i) frame();
    send_keys(0x001);
    frame();  // the first confirm wakes the keys
    send_keys(0);
    frame();
    send_keys(0x001);
    frame();  // the second takes the star
    send_keys(0);
    ASSERT_EQ(s->choice, 1);
    int frames = 0;
    while (scene_state().pendingId == kNoPendingScene && frames++ < 40) frame();
    EXPECT_EQ(scene_state().pendingId, 3) << "the level";
    EXPECT_EQ(game_level_words().pending_act, 2) << "the act the level boot reads: the chosen slot + 1";
    EXPECT_EQ(default_fader()->fadeKind, 0x7FFF) << "a white fade";
    const u32 destroyed = dtor_census_dispatches();
    for (int i = 0; i < 120 && game_current_scene() == made; ++i) frame();
    EXPECT_GT(dtor_census_dispatches(), destroyed) << "the scene's destructor ran through its seat";
}

// A box of 8 x 8 pixels at (x, y) in colour index c of the sub sprite palette.
struct Box {
    int x, y;
    u16 index;
};

TEST_F(HostedScenes, TheStarSelectsTwoScreensMatchTheReferenceFrame) {
    SaveData::SetStarCollected(kCourse, 1);
    SaveData::SetStarCollected(kCourse, 3);
    AddLives(4 - AddLives(0));
    fBase_c* made = spawn(kStarSelectScene);
    ASSERT_NE(made, nullptr);

    // What the scene's files would bring: sprite tiles 1-20 solid in their own
    // colour index, the sub sprite palette, and on the main screen one BG2
    // tile at the map's corner in red.
    for (u16 t = 1; t <= 20; ++t) {
        twodtest::tile4(0x06600000, t, [t](int, int) { return t < 16 ? t : 1; });
        if (t < 16) twodtest::w16(0x05000600 + 2u * t, sprite_colour(t));
    }
    const u16 rest = twodtest::bgr(31, 31, 0);
    twodtest::w16(0x05000620 + 2, rest);
    const u16 red = twodtest::bgr(31, 0, 0);
    // BG2's characters and map where its control and the display control's
    // base blocks put them.
    const u32 bg2cnt = twodtest::r16(0x0400000C), dispcnt = static_cast<u32>(io_read(0x04000000, 4));
    const u32 bg2_chars = 0x06000000 + ((bg2cnt >> 2) & 15) * 0x4000 + ((dispcnt >> 24) & 7) * 0x10000;
    const u32 bg2_map = 0x06000000 + ((bg2cnt >> 8) & 31) * 0x800 + ((dispcnt >> 27) & 7) * 0x10000;
    twodtest::tile4(bg2_chars, 1, [](int, int) { return 1; });
    twodtest::w16(bg2_map, 1);
    twodtest::w16(0x05000002, red);

    OAM::HideAll();
    frame();  // one frame drawn
    OAM::Flush();

    std::vector<u32> sub(kQvCells, 0);
    twod.picture.assign(twod.picture.size(), Compose::kSentinel);
    enga_compose_frame(twod.picture.data());
    ppu_scanout_sub(sub.data());

    // The reference, from the layout: three slots at x 93, 128, 163 (the
    // middle one, star 2, preselected); lives 4 beside the small face; two
    // stars in all; the course's coin record 0; course number 4.
    std::vector<Box> boxes = {
        {93, 24, kFrameTile},     {128, 24, kLitFrameTile}, {163, 24, kFrameTile},   // the open slots' frames
        {16, 180, kRest},         {32, 180, kCrossTile},    {40, 172, kDigitTile + 4},  // face, lives
        {244, 172, kDigitTile + 2}, {235, 180, kCrossTile}, {219, 180, kStarTile},   // total of stars
        {184, 76, kDigitTile + 0}, {175, 84, kCrossTile},   {159, 76, kCoinTile},    // coin record
        {124, 122, kDigitTile + 4},                                                  // course number
        {93, 8, kRest},           {128, 8, kRest},          {163, 8, kRest},         // slot numbers
        {128, 96, kRest},         {128, 160, kRest},                                 // face, arrow
    };
    auto want_sub = [&](int x, int y) -> u16 {
        for (const Box& b : boxes)
            if (x >= b.x && x < b.x + 8 && y >= b.y && y < b.y + 8) return b.index == kRest ? rest : sprite_colour(b.index);
        return kSubBackdrop;
    };
    int wrong = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const u32 got = sub[static_cast<std::size_t>(y) * kQvWidth + x], want = qv_color_to_host(want_sub(x, y));
            if (got != want && wrong++ < 10)
                ADD_FAILURE() << "sub (" << x << ", " << y << "): " << std::hex << got << ", want " << want;
            // The upper screen: BG2's corner tile, moved down by its offset of
            // 4, in front of the 3D layer (this test runs no rasteriser: the
            // picture's own pixels show there).
            const bool in_tile = x < 8 && y >= 4 && y < 12;
            const u32 main_want = in_tile ? qv_color_to_host(red) : Compose::kSentinel;
            if (twod.at(x, y) != main_want && wrong++ < 10)
                ADD_FAILURE() << "main (" << x << ", " << y << "): " << std::hex << twod.at(x, y) << ", want " << main_want;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

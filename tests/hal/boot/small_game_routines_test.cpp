// The small game routines: string compare at every alignment, the lookups with
// their default records, and the screen-motion step.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "src/framework/small_game_routines.h"
#include "hal/boot/small_game_routines_services.h"
#include "hosting/p32.h"
#include "platform/low_arena.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/fx_math.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_state_hosting.h"
#include "tests/support/frame_camera.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

// The Player's main step: the mode, step and flag bytes and the step table
// are given here (the game's per-state bytes and table are not hosted yet);
// the camera request, the dispatch and the animation advance are the game's
// own bodies, each noted on its way (the linker routes the step's calls here
// first).
namespace {
PlayerStepBytes g_bytes{};
u32 g_table[14] = {};
int g_camera_asks = 0, g_requests = 0, g_advances = 0;
std::vector<u32> g_dispatched;
}  // namespace

PlayerStepBytes player_step_bytes(void*) { return g_bytes; }
const u32* player_step_table() { return g_table; }

extern "C" {
void* REAL_current_camera();
void* WRAP_current_camera() {
    ++g_camera_asks;
    return REAL_current_camera();
}
void REAL_camera_player_request_set(void* camera, void* player);
void WRAP_camera_player_request_set(void* camera, void* player) {
    ++g_requests;
    REAL_camera_player_request_set(camera, player);
}
s32 REAL_player_action_dispatch(void* player, u32 address);
s32 WRAP_player_action_dispatch(void* player, u32 address) {
    g_dispatched.push_back(address);
    return REAL_player_action_dispatch(player, address);
}
void REAL_player_advance_anim(void* player);
void WRAP_player_advance_anim(void* player) {
    ++g_advances;
    REAL_player_advance_anim(player);
}
}

// The four restart angles of a set of screen records, bound under their key
// as a cartridge binds them.
namespace {
const u16 kRestartAngles[4] = {0x1111, 0x2222, 0x3333, 0x4444};
struct RestartAngleData {
    TestGameData data;
    RestartAngleData() { data.bind("routines.restart_angles", kRestartAngles); }
} g_restart_angle_data;
}  // namespace

namespace {

TEST(SmallRoutines, StringCompareAtEveryAlignment) {
    alignas(8) char a[32], b[32];
    const char* text = "the quick brown fox";
    for (int oa = 0; oa < 4; ++oa) {
        for (int ob = 0; ob < 4; ++ob) {
            std::memset(a, 'x', sizeof a);
            std::memset(b, 'y', sizeof b);
            std::strcpy(a + oa, text);
            std::strcpy(b + ob, text);
            EXPECT_EQ(string_compare(a + oa, b + ob), 0) << oa << " " << ob;
            b[ob + 11] = 'c';  // 'r' -> 'c' inside a word
            int got = string_compare(a + oa, b + ob);
            if (oa == ob) {
                EXPECT_EQ(got, 1) << "aligned: whole words compare " << oa;
            } else {
                EXPECT_EQ(got, 'r' - 'c') << oa << " " << ob;
            }
        }
    }
    EXPECT_EQ(string_compare("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(string_compare("b", "a"), 1);
    EXPECT_EQ(string_compare("", ""), 0);
    EXPECT_EQ(text_length("hello"), 5u);
}

TEST(SmallRoutines, LookupsFallBackToTheirDefaultRecords) {
    // Without the game's tables every lookup answers the missing default: 0.
    EXPECT_EQ(table392_lookup(0), 0u);
    EXPECT_EQ(table392_lookup(392), 0u);
    EXPECT_EQ(level_record(), 0u);
    EXPECT_EQ(table_word_at(0), 0u);
    EXPECT_TRUE(CheckCharAndModeBytes());

    // With them: a word inside its table, the default record's address past
    // it; the level byte is -1 here, so the level lookup takes its default too.
    static u32 index_table[392], level_table[52], default_record[1], default_level[1];
    static const u32 words[3] = {0xA0, 0xA1, 0xA2};
    for (u32 i = 0; i < 392; ++i) index_table[i] = 0x02090000u + 4 * i;
    for (u32 i = 0; i < 52; ++i) level_table[i] = 0x020A0000u + i;
    TestGameData data;
    data.bind("routines.index_table", index_table)
        .bind("routines.index_default", default_record)
        .bind("routines.level_records", level_table)
        .bind("routines.level_default", default_level)
        .bind("routines.word_table", words);
    struct Case {
        const char* what;
        u32 got, want;
    };
    const Case cases[] = {
        {"the index table's first word", table392_lookup(0), 0x02090000u},
        {"its last word", table392_lookup(391), 0x02090000u + 4 * 391},
        {"past it", table392_lookup(392), p32_narrow(default_record)},
        {"far past it", table392_lookup(0xFFFFFFFFu), p32_narrow(default_record)},
        {"no current level", level_record(), p32_narrow(default_level)},
        {"a word of the word table", table_word_at(2), 0xA2u},
        {"past the word table", table_word_at(3), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(SmallRoutines, ThePlayersMainStep) {
    // A Player of character 0 whose texture sequence runs 8 frames a frame at
    // a time, and the level's camera, seated as the game seats it.
    static struct {
        alignas(8) u8 bytes[kPlayerBlockBytes];
    } block;
    std::memset(&block, 0, sizeof block);
    Player* player = new (&block) Player();
    Camera* camera = frame_camera_object();
    seat_bind(camera, camera_table());
    void* const level_camera_before = level_object_state().camera.get();

    // Step 2 names a hosted state function (the entrance's clean-up, which
    // does nothing), step 1 none.
    constexpr u32 kHosted = 0x020c6f34;
    std::memset(g_table, 0, sizeof g_table);
    g_table[2 * 2] = kHosted;
    struct Case {
        u8 mode, step, flag;
        bool camera;
        bool requested;
        u32 dispatched;
        bool advances;
    };
    const Case cases[] = {
        {8, 2, 0, true, true, kHosted, true},   {18, 1, 0, true, true, 0, true},
        {10, 2, 0, true, false, kHosted, true}, {7, 2, 0, true, false, kHosted, true},
        {19, 2, 1, true, false, kHosted, false}, {9, 2, 0, false, false, kHosted, true},
        {12, 7, 0, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " step " << int(c.step));
        level_object_state().camera = c.camera ? camera : nullptr;
        camera->mLookAtActor = nullptr;
        Animation& seq = player->mTexSeqs[0].anim;
        seq.count_mode = 8u << 12;
        seq.frame = 0;
        seq.speed = 4096;
        g_bytes = {c.mode, c.step, c.flag};
        g_camera_asks = g_requests = g_advances = 0;
        g_dispatched.clear();
        const u32 unhosted_before = g_player_unhosted_calls;

        EXPECT_EQ(player_step_state_main(player), 1);
        EXPECT_EQ(camera->mLookAtActor.get() == static_cast<dActor_c*>(player), c.requested);
        EXPECT_EQ(g_requests, c.requested ? 1 : 0);
        EXPECT_EQ(g_dispatched, c.dispatched ? std::vector<u32>{c.dispatched} : std::vector<u32>{});
        EXPECT_EQ(g_player_unhosted_calls, unhosted_before) << "the dispatch reached the hosted body";
        EXPECT_EQ(g_advances, c.advances ? 1 : 0);
        EXPECT_EQ(seq.frame, c.advances ? 4096 : 0) << "the texture sequence moves on one frame";
    }
    level_object_state().camera = level_camera_before;
    camera->mLookAtActor = nullptr;
    player->~Player();
}

ScreenMotionRecord homing(u16 angle, s32 speed) {
    ScreenMotionRecord r{};
    r.x = 0x10000;
    r.y = 0x10000;
    r.target_x = 0x500000;
    r.target_y = 0x10000;
    r.angle = angle;
    r.speed = speed;
    r.active = 1;
    return r;
}

TEST(SmallRoutines, TheMotionStep) {
    ScreenMotionRecord set[4] = {};
    set[0].delay = 3;
    set[0].x = 5;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].delay, 2);
    EXPECT_EQ(set[0].x, 5);

    // The speed drops by 288 from 0x2000 up, and the position moves along the
    // angle first.
    set[0] = homing(0, 0x2000);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].speed, 0x1EE0);
    EXPECT_EQ(set[0].x, 0x10000 + s32((s64(cos_of(0)) * 0x2000 + 2048) >> 12));
    set[0] = homing(0, 0x1FFF);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].speed, 0x1FFF);

    // Two whole units off on both axes: orbiting starts.
    set[0] = homing(0, 0);
    set[0].target_x = set[0].x + 2 * 4096;
    set[0].target_y = set[0].y - 2 * 4096;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].phase, 1);
    EXPECT_EQ(set[0].angle, 0xC000);
    EXPECT_EQ(set[0].turned, 0u);
    set[0] = homing(0, 0);
    set[0].target_x = set[0].x + 3 * 4096;
    set[0].target_y = set[0].y;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].phase, 0);

    // The turn toward the wanted angle is at most 256 and wraps as 16 bits.
    set[0] = homing(0x1000, 0);
    u16 wanted = u16(cstd::atan2(0, (set[0].target_x - set[0].x) >> 12));
    EXPECT_EQ(wanted, 0);
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].angle, 0x0F00);

    // Orbiting: placed about the centre with the angle before the call; with no
    // unlock bit the set never restarts.
    ScreenMotionRecord& o = set[0];
    o = ScreenMotionRecord{};
    o.phase = 1;
    o.radius = 0x10000;
    o.angle = 0;
    o.angular_speed = 0x4000;
    o.turned = 0xF000;
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(o.x, 0x80000 + s32((s64(cos_of(0)) * 0x10000 + 2048) >> 12));
    EXPECT_EQ(o.y, 0x60000);
    EXPECT_EQ(o.angle, 0x4000);
    EXPECT_EQ(o.turned, 0x13000u);
    EXPECT_EQ(o.phase, 1);
}

// After a full turn of record 0 the set restarts from the record whose index
// is one less than the number of unlock bits 0-3 of the active save record;
// only the active records restart, each at its own restart angle.
TEST(SmallRoutines, TheSetRestartsAfterTheLastUnlockedRecord) {
    u32& unlock = data_0209caa0()[2];
    const u32 saved = unlock;
    unlock = 0x93;  // bits 0, 1, 4 and 7: two of the first four
    EXPECT_EQ(unlock_bits_count(), 2);
    auto orbiting = [](u8 active) {
        ScreenMotionRecord r{};
        r.phase = 1;
        r.state = 8;
        r.active = active;
        r.radius = 0x10000;
        r.angle = 0x100;
        r.angular_speed = 0x400;
        r.turned = 0xFF00;
        r.frame_counter = 9;
        return r;
    };
    ScreenMotionRecord set[4] = {orbiting(1), orbiting(1), orbiting(0), orbiting(1)};
    // Record 0 is not the last unlocked one: no restart, though its turn is whole.
    motion_set_home_then_orbit(set, 0);
    EXPECT_EQ(set[0].turned, 0x10300u);
    EXPECT_EQ(set[0].phase, 1);
    // Record 1 is: every active record restarts.
    motion_set_home_then_orbit(set, 1);
    for (int k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(set[k].state, 1);
        EXPECT_EQ(set[k].phase, 0);
        EXPECT_EQ(set[k].frame_counter, 0);
        EXPECT_EQ(set[k].radius, 0x38000);
        EXPECT_EQ(set[k].angle, kRestartAngles[k]);
        EXPECT_EQ(set[k].turned, 0u);
        EXPECT_EQ(set[k].angular_speed, 512);
    }
    EXPECT_EQ(set[2].state, 8) << "an inactive record stays as it was";
    EXPECT_EQ(set[2].radius, 0x10000);
    // With no unlock bit among the first four nothing restarts.
    unlock = 0xF0;
    EXPECT_EQ(unlock_bits_count(), 0);
    ScreenMotionRecord none[4] = {orbiting(1), orbiting(1), orbiting(1), orbiting(1)};
    for (int i = 0; i < 4; ++i) motion_set_home_then_orbit(none, i);
    for (const ScreenMotionRecord& r : none) EXPECT_EQ(r.phase, 1);
    unlock = saved;
}

}  // namespace

TEST(SmallRoutines, ModelEntryModeSetsBitsFourAndFiveOfEveryCountedMaterial) {
    auto* model = static_cast<Model*>(low_alloc(sizeof(Model), 16, "test model"));
    std::memset(model, 0, sizeof(Model));
    auto* header = static_cast<u32*>(low_alloc(64, 16, "test model file"));
    std::memset(header, 0, 64);
    header[9] = 2;  // two of the three materials are counted
    auto* materials = static_cast<MaterialRecord*>(low_alloc(3 * sizeof(MaterialRecord), 16, "test materials"));
    std::memset(materials, 0, 3 * sizeof(MaterialRecord));
    materials[0].polygon_attr = 0x801F00FF;
    materials[1].polygon_attr = 0x00000000;
    materials[2].polygon_attr = 0x00000030;
    model->data.file = reinterpret_cast<u8*>(header);
    model->data.materials = materials;
    model_entry_mode_set(model, 2);
    EXPECT_EQ(materials[0].polygon_attr, 0x801F00EFu);
    EXPECT_EQ(materials[1].polygon_attr, 0x00000020u);
    EXPECT_EQ(materials[2].polygon_attr, 0x00000030u) << "beyond the file's count";
    model_entry_mode_set(model, 0);
    EXPECT_EQ(materials[0].polygon_attr, 0x801F00CFu);
    // A model without its file or materials is left alone.
    model->data.materials = nullptr;
    model_entry_mode_set(model, 3);
    EXPECT_EQ(materials[1].polygon_attr, 0x00000000u);
}

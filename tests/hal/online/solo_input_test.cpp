// The solo input words: a scene frame's publication fills this console's
// receive record (and, without a session, every slot's), and the game's key
// read turns it into the touch and pad words the game reads; the scene's key
// word reaches the key registers; the scene's touch read takes the newest
// sample of the touch panel's ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "hal/ipc/tsc_arm7.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "host/frame/frame_loop_services.h"
#include "qvo/io/io.h"
#include "render/input/input_services.h"
#include "src/system/touch_panel.h"
#include "tests/support/online_fixture.h"

namespace {

constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtraKeys = 0x027FFFA8;

void fresh_words() {
    mp_frame_step_reset_for_tests();
    fanout_reset_for_tests();
}

struct Frame {
    u16 x, y;
    bool pen;
    u16 keys;
    // What the game reads afterwards.
    u8 now, changed, tx, ty;
    u16 held, pressed;
};

struct PublishCase {
    const char* name;
    std::vector<Frame> frames;
};

class ScenePublish : public testing::TestWithParam<PublishCase> {};

TEST_P(ScenePublish, TheReceiveRecordAndTheGamesWordsFollowTheFrames) {
    fresh_words();
    int f = 0;
    for (const Frame& in : GetParam().frames) {
        scene_input_publish(in.x, in.y, in.pen, in.keys);
        const MpReceiveRecord& r = mp_game_data().receive[0];
        EXPECT_EQ(r.touch, in.pen ? 1 : 0) << f;
        EXPECT_EQ(r.stylus_x, in.pen ? in.x : 255) << f;
        EXPECT_EQ(r.stylus_y, in.pen ? in.y : 255) << f;
        EXPECT_EQ(r.unused_0a, 0) << f;
        EXPECT_TRUE(r.flags & kMpFresh) << f;
        EXPECT_EQ(r.keys, in.keys & 0x2FFF) << f;
        const FanoutWords& w = fanout_words();
        EXPECT_EQ(w.touch[0].now, in.now) << f;
        EXPECT_EQ(w.touch[0].changed, in.changed) << f;
        EXPECT_EQ(w.touch[0].x, in.tx) << f;
        EXPECT_EQ(w.touch[0].y, in.ty) << f;
        EXPECT_EQ(w.pad[0].held, in.held) << f;
        EXPECT_EQ(w.pad[0].pressed, in.pressed) << f;
        ++f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenePublish,
    testing::Values(
        PublishCase{"APressHeldAndLetGo",
                    {{128, 112, true, 0, 1, 1, 128, 112, 0, 0},
                     {130, 114, true, 0, 1, 0, 130, 114, 0, 0},
                     {0, 0, false, 0, 0, 1, 255, 255, 0, 0}}},
        PublishCase{"KeysHeldPressedAndCancelled",
                    {{0, 0, false, 0x0041, 0, 0, 255, 255, 0x0041, 0x0041},
                     {0, 0, false, 0x0043, 0, 0, 255, 255, 0x0043, 0x0002},
                     {0, 0, false, 0x0030, 0, 0, 255, 255, 0, 0}}},
        PublishCase{"KeysPastTheMaskAreDropped", {{0, 0, false, 0xF001, 0, 0, 255, 255, 0x2001, 0x2001}}}),
    [](const auto& info) { return info.param.name; });

TEST(ScenePublish, WithoutASessionEverySlotReadsTheSameRecord) {
    fresh_words();
    scene_input_publish(40, 50, true, 0x0008);
    for (int slot = 1; slot < kMpSlots; ++slot) {
        const MpReceiveRecord& r = mp_game_data().receive[slot];
        EXPECT_EQ(r.stylus_x, 40) << slot;
        EXPECT_EQ(r.keys, 0x0008) << slot;
    }
    // The game's key read covers the cartridge's four slots.
    EXPECT_EQ(fanout_words().pad[3].held, 0x0008);
    EXPECT_EQ(fanout_words().touch[3].now, 1);
    EXPECT_EQ(fanout_words().pad[4].held, 0);
}

// A session's step and its fan-out are the only writers of the records and
// the input words: the scene's publication leaves them as they are.
TEST(ScenePublish, WithASessionInstalledTheWordsAreTheSessions) {
    fresh_words();
    comms_reset_for_tests();
    ASSERT_TRUE(comms_install_transport(&online::fake_table()));
    mp_game_data().receive[0].keys = 0x0020;
    scene_input_publish(40, 50, true, 0x0008);
    EXPECT_EQ(mp_game_data().receive[0].keys, 0x0020);
    EXPECT_EQ(mp_game_data().receive[0].touch, 0);
    EXPECT_EQ(mp_game_data().receive[1].keys, 0);
    EXPECT_EQ(fanout_words().pad[0].held, 0);
    EXPECT_EQ(fanout_words().touch[0].now, 0);
    EXPECT_TRUE(comms_install_transport(nullptr));
}

// The key registers bring the register layer up, which reads its switches
// once per process: the case runs in a child so the parent never does.
TEST(SoloInput, TheScenesKeyWordReachesTheKeyRegisters) {
    static constexpr u16 kKeys[] = {0, 0x0010, 0x0803, 0x2FFF};
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        for (unsigned i = 0; i < std::size(kKeys); ++i) {
            scene_key_word() = kKeys[i];
            input_publish_frame();
            const u32 raw = static_cast<u32>(io_read(kRegKeyInput, 2)) |
                            *reinterpret_cast<volatile u16*>(std::uintptr_t{kExtraKeys});
            out.values[i] = static_cast<u16>(~raw & 0x2FFF);
        }
    });
    EXPECT_CHILD_RAN(run, r);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (unsigned i = 0; i < std::size(kKeys); ++i) EXPECT_EQ(r.values[i], kKeys[i]) << kKeys[i];
}

TEST(SoloInput, TheTouchReadTakesTheNewestSampleOfTheRing) {
    ASSERT_TRUE(tp_ring_enabled());
    TpState& s = data_020a80cc();
    const TpState saved = s;
    TpSample* ring = data_020a0df8();
    for (u16 i = 0; i < kTpRingEntries; ++i) ring[i] = TpSample{u16(10 + i), u16(20 + i), 1, 0};
    s.ring = ring;
    s.ring_entries = kTpRingEntries;
    struct Case {
        u16 cursor, touch, validity;
        bool pen;
        u16 x, y;
    };
    const Case cases[] = {
        {3, 1, 0, true, 13, 23},   // the entry at the cursor
        {8, 1, 0, true, 18, 28},
        {3, 0, 0, false, 255, 255},  // pen up
        {3, 1, 1, false, 255, 255},  // a sample the panel marked invalid
        {9, 1, 0, false, 255, 255},  // a cursor past the ring
    };
    for (const Case& c : cases) {
        if (c.cursor < kTpRingEntries) {
            ring[c.cursor].touch = c.touch;
            ring[c.cursor].validity = c.validity;
        }
        s.cursor = c.cursor;
        u16 x = 0, y = 0;
        EXPECT_EQ(scene_touch_read(&x, &y), c.pen) << c.cursor;
        EXPECT_EQ(x, c.x) << c.cursor;
        EXPECT_EQ(y, c.y) << c.cursor;
        if (c.cursor < kTpRingEntries) ring[c.cursor] = TpSample{u16(10 + c.cursor), u16(20 + c.cursor), 1, 0};
    }
    s.ring_entries = 0;  // no ring
    s.cursor = 0;
    u16 x = 0, y = 0;
    EXPECT_FALSE(scene_touch_read(&x, &y));
    s = saved;
}

// The injection is read once a process: the conductor is put back afterwards.
TEST(SoloInput, WithoutAnInjectionTheOnlinePadWordIsNone) {
    conductor_reset_for_tests();
    EXPECT_EQ(online_pad_word(), 0);
    conductor_reset_for_tests();
}

TEST(SoloInput, TheOwnersSecondPressedWordIsItsPressedWord) {
    fresh_words();
    game_keys_pressed(0) = 0x0102;
    game_keys_pressed_copy(0) = 0;
    owner_input_step();
    EXPECT_EQ(game_keys_pressed_copy(0), 0x0102);
}

}  // namespace

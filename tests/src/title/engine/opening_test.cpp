// The title's opening on a real part figure: the figure model and its two
// animations (synthetic files behind a synthetic slot table) through the
// engine's file cache and the model library, stepped by the engine's own
// render. Without a written save file the opening cannot be skipped and its
// figure shrinks from 6000 to 3500 while its animation runs from frame 16 to
// frame 20; with one, a key skips it to the title's reveal.
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/title/effect_fader.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/title_screen_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/src/title/engine/engine_fixture.h"
#include "tests/support/game_data_fixture.h"

namespace opening_test {
// Slot s is file id 0x300 + s; the figures' animation slots are 5 to 10.
u16 g_slot_ids[46];
const u16 kAnimSlots[8] = {0, 0, 5, 6, 7, 8, 9, 10};
}  // namespace opening_test


namespace {

namespace sm = synthetic_model;
using engine_fixture::EngineRun;

constexpr s16 kLength = 60;  // the opening animation's frames

struct Opening : EngineRun {
    void SetUp() override {
        EngineRun::SetUp();
        modeltest::ensure_texture_memory();
        model_seats_install();
        model_dispatch_tables_install();
        seat_model_anim_tables();
        InitTexVramAllocators(0x80000, 0x18000);
        model_upload_flag() = 1;
        texcache_flush();
        for (u32 s = 0; s < 46; ++s) opening_test::g_slot_ids[s] = static_cast<u16>(0x300 + s);
        tables.bind("title.files.slot_ids", opening_test::g_slot_ids)
            .bind("title.figure.anim_slots", opening_test::kAnimSlots);
        auto& files = engine_fixture::synthetic_files();
        files[0x300 + title::Figure::kModelSlot] = sm::bmd();
        for (u32 s = 5; s <= 10; ++s) files[0x300 + s] = sm::bca(8, 0, 0, 0x800);
        files[0x300 + title::Figure::kFirstFileSlot] = sm::bca(kLength, 0, 0, 0x800);
        files[0x300 + title::Figure::kWrittenFileSlot] = sm::bca(kLength, 0, 0, 0x800);
    }
    TestGameData tables;
    title::Figure* figure() const { return e->face.figures[0]; }
    const title::FrameCursor* cursor() const { return figure()->instance->joint_cursor; }
    fx32 scale() const { return figure()->instance->scale.x; }
};

TEST_F(Opening, WithoutASaveFileItCannotBeSkippedAndTheFigureShrinksOverFramesSixteenToTwenty) {
    start();
    frame();
    ASSERT_EQ(top(), 11);
    ASSERT_NE(figure(), nullptr);
    EXPECT_EQ(scale(), 6000);
    // Keys and touches after frame 3 do not skip it; a tap on the figure lets
    // its animation start.
    frame(title::Keys::kA);
    frame();
    frame(title::Keys::kStart);
    for (u32 i = 0; i < 4; ++i) frame();
    // Until the tap the figure spins: its joint matrix turns about z within
    // some 1,560 units of a quarter turn and bobs by a quarter unit.
    ASSERT_TRUE(static_cast<bool>(figure()->callback));
    const Matrix4x3& joint = *figure()->instance->render->matrices;
    EXPECT_LE(std::abs(joint.m[0][0]), 620);
    EXPECT_GE(joint.m[0][1], 4040);
    EXPECT_EQ(joint.m[1][0], -joint.m[0][1]);
    EXPECT_LE(std::abs(joint.m[3][1]), 1024);
    frame(0, true, 128, 96);
    // Frame by frame until the reveal: the scale against the animation's frame.
    struct Seen {
        s32 frame;
        fx32 scale;
    };
    std::vector<Seen> seen;
    // The step sets the scale from the frame the animation stands at; the
    // render then moves the animation on.
    for (u32 i = 0; i < 400 && top() == 11; ++i) {
        const bool playing = !figure()->callback && cursor()->state == title::FrameCursor::kPlaying;
        const s32 at = cursor()->frame;
        frame(i % 7 == 0 ? title::Keys::kA : 0, i % 11 == 0, 200, 150);
        if (top() == 11 && playing) seen.push_back({at, scale()});
    }
    ASSERT_EQ(top(), 10);
    ASSERT_FALSE(seen.empty()) << "the animation never played";
    EXPECT_GE(seen.back().frame, kLength - 1 - 7) << "it ran to its end: nothing skipped it";
    const struct {
        s32 frame;
        fx32 scale;
    } kExpected[] = {{10, 6000}, {16, 6000}, {17, 5375}, {18, 4750}, {19, 4125}, {20, 3500}, {30, 3500}};
    for (const auto& x : kExpected) {
        bool found = false;
        for (const Seen& s : seen) {
            if (s.frame != x.frame) continue;
            found = true;
            EXPECT_EQ(s.scale, x.scale) << "animation frame " << x.frame;
        }
        EXPECT_TRUE(found) << "animation frame " << x.frame << " not seen";
    }
    EXPECT_EQ(scale(), 4096) << "the figure is back at its own size at the end";
}

TEST_F(Opening, WithAWrittenFileAKeySkipsToTheReveal) {
    write_file(1);
    start();
    frame();
    ASSERT_EQ(top(), 11);
    ASSERT_NE(figure(), nullptr);
    EXPECT_EQ(scale(), 3500);
    for (u32 i = 0; i < 4; ++i) frame();
    frame(title::Keys::kA);
    EXPECT_EQ(top(), 11) << "the skip asks for the reveal";
    ASSERT_NE(title::Transition::Get(), nullptr);
    frame();
    EXPECT_EQ(top(), 10);
    EXPECT_EQ(scale(), 4096);
}

// Leaving for the drawing toy by button turns both face-part figures'
// animations back at their ends (end mode 2); leaving by touch leaves them.
TEST_F(Opening, LeavingForTheToyByButtonTurnsTheFiguresAnimationsBack) {
    for (const bool by_button : {true, false}) {
        write_file(1);
        start();
        ASSERT_TRUE(run_until([&] { return top() == 0 && item_ready(7); }, 600)) << "top " << top();
        for (u32 i = 0; i < 2; ++i) {
            ASSERT_NE(e->face.figures[i].get(), nullptr);
            ASSERT_NE(e->face.figures[i]->instance->joint_cursor.get(), nullptr);
            EXPECT_NE(e->face.figures[i]->instance->joint_cursor->end_mode, 2u) << "figure " << i << " before";
        }
        if (by_button)
            frame(title::Keys::kB);
        else
            frame(0, true, 250, 180);
        frame();
        ASSERT_EQ(top(), 4);
        ASSERT_EQ(e->left_by_touch, by_button ? 0u : 1u);
        frame();
        for (u32 i = 0; i < 2; ++i)
            EXPECT_EQ(e->face.figures[i]->instance->joint_cursor->end_mode == 2u, by_button)
                << "figure " << i << (by_button ? " by button" : " by touch");
        finish();
    }
}

}  // namespace

// The effect fader on the 2D engines' registers: curves, end actions, the
// callback rule, the cross-fade's weights and the transition presets.
#include <gtest/gtest.h>

#include <vector>

#include "qvo/io/io.h"
#include "src/title/effect_fader.h"
#include "tests/src/title/title_fixture.h"

namespace effect_fader_test {

using namespace title;

// Drives EffectFader and Transition one frame at a time and reads the outcome back from the blend,
// brightness and mosaic registers of the 2D engines. The fader tests fill in a fader's fields,
// call StartForward and then Step; the last test goes through Transition's Request and Step
// instead. Progress t runs from 0 to 4096, so the step sets a run's length: 128 needs 32 steps and
// 2048 needs two. The end action and the callback wait for one more Step after t has reached 4096.
u32 r16(u32 address) { return static_cast<u32>(io_read(address, 2)); }
// The main engine's brightness as a signed level (BLDCNT's effect and BLDY).
s32 main_brightness() {
    // Effect 3 in bits 6-7 darkens, so a y of 16 reads as -16 with it; with another effect y is
    // returned as it stands.
    const u32 effect = r16(0x04000050) & 0xC0;
    const s32 y = static_cast<s32>(r16(0x04000054) & 0x1F);
    return effect == 0xC0 ? -y : y;
}

struct Fader : title_fixture::TitleTest {
    void SetUp() override {
        TitleTest::SetUp();
        ASSERT_TRUE(io_init());
        // Halfwords 0x08 to 0x56 take in the background controls, the mosaic and the blend
        // registers, so no test sees levels left by the one before.
        for (u32 base : {0x04000000u, 0x04001000u})
            for (u32 at = 0x08; at < 0x58; at += 2) io_write(base + at, 0, 2);
    }
    // Only fills the fader in: nothing runs until StartForward, and the caller frees it with
    // Engine::Free. The levels pass through u32, so -16 is stored as 0xFFFFFFF0.
    EffectFader* brightness(s32 from, s32 to, s32 step, u32 curve, u32 end) {
        EffectFader* f = EffectFader::New();
        f->kind = EffectFader::kBrightness;
        f->planes = 0x3F;
        f->value_a = static_cast<u32>(from);
        f->value_b = static_cast<u32>(to);
        f->step = step;
        f->curve = curve;
        f->end_action = end;
        return f;
    }
};

// At step 128, t is 2048 on frame 16, the peak, and 4096 on frame 32, back at the first level.
TEST_F(Fader, ATriangleCurvePeaksHalfWayAndReturns) {
    EffectFader* f = brightness(0, 16, 128, EffectFader::kTriangle, EffectFader::kHold);
    f->StartForward(1);
    std::vector<s32> seen;
    for (int frame = 1; frame <= 32; ++frame) {
        f->Step();
        // Entry k belongs to frame k + 1, which is why frame 16 is read at index 15.
        seen.push_back(main_brightness());
    }
    EXPECT_EQ(seen[15], 16) << "frame 16";
    EXPECT_EQ(seen[7], 8) << "frame 8";
    EXPECT_EQ(seen[31], 0) << "frame 32";
    for (int k = 0; k < 15; ++k) EXPECT_LE(seen[k], seen[k + 1]);
    // Squaring in 4096ths: 2048 * 2048 / 4096 = 1024. Curve number 7 gives 0, where a linear one
    // would give 2048.
    EXPECT_EQ(EffectFader::Curve(EffectFader::kSquared, 2048), 1024);
    EXPECT_EQ(EffectFader::Curve(7, 2048), 0);
    Engine::Free(f);
}

TEST_F(Fader, EndActionsHoldSwitchOffRunAgainOrRunBack) {
    struct Case {
        u32 end;
        u32 state_after;
        std::vector<u32> reverse_per_pass;
    };
    const Case cases[] = {
        {EffectFader::kOff, EffectFader::kIdle, {0, 0, 0}},
        {EffectFader::kHold, EffectFader::kHolding, {0, 0, 0}},
        {EffectFader::kAgain, EffectFader::kRunning, {0, 0, 0}},
        {EffectFader::kBack, EffectFader::kRunning, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        EffectFader* f = brightness(-16, 0, 2048, EffectFader::kLinear, c.end);
        f->StartForward(3);
        std::vector<u32> reverse;
        // Three passes are needed to tell a fader that turns round each time (1, 0, 1) from one
        // that turns once and stays reversed.
        for (int pass = 0; pass < 3; ++pass) {
            for (int k = 0; k < 3; ++k) f->Step();  // t 2048, 4096, then past it
            reverse.push_back(f->reverse);
            if (pass == 0) EXPECT_EQ(f->state, c.state_after);
            if (f->state != EffectFader::kRunning) break;
        }
        // Off and hold leave the loop after one pass, so their single entry could not match the
        // three listed.
        if (c.end >= EffectFader::kAgain) EXPECT_EQ(reverse, c.reverse_per_pass);
        if (c.end == EffectFader::kOff) {
            EXPECT_EQ(r16(0x04000050), 0u);
            EXPECT_EQ(r16(0x04001050), 0u);
        }
        Engine::Free(f);
    }
}

// Callback is a function type, so this declares the function defined below; first_callback needs
// its name before then.
EffectFader::Callback second_callback;
int g_first = 0, g_second = 0;
void first_callback(EffectFader* f) {
    ++g_first;
    // Replaces the callback while it is being called: a fader that cleared the field after the
    // call would lose the new one.
    f->callback = second_callback;
}
void second_callback(EffectFader*) { ++g_second; }

TEST_F(Fader, ACallbackThatInstallsAnotherIsNotCleared) {
    g_first = g_second = 0;
    EffectFader* f = brightness(0, 16, 4096, EffectFader::kLinear, EffectFader::kHold);
    f->callback = first_callback;
    f->StartForward(1);
    // Step 4096 reaches the end at once, yet the callback must still wait for the next Step.
    f->Step();
    EXPECT_EQ(g_first, 0);
    f->Step();
    EXPECT_EQ(g_first, 1);
    EXPECT_EQ(f->callback.get(), &second_callback) << "the installed callback stays";
    // Run again: the second one ends a hold and does not replace itself.
    f->StartForward(1);
    f->Step();
    f->Step();
    EXPECT_EQ(g_second, 1);
    EXPECT_FALSE(f->callback) << "cleared after a hold";
    Engine::Free(f);
}

TEST_F(Fader, ACrossFadeKeepsItsWeightsSummingTo16) {
    EffectFader* f = EffectFader::New();
    f->kind = EffectFader::kCrossFade;
    f->planes = 1;
    f->value_a = 20;
    f->value_b = 16;  // weights 16, 0 to 0, 0
    // 300 does not divide 4096, so the weights fall between whole numbers (16 * 300 / 4096 is
    // about 1.17); rounding each on its own could break the sum.
    f->step = 300;
    f->end_action = EffectFader::kBack;
    f->StartForward(3);
    EXPECT_EQ(r16(0x04000050), 1u | 0x40u | 20u << 8) << "the blend's planes";
    // The forward run takes about 14 steps, so 40 frames also cover the way back.
    for (int frame = 0; frame < 40; ++frame) {
        f->Step();
        for (u32 reg : {0x04000052u, 0x04001052u}) {
            const u32 w = r16(reg);
            EXPECT_EQ((w & 0x1F) + (w >> 8 & 0x1F), 16u) << "frame " << frame;
        }
    }
    Engine::Free(f);
}

TEST_F(Fader, MosaicSizesMoveNibbleByNibbleOnTheChosenPlanes) {
    EffectFader* f = EffectFader::New();
    f->kind = EffectFader::kMosaic;
    f->planes = 0x12;  // BG1 and OBJ
    f->value_a = 0x00 | 0xF8u << 8;  // from 0 to (8, 15)
    f->step = 2048;
    f->end_action = EffectFader::kHold;
    io_write(0x0400000A, 0, 2);
    f->StartForward(1);
    EXPECT_EQ(r16(0x0400000A) & 0x40, 0x40u) << "BG1's mosaic bit";
    EXPECT_EQ(r16(0x04000008) & 0x40, 0u);
    f->Step();
    // Half way, 8 gives 4 and 15 gives 7, hence 0x74. Halving 0xF8 as one number would give 0x7C
    // instead.
    EXPECT_EQ(io_read(0x0400004C, 1), 0x74u);
    EXPECT_EQ(io_read(0x0400004D, 1), 0x74u);
    f->Step();
    EXPECT_EQ(io_read(0x0400004C, 1), 0xF8u);
    Engine::Free(f);
}

TEST_F(Fader, PresetSixIsBlackAtOnceAndHoldsFromItsSecondStep) {
    // Transition's static calls act on this one object, so tr sees their effect until Delete,
    // after which it must not be used.
    Transition* tr = Transition::New();
    ASSERT_NE(tr, nullptr);
    Transition::Request(6, Transition::kForward, nullptr);
    Transition::Step();
    EXPECT_EQ(main_brightness(), -16);
    EXPECT_EQ(tr->fader->state, EffectFader::kRunning);
    EXPECT_EQ(tr->fader->screens, 3u);
    Transition::Step();
    EXPECT_EQ(tr->fader->state, EffectFader::kHolding);
    EXPECT_EQ(main_brightness(), -16);
    // Preset 9, main screen only, reversed: the cross-fade against BG2 and OBJ.
    Transition::Request(9, Transition::kMainOnly, nullptr);
    Transition::Step();
    EXPECT_EQ(tr->fader->kind, EffectFader::kCrossFade);
    EXPECT_EQ(tr->fader->screens, 1u);
    EXPECT_EQ(tr->fader->reverse, 1u);
    // The same blend as in the cross-fade test: BG0 on top, and 20 is bits 2 and 4, BG2 and OBJ,
    // beneath.
    EXPECT_EQ(r16(0x04000050), 1u | 0x40u | 20u << 8);
    Transition::Delete();
    EXPECT_EQ(Transition::Get(), nullptr);
}

}  // namespace effect_fader_test

// SmoothMotion's presentation with an injected clock: in-between pictures are
// presented at the pump's slots while their measured cost fits what is left of
// the tick and the tick's own picture otherwise; the controller suspends
// blending when blends do not fit and lets a tick in 32 try again.
#include <string>

#include "host/frame/pacer.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "tests/render/smoothmotion/smoothmotion_fixture.h"

namespace {

using namespace smtest;

constexpr double kTickMs = 2 * kVideoFrameMs;

// A clock in nanoseconds that moves only when something sleeps or works.
class FakeClock final : public PaceClock {
public:
    u64 ns = 1'000'000'000;
    u64 counter() override { return ns; }
    u64 frequency() override { return 1'000'000'000; }
    void sleep_ms(unsigned ms) override { ns += ms ? u64{ms} * 1'000'000 : 50'000; }
    void advance_ms(double ms) { ns += static_cast<u64>(ms * 1e6); }
    double ms() const { return static_cast<double>(ns) / 1e6; }
};

class FakePresent final : public SmoothPresentServices {
public:
    explicit FakePresent(FakeClock& clock) : clock_(clock) {
        for (auto& p : pictures) p.assign(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0);
    }
    double now_ms() override { return clock_.ms(); }
    double tick_start_ms() override { return tick_start; }
    double tick_length_ms() override { return kTickMs; }
    int presentation_rate() override { return 240; }
    bool main_picture_presented() override { return true; }
    double tick_work_ms() override { return 3.0; }
    unsigned tick_number() override { return 0; }
    void hand_off(u32* picture) override {
        if (picture == this->picture(1)) ++blends;
        else ++own;
        clock_.advance_ms(0.1);
    }
    void render(u32*) override { clock_.advance_ms(render_ms); }
    bool master_brightness(int*, int*) override { return false; }
    u32* picture(int index) override { return index >= 1 && index <= 5 ? pictures[index - 1].data() : nullptr; }

    double tick_start = 0;
    double render_ms = 1.0;
    int blends = 0, own = 0;
    std::vector<u32> pictures[5];

private:
    FakeClock& clock_;
};

class FakePace final : public PaceServices {
public:
    int frame_rate_target() override { return 120; }
    int frame_step_word() override { return 2; }
    int host_frame_count() override { return frame; }
    void stage_mark(int) override {}
    void picture_hand_off() override { ++direct; }
    int frame = 0, direct = 0;
};

class SmoothPresent : public SmoothTest {
protected:
    void SetUp() override {
        SmoothTest::SetUp();
        render_set_scale_and_aspect(0.0, 0);
        smoothmotion_present_reset_for_test();
        smoothmotion_present_services_set(&present);
        process_pacer_replace(&clock, &pace);
    }
    void TearDown() override {
        process_pacer_replace(nullptr, nullptr);
        smoothmotion_present_services_set(nullptr);
        smoothmotion_present_reset_for_test();
        SmoothTest::TearDown();
    }

    // One tick as the frame loop runs it: the fit, the recorded geometry of a
    // slowly moving object, the step, the tick's start, then the pump.
    // With `fading`, the frame loop refuses blending after the step, as it does
    // while the main screen fades.
    void run_tick(bool fading = false) {
        const int refused = smoothmotion_fit();
        x_ += 0.01;
        gx_reset();
        frame_setup(false);
        draw_object({x_, 0, 0});
        smoothmotion_record_close();
        SmoothViewRecord record;
        smoothmotion_record_view(camera(0, 0, 0).data(), refused, &record);
        if (fading) smoothmotion_tick_refuse();
        Pacer& pacer = process_pacer();
        present.tick_start = static_cast<double>(pacer.published_deadline()) / 1e6;
        pacer.tick_begin();
        ++pace.frame;
        present.blends = present.own = 0;
        pace.direct = 0;
        pacer.pace();
    }

    FakeClock clock;
    FakePresent present{clock};
    FakePace pace;
    double x_ = 0;
};

TEST_F(SmoothPresent, InBetweenPicturesArePresentedWhenTheirCostFitsTheTick) {
    // A 33.3 ms tick with three pump slots after the tick's own picture, at
    // about 8.3, 16.7 and 25 ms. A blend needs 1.2 x its measured cost + 0.5 ms
    // before the tick's end.
    struct Case {
        double render_ms;
        int blends;      // per tick, once the cost is measured
        int own;         // the tick's own picture presented at a slot
    };
    for (const Case c : {Case{1.0, 3, 0},     // 1.1 ms: every slot has room
                         Case{10.0, 2, 1},    // 10.1 ms: the third slot has 4.8 ms left
                         Case{25.0, 0, 1}}) { // 25.1 ms needs 30.6 ms: never
        smoothmotion_reset_for_test();
        smoothmotion_set_enabled(1);
        smoothmotion_present_reset_for_test();
        process_pacer_replace(&clock, &pace);
        present.render_ms = c.render_ms;
        for (int tick = 0; tick < 8; ++tick) {
            run_tick();
            if (tick < 3) continue;  // the ring fills and the cost is measured
            EXPECT_EQ(present.blends, c.blends) << "cost " << c.render_ms << " tick " << tick;
            EXPECT_EQ(present.own, c.own) << "cost " << c.render_ms << " tick " << tick;
            EXPECT_EQ(pace.direct, 0) << "cost " << c.render_ms << " tick " << tick;
        }
        EXPECT_EQ(smoothmotion_present_stats().suspended, 0) << "cost " << c.render_ms;
    }
}

TEST_F(SmoothPresent, WhileTheFrameLoopRefusesTheTicksTheSlotsShowTheTicksOwnPicture) {
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 4; ++tick) run_tick();
    EXPECT_EQ(present.blends, 3) << "blending runs before the fade";
    // A fade longer than the controller's 16-tick run: no blend is drawn, the
    // pump presents the tick's own picture, and the controller does not take
    // the fade for blends that do not fit.
    for (int tick = 0; tick < 24; ++tick) {
        run_tick(true);
        EXPECT_EQ(smoothmotion_possible(), 0) << "fade tick " << tick;
        EXPECT_EQ(present.blends, 0) << "fade tick " << tick;
        EXPECT_GT(pace.direct + present.own, 0) << "fade tick " << tick;
    }
    EXPECT_EQ(smoothmotion_present_stats().suspended, 0);
    run_tick();
    EXPECT_EQ(smoothmotion_possible(), 1) << "the next tick's step ends the refusal";
    EXPECT_EQ(present.blends, 3) << "blending runs again after the fade";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("[interp] fit:"), std::string::npos) << log;
}

TEST_F(SmoothPresent, TheRoomRuleUsesTheMedianCostOrFourMillisecondsBeforeAnySample) {
    record_tick({{0, 0, 0}}, camera(0, 0, 0));
    record_tick({{0.1, 0, 0}}, camera(0, 0, 0));
    struct Case {
        double left_ms;
        int room;
    };
    present.tick_start = clock.ms();
    auto room_at = [&](double left) {
        present.tick_start = clock.ms() - (kTickMs - left);
        return smoothmotion_has_room();
    };
    for (const Case c : {Case{5.31, 1}, Case{5.29, 0}}) EXPECT_EQ(room_at(c.left_ms), c.room) << c.left_ms;
    // One blend of 5 ms (4.9 ms render, 0.1 ms hand-off) fills all nine samples.
    present.render_ms = 4.9;
    present.tick_start = clock.ms();
    smoothmotion_present_blend(0.5);
    EXPECT_NEAR(smoothmotion_present_stats().cost_estimate, 5.0, 1e-6);
    EXPECT_NEAR(smoothmotion_present_stats().retry_estimate, 5.0, 1e-6);
    for (const Case c : {Case{6.51, 1}, Case{6.49, 0}}) EXPECT_EQ(room_at(c.left_ms), c.room) << c.left_ms;
}

TEST_F(SmoothPresent, ARefusedBlendPresentsTheTicksOwnPicture) {
    // Only one tick recorded: nothing to blend from.
    record_tick({{0, 0, 0}}, camera(0, 0, 0));
    present.tick_start = clock.ms();
    smoothmotion_present_blend(0.5);
    EXPECT_EQ(present.own, 1);
    EXPECT_EQ(present.blends, 0);
    EXPECT_EQ(smoothmotion_present_stats().plain, 1u);
    int presented = -1;
    smoothmotion_present_plain(&presented);
    EXPECT_EQ(presented, 0) << "the tick's own picture is presented once per tick";
}

TEST_F(SmoothPresent, SixteenTicksWithoutABlendSuspendAndATickIn32TriesAgain) {
    record_tick({{0, 0, 0}}, camera(0, 0, 0));
    record_tick({{0.1, 0, 0}}, camera(0, 0, 0));
    present.tick_start = clock.ms();
    testing::internal::CaptureStderr();
    std::vector<int> refused;
    for (int call = 1; call <= 80; ++call) {
        refused.push_back(smoothmotion_fit());
        smoothmotion_tick_begin();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (int call = 1; call <= 15; ++call) EXPECT_EQ(refused[static_cast<std::size_t>(call - 1)], 0) << call;
    // Call 16 suspends and is the first suspended tick; the 32nd and 64th
    // suspended ticks (calls 47 and 79) are retries.
    for (int call = 16; call <= 80; ++call)
        EXPECT_EQ(refused[static_cast<std::size_t>(call - 1)], call == 47 || call == 79 ? 0 : 1) << call;
    const std::string reason = "no blend fitted in 16 ticks in a row";
    ASSERT_NE(log.find(reason), std::string::npos) << log;
    EXPECT_EQ(log.find(reason, log.find(reason) + 1), std::string::npos) << "written once";
}

TEST_F(SmoothPresent, ARetryTickThatDrawsInTimeResumesBlending) {
    record_tick({{0, 0, 0}}, camera(0, 0, 0));
    record_tick({{0.1, 0, 0}}, camera(0, 0, 0));
    present.tick_start = clock.ms();
    testing::internal::CaptureStderr();
    int call = 0;
    for (; call < 200; ++call) {
        smoothmotion_tick_begin();
        if (smoothmotion_fit() == 0 && smoothmotion_present_stats().suspended) break;
    }
    ASSERT_EQ(smoothmotion_present_stats().retry_tick, 1);
    smoothmotion_tick_begin();
    present.tick_start = clock.ms();
    present.render_ms = 1.0;
    smoothmotion_present_blend(0.3);
    EXPECT_EQ(present.blends, 1);
    smoothmotion_fit();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(smoothmotion_present_stats().suspended, 0);
    EXPECT_NE(log.find("[interp] fit: a blend fits again ("), std::string::npos) << log;
    EXPECT_NE(log.find("): smooth motion is back on"), std::string::npos) << log;
}

TEST_F(SmoothPresent, ThreeLateTicksIn32SuspendBlending) {
    record_tick({{0, 0, 0}}, camera(0, 0, 0));
    record_tick({{0.1, 0, 0}}, camera(0, 0, 0));
    testing::internal::CaptureStderr();
    present.render_ms = 1.0;
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(smoothmotion_present_stats().suspended, 0) << tick;
        smoothmotion_tick_begin();
        // The blend starts 0.5 ms before the tick's end and ends after it.
        present.tick_start = clock.ms() - (kTickMs - 0.5);
        smoothmotion_present_blend(0.98);
        EXPECT_EQ(smoothmotion_present_stats().tick_late, 1) << tick;
        smoothmotion_fit();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(smoothmotion_present_stats().suspended, 1);
    EXPECT_NE(log.find("blends ran past the tick's end 3 times in 32 ticks"), std::string::npos) << log;
}

}  // namespace

namespace {

// The presentation over the real rasteriser: the blend picture is drawn from
// the blended list, then the tick's 2D and late layers are laid over it.
class RealRender final : public SmoothPresentServices {
public:
    RealRender() {
        for (auto& p : pictures) p.assign(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0);
    }
    double now_ms() override { return 1000.0; }
    double tick_start_ms() override { return 990.0; }
    double tick_length_ms() override { return kTickMs; }
    int presentation_rate() override { return 240; }
    bool main_picture_presented() override { return true; }
    void hand_off(u32*) override {}
    void render(u32* picture) override {
        raster_clear_picture(picture);
        raster_render_frame(picture);
    }
    bool master_brightness(int* factor, int* direction) override {
        *factor = brightness;
        *direction = 1;
        return brightness != 0;
    }
    u32* picture(int index) override { return index >= 1 && index <= 5 ? pictures[index - 1].data() : nullptr; }
    int brightness = 0;
    std::vector<u32> pictures[5];
};

class SmoothPicture : public SmoothTest {
protected:
    void SetUp() override {
        SmoothTest::SetUp();
        render_set_scale_and_aspect(0.0, 0);
        smoothmotion_present_reset_for_test();
        smoothmotion_present_services_set(&services);
    }
    void TearDown() override {
        smoothmotion_present_services_set(nullptr);
        smoothmotion_present_reset_for_test();
        SmoothTest::TearDown();
    }
    // Records a tick, renders it as the frame loop does and keeps the
    // snapshots: the bare 3D picture and, with `layer` set, one 2D pixel and
    // one late-overlay pixel on top.
    void tick(double x, bool layer) {
        record_tick({{x, 0, 0}}, camera(0, 0, 0));
        std::vector<u32> own(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS, 0);
        raster_clear_picture(own.data());
        raster_render_frame(own.data());
        services.pictures[1] = own;
        if (layer) own[kTwoD] = 0xFF00FF00u;
        services.pictures[2] = own;
        services.pictures[3] = own;
        if (layer) own[kLate] = 0xFF0000FFu;
        services.pictures[4] = own;
    }
    static constexpr std::size_t kTwoD = 5 * PICTURE_STRIDE + 5, kLate = 6 * PICTURE_STRIDE + 6;
    RealRender services;
};

TEST_F(SmoothPicture, AtAlphaOneTheInBetweenPictureIsTheTicksOwn) {
    tick(-0.3, false);
    tick(0.3, true);
    ASSERT_EQ(smoothmotion_draw_picture(1.0), 1);
    const std::vector<u32>& blend = services.pictures[0];
    const std::vector<u32>& own = services.pictures[4];
    long differ = 0, lit = 0;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x);
            differ += blend[i] != own[i] ? 1 : 0;
            lit += own[i] == 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_GT(lit, 100) << "the white triangle is in the tick's picture";
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(blend[kTwoD], 0xFF00FF00u) << "the 2D layer's pixel";
    EXPECT_EQ(blend[kLate], 0xFF0000FFu) << "the late overlay's pixel";

    // Half way the triangle has moved: the picture differs from the tick's own.
    ASSERT_EQ(smoothmotion_draw_picture(0.5), 1);
    differ = 0;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x);
            differ += services.pictures[0][i] != own[i] ? 1 : 0;
        }
    EXPECT_GT(differ, 100);
}

TEST_F(SmoothPicture, TheMasterBrightnessLiesBetweenTheTwoLayers) {
    tick(-0.3, false);
    tick(0.3, true);
    services.brightness = 8;
    ASSERT_EQ(smoothmotion_draw_picture(1.0), 1);
    // The 2D pixel is brightened half way to white; the late overlay is not.
    EXPECT_EQ(services.pictures[0][kTwoD], 0xFF7FFF7Fu);
    EXPECT_EQ(services.pictures[0][kLate], 0xFF0000FFu);
}

TEST_F(SmoothPicture, TheProbeDrawsItsPicturesAndComparesTheLastWithTheTicksOwn) {
    // The probe's switches are read on its first call, which is this one. The
    // object moves from -0.3 to 0.3 across a 512-pixel picture: half way it is
    // at the centre.
    env_set("VORNAX_INTERP_PROBE", "2");
    env_set("VORNAX_INTERP_PROBE_BMP", "0");
    tick(-0.3, false);
    tick(0.3, true);
    testing::internal::CaptureStderr();
    smoothmotion_probe(3);
    record_tick({{0.2, 0, 0}}, camera(0, 0, 0), 1);  // a cut: nothing to blend
    smoothmotion_probe(4);
    const std::string log = testing::internal::GetCapturedStderr();
    env_unset("VORNAX_INTERP_PROBE");
    env_unset("VORNAX_INTERP_PROBE_BMP");
    EXPECT_NE(log.find("[interp] probe f3 j1/2 alpha 0.5000 eye 0.000 0.000 0.000 group0 tris 1 center 256.000 192.000 | "), std::string::npos) << log;
    EXPECT_NE(log.find("[interp] probe f3 j2/2 alpha 1.0000 "), std::string::npos) << log;
    EXPECT_NE(log.find("| last group0 tris 1 center "), std::string::npos) << log;
    EXPECT_NE(log.find("[interp] probe f3 alpha 1 vs the tick's own picture: 0 pixel(s) differ\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[interp] probe f4 SNAP: all 2 pictures of this tick are the tick's own picture\n"), std::string::npos) << log;
}

}  // namespace

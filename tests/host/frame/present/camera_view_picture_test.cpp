// The camera's view on a real window of a private X server: a level of one
// marker object, drawn through the game camera's render slot, shows the marker
// where the view's geometry puts it, first from the game's own camera, then
// from the analog orbit turned a quarter round the player, on the console's
// 4:3 picture and on a wide one. The expected places are worked out here from
// the eye, the target, the vertical field and the picture's aspect alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/frame/present/picture_hand_off.h"
#include "host/frame/world/host_camera.h"
#include "host/frame/world/world_render.h"
#include "host/settings/settings.h"
#include "host/startup/startup_state.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/seat.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/input/pad.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "src/camera/camera.h"
#include "src/cutscene/tarko_script.h"
#include "diag/actors/frame_counts.h"
#include "src/framework/actor.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

// The camera's render slot runs its body only in a whole-frame tick: the
// frame pass's own flag.

namespace {

constexpr fx32 kUnit = 4096;
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y, z;
};
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Point unit(Point a) {
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Where a world point lands on a picture of w x h for an eye looking at a
// target with the world's up, a vertical half angle and an aspect (width over
// height): the view's right, up and forward axes, the perspective divide and
// the picture's rows from the top.
Point picture_place(Point eye, Point target, Point p, double half_angle, double aspect, int w, int h) {
    const Point forward = unit(minus(target, eye));
    const Point right = unit(cross(forward, {0, 1, 0}));
    const Point up = cross(right, forward);
    const Point d = minus(p, eye);
    const double depth = dot(d, forward);
    const double cot = 1.0 / std::tan(half_angle);
    const double nx = dot(d, right) / depth * cot / aspect, ny = dot(d, up) / depth * cot;
    return {(nx + 1) * 0.5 * w, (1 - ny) * 0.5 * h, depth};
}

Vec3 fixed(Point p) { return Vec3{static_cast<fx32>(p.x * kUnit), static_cast<fx32>(p.y * kUnit), static_cast<fx32>(p.z * kUnit)}; }

void show_window_events() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

u32 fx(double v) { return static_cast<u32>(static_cast<s32>(std::lround(v * 4096.0))); }
void command(u32 opcode, std::initializer_list<u32> words = {}) {
    std::vector<u32> w(words);
    gx_geometry_command(opcode, w.empty() ? nullptr : w.data(), static_cast<int>(w.size()));
}

// The level's one object: three crossed red squares of 20 units round the
// marker, drawn from the view the camera loaded (the view's units are an
// eighth of the world's).
void draw_marker(Point at) {
    constexpr double kHalf = 10.0 / 8;
    command(0x10, {2});  // the position and vector matrices
    command(0x1C, {fx(at.x / 8), fx(at.y / 8), fx(at.z / 8)});
    command(0x29, {0x1F00C0});  // opaque, both faces
    command(0x20, {0x001F});
    command(0x40, {1});  // quads
    auto vertex = [](double x, double y, double z) {
        command(0x23, {(fx(x) & 0xFFFF) | fx(y) << 16, fx(z) & 0xFFFF});
    };
    const double a = kHalf;
    for (int plane = 0; plane < 3; ++plane) {
        const double corners[4][2] = {{-a, -a}, {a, -a}, {a, a}, {-a, a}};
        for (const auto& c : corners) {
            if (plane == 0) vertex(c[0], c[1], 0);
            if (plane == 1) vertex(0, c[1], c[0]);
            if (plane == 2) vertex(c[0], 0, c[1]);
        }
    }
    command(0x41);
}

bool red(u32 v) { return ((v >> 16) & 0xFF) > 160 && ((v >> 8) & 0xFF) < 80 && (v & 0xFF) < 80; }

template <class T> T* low_zero() {
    void* p = low_map(sizeof(T));
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

// The game camera's view, then the analog orbit's after a quarter turn, on a
// real window with a host picture of the given render aspect (0 the console's
// 4:3) and scale: the marker must lie where a view of the picture's own aspect
// (square pixels, the vertical field the camera's) puts it.
void check_views(Checks& c, double render_aspect, int render_scale) {
    c.expect(io_init(), "the register layer is up");
    XServer x(1400, 1200);
    c.expect(x.ok(), x.error());
    env_set("VORNAX_PRESENT_BACKEND", "0");
    env_unset("VORNAX_PRESENT_FILTER");
    env_set("VORNAX_DUAL_SCREEN", "1");
    render_set_scale_and_aspect(render_aspect, render_scale);
    ppu_set_qv_aspect(false);
    const std::string size = std::to_string(picture_width) + "x" + std::to_string(picture_height);
    void* w = window_create(dual_screen_layout(), nullptr, "camera view", nullptr);
    c.expect(w != nullptr, "the window opens");
    if (!w || !c.failures().empty()) return;
    SDL_SetWindowPosition(static_cast<SDL_Window*>(w), 0, 0);
    show_window_events();
    picture_hand_off_context(w, nullptr);
    io_write(0x05000000, 0x7C00, 2);  // the 3D clear fill: blue

    // The game camera 600 units in front of the player's head, looking at it.
    const Point target{0, 100, 0}, eye{0, 100, 600}, marker{100, 150, 100};
    Camera* camera = low_zero<Camera>();
    dActor_c* player = low_zero<dActor_c>();
    camera_seat();
    camera_gated_seat();
    seat_bind(camera, camera_table());
    host_input_reset_for_test();
    env_unset("VORNAX_ANALOG_CAMERA");
    cutscene_running_word() = 0;
    camera->mOwner = player;
    camera->mTarget = camera->mPrevTarget = fixed(target);
    camera->mEye = camera->mPrevEye = fixed(eye);
    camera->mFov = 0x1000;  // 22.5 degrees up and down
    camera->mAspect = 5461;
    camera->mNear = kUnit;
    camera->mFar = 4096 * kUnit;
    camera->mZoomBlend = 4096;
    camera->mViewport[2] = 255;
    camera->mViewport[3] = 191;
    // The analog orbit's target is 140 above the player's feet.
    player->position = fixed({0, -40, 0});

    StartupState state;
    state.window = w;
    state.camera = camera;
    state.player = player;
    struct Case {
        const char* name;
        bool analog;
    } cases[] = {{"the game camera", false}, {"the analog orbit after a quarter turn", true}};
    for (const Case& k : cases) {
        const std::string name = size + " picture, " + k.name;
        FramePass pass(state);
        Point view_eye = eye;
        int mode = 2;
        if (k.analog) {
            // The analog camera chosen at the first frame, then the right
            // stick held fully over for 16 frames: a quarter turn of the
            // orbit's heading, whose side the turn setting gives.
            env_set("VORNAX_ANALOG_CAMERA", "1");
            PadState pad{};
            camera_keys_step(pass, true, pad, 0, 0, 0);
            c.eq(state.camera_mode, 0, "the analog camera is chosen");
            pad.right_x = 32767;
            for (int i = 0; i < 16; ++i) camera_keys_step(pass, true, pad, 0, 0, 0);
            const double heading = settings_swap_camera_turn() * kPi / 2;
            view_eye = {600 * std::sin(heading), 100, 600 * std::cos(heading)};
            mode = state.camera_mode;
        }
        hostcam_frame_set({mode, false, player, nullptr});
        gx_frame_begin();
        k1_in_pass_set(1);
        slot_call<slot::Render>(camera);
        k1_in_pass_set(0);
        draw_marker(marker);
        pass.split_tick = false;
        world_render_step(pass);
        show_window_events();
        picture_hand_off();
        show_window_events();

        const double aspect = static_cast<double>(picture_width) / picture_height;
        const Point want = picture_place(view_eye, target, marker, 22.5 * kPi / 180, aspect, picture_width,
                                         picture_height);
        // The marker in the host picture and on the screen: the centre of
        // its red pixels.
        double hx = 0, hy = 0;
        int hn = 0;
        for (int y = 0; y < picture_height; ++y)
            for (int xx = 0; xx < picture_width; ++xx)
                if (red(host_picture()[static_cast<std::size_t>(y) * PICTURE_STRIDE + xx])) {
                    hx += xx + 0.5;
                    hy += y + 0.5;
                    ++hn;
                }
        c.expect(hn > 8, name + ": the marker is in the picture (" + std::to_string(hn) + " pixels)");
        if (hn == 0) continue;
        hx /= hn;
        hy /= hn;
        c.expect(std::fabs(hx - want.x) < 1.5 && std::fabs(hy - want.y) < 1.5,
                 name + ": the marker at " + std::to_string(hx) + ", " + std::to_string(hy) +
                     ", the view puts it at " + std::to_string(want.x) + ", " + std::to_string(want.y));

        const PresentRect& r = layout_present_rect();
        int image_w = 0, image_h = 0;
        layout_image_size(&image_w, &image_h);
        int cw = 0, ch = 0;
        window_client_size(w, &cw, &ch);
        const std::vector<std::uint32_t> screen = x_window_capture(w, cw, ch);
        c.eq(screen.size(), static_cast<std::size_t>(cw) * ch, name + ": screen read back");
        if (screen.size() != static_cast<std::size_t>(cw) * ch || image_w <= 0 || image_h <= 0 ||
            r.present_width <= 0 || r.present_height <= 0)
            continue;
        double sx = 0, sy = 0;
        int sn = 0;
        for (int y = 0; y < ch; ++y)
            for (int xx = 0; xx < cw; ++xx)
                if (red(screen[static_cast<std::size_t>(y) * cw + xx])) {
                    // The client pixel's centre in the image, whose top rows are
                    // the host picture across its whole width.
                    sx += (xx + 0.5 - r.present_x) * image_w / r.present_width;
                    sy += (y + 0.5 - r.present_y) * image_h / r.present_height;
                    ++sn;
                }
        c.expect(sn > 0, name + ": the marker is on the screen");
        if (sn == 0) continue;
        sx /= sn;
        sy /= sn;
        c.expect(std::fabs(sx - want.x) < 1.5 && std::fabs(sy - want.y) < 1.5,
                 name + ": the window shows the marker at " + std::to_string(sx) + ", " +
                     std::to_string(sy) + ", the view puts it at " + std::to_string(want.x) + ", " +
                     std::to_string(want.y));
    }
}

}  // namespace

TEST(CameraViewPicture, TheMarkerLiesWhereTheGameCameraAndTheTurnedAnalogOrbitPutIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { check_views(c, 0.0, 1); });
}

// A 16:9 picture shows a wider horizontal field than the console's, of square
// pixels: not the console's field stretched sideways.
TEST(CameraViewPicture, OnAWidePictureTheMarkerLiesWhereTheWideViewPutsIt) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { check_views(c, 16.0 / 9, 2); });
}

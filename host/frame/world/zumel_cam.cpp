// The ZUMEL cam: a camera that keeps behind the player as a console
// platformer's does, turned by impulses of 45 degrees, nearer or farther on
// request, swung aside as the player turns, with a look mode that looks around
// from the player's head while he stands still. It ticks once per host frame
// and keeps its eye out of walls and above the ground.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hal/boot/cartridge_main.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "host/settings/env_switch.h"
#include "src/camera/camera.h"
#include "src/collision/bgw.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/actor.h"

namespace {

// One camera for the process: input sets its modes and pending turns, the tick moves it, and the
// frame step reads it.
ZumelCam g_zumel;

constexpr float kUnit = 4096.0f;
constexpr float kAngleToRadians = 6.283185307f / 65536.0f;
constexpr float kDeadZone = 0.2f;

float units(fx32 v) { return static_cast<float>(v) / kUnit; }
fx32 fixed(float v) { return static_cast<fx32>(std::lround(v * kUnit)); }
u16 facing_of(const dActor_c* a) { return a->rotation[1]; }

bool probe() {
    static const bool on = switch_present("VORNAX_GAMEPLAY_PROBE");
    return on;
}

// The value is not rescaled past the dead zone, so the output jumps from 0 straight to 0.2.
float dead_zone(float v) { return std::fabs(v) < kDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f); }

void toward(float& v, float goal, float step) { v = goal > v ? std::min(goal, v + step) : std::max(goal, v - step); }

}  // namespace

ZumelCam& zumel_cam() { return g_zumel; }

void zumel_cam_init(const Vec3* pos, const Vec3* eye, u16 facing) {
    ZumelCam& z = g_zumel;
    z.target[0] = units(pos->x), z.target[1] = units(pos->y), z.target[2] = units(pos->z);
    z.eye[0] = units(eye->x), z.eye[1] = units(eye->y), z.eye[2] = units(eye->z);
    const float dx = z.eye[0] - z.target[0], dz = z.eye[2] - z.target[2];
    // Yaw points from the player to the eye, 65536 to a turn. With the eye straight above or below
    // there is no direction to measure, so it starts half a turn from the facing, behind the
    // player.
    z.yaw = dx == 0 && dz == 0 ? static_cast<u16>(facing - 0x8000)
                               : static_cast<u16>(static_cast<s32>(std::atan2(dx, dz) * 10430.378f));
    z.target[1] += 125;
    z.distance = 800;
    z.side = z.look_yaw = 0;
    z.swing = 0;
    z.look_x = z.look_y = 0;
    z.active = true;
}

void zumel_cam_input(void* player, void* camera, u16 facing, u8 flags, bool still, float look_x, float look_y) {
    ZumelCam& z = g_zumel;
    const dActor_c* p = static_cast<const dActor_c*>(player);
    const Camera* c = as_game_camera(camera);
    if (!z.active && c && p) zumel_cam_init(&p->position, &c->mEye, facing_of(p));
    // Only bits that were up on the last call count, so a held button acts once.
    const u8 presses = static_cast<u8>(flags & ~z.previous);
    z.previous = flags;
    bool skip = false;
    if (z.look) {
        constexpr u8 kLeaving = kZumelLeft | kZumelRight | kZumelDown | kZumelBehind | kZumelAction | kZumelClose;
        // Look mode lasts while the player stands still and presses none of these. A press that
        // ends it also takes effect below, so Left both leaves the mode and starts a turn.
        if (still && !(presses & kLeaving)) {
            skip = true;
        } else {
            // The look tick overwrites yaw, so the heading from before look mode has to be put
            // back.
            z.yaw = z.saved_yaw;
            z.look = false;
            z.look_x = z.look_y = 0;
        }
    }
    if (!skip) {
        if (presses & kZumelClose) z.close = !z.close;
        // Each tick uses up 256 of this and turns yaw by 512: 16 ticks x 512 = 8192, which is 45
        // degrees.
        if (presses & kZumelLeft) z.side = -4096;
        if (presses & kZumelRight) z.side = 4096;
        // From far, the first press only returns to the nearer distance; a further one enters look
        // mode, and only while still.
        if (presses & kZumelUp) {
            if (z.far) {
                z.far = false;
            } else if (still) {
                z.saved_yaw = z.yaw;
                z.look = true;
                z.look_pitch = z.look_yaw = z.side = 0;
                z.swing = 0;
            }
        }
        if (presses & kZumelDown) z.far = true;
        if (presses & kZumelBehind) {
            z.side = 0;
            z.yaw = static_cast<u16>(facing - 0x8000);
        }
    }
    z.look_x = dead_zone(look_x);
    z.look_y = dead_zone(look_y);
}

void zumel_cam_tick(const Vec3* pos, u16 facing, bool moving) {
    ZumelCam& z = g_zumel;
    const float P[3] = {units(pos->x), units(pos->y), units(pos->z)};
    if (z.look) {
        // A full stick adds 800 a tick, about 4.4 degrees. Pitch stays within -45 to about 80
        // degrees, yaw within about 120 to either side.
        z.look_pitch = std::clamp(z.look_pitch + static_cast<s32>(800 * z.look_y), -8192, 14563);
        z.look_yaw = std::clamp(z.look_yaw - static_cast<s32>(800 * z.look_x), -21845, 21845);
        z.yaw = static_cast<u16>(facing - 0x8000 + z.look_yaw);
        const float a = z.look_pitch * kAngleToRadians, b = z.yaw * kAngleToRadians, r = 250 * std::cos(a);
        z.target[0] = P[0], z.target[1] = P[1] + 125, z.target[2] = P[2];
        const float goal[3] = {P[0] + r * std::sin(b), P[1] + 125 + 250 * std::sin(a), P[2] + r * std::cos(b)};
        // Covers a quarter of the remaining way each tick, so entering look mode glides instead of
        // cutting.
        for (int i = 0; i < 3; ++i) z.eye[i] += (goal[i] - z.eye[i]) / 4;
        return;
    }
    if (z.side != 0) {
        z.yaw = static_cast<u16>(z.yaw + (z.side > 0 ? 512 : -512));
        z.side = z.side > 0 ? std::max(0, z.side - 256) : std::min(0, z.side + 256);
    } else {
        // The wrap to 16 bits picks the shorter way round: facing 0 and yaw 28672 give +4096,
        // which ends at 32768, directly behind. At the limits below that takes 128 ticks moving,
        // 16 standing and 8 in close mode.
        const s32 d = static_cast<s16>(static_cast<u16>(facing - z.yaw - 0x8000));
        const s32 limit = z.close ? 512 : moving ? 32 : 256;
        z.yaw = static_cast<u16>(z.yaw + std::clamp(d, -limit, limit));
    }
    const float goal = z.close && z.far ? 1400 : z.close ? 350 : z.far ? 1200 : 800;
    // Going from 800 to 1200 takes 14 ticks at 30 each.
    toward(z.distance, goal, 30);
    const float turn = static_cast<u16>(facing - z.yaw) * kAngleToRadians;
    // Zero when the player faces along the view line, largest when he faces across it: up to about
    // 232 units at distance 800, approached by 2.5% a tick.
    z.swing += (std::sin(turn) * 0.2902847f * z.distance - z.swing) * 0.025f;
    const float b = z.yaw * kAngleToRadians;
    // Shifts the target sideways to the view, toward where the player faces; the eye below is
    // placed from the player without this shift.
    z.target[0] = P[0] + std::cos(b) * z.swing;
    z.target[2] = P[2] - std::sin(b) * z.swing;
    // Heights close a fifth of the gap per tick, which softens jumps, while the eye's x and z
    // follow at once.
    z.target[1] += 0.2f * (P[1] + 125 - z.target[1]);
    z.eye[0] = P[0] + std::sin(b) * z.distance;
    z.eye[2] = P[2] + std::cos(b) * z.distance;
    z.eye[1] += 0.2f * (P[1] + 200 - z.eye[1]);
}

bool zumel_cam_frame(int mode, void* camera, void* player, void* collision) {
    Camera* c = as_game_camera(camera);
    const dActor_c* p = static_cast<const dActor_c*>(player);
    if (mode != 3 || !c || !p || cutscene_running()) return false;
    ZumelCam& z = g_zumel;
    if (!z.active) {
        zumel_cam_init(&p->position, &c->mEye, facing_of(p));
        // Forces a tick after a fresh start, even if this frame was already counted.
        z.ticked = false;
    }
    const s32 tick = host_frame_count();
    // Further calls in the same frame redo the placement below without advancing the motion.
    if (!z.ticked || tick != z.last_tick) {
        zumel_cam_tick(&p->position, facing_of(p), p->horzSpeed != 0);
        z.ticked = true;
        z.last_tick = tick;
        if (probe() && tick % 30 == 0)
            std::fprintf(stderr, "[zumel-cam] tick=%d yaw=%d side=%d distance=%.1f pello=%d c_up=%d pitch=%d look=%d\n",
                         tick, z.yaw, z.side, z.distance, z.close ? 1 : 0, z.look ? 1 : 0, z.look_pitch, z.look_yaw);
    }
    // The wall and ground corrections change only this copy; the stored eye keeps its free
    // position, so the camera returns to full distance once nothing blocks it.
    Vec3 E{fixed(z.eye[0]), fixed(z.eye[1]), fixed(z.eye[2])};
    const Vec3 T{fixed(z.target[0]), fixed(z.target[1]), fixed(z.target[2])};
    auto* mesh = static_cast<dBgW_Kc*>(collision);
    Vec3 H;
    if (mesh && dBgW_Kc::QueryLine(mesh, &T, &E, &H)) {
        const double hx = double(H.x) - T.x, hy = double(H.y) - T.y, hz = double(H.z) - T.z;
        const double length = std::sqrt(hx * hx + hy * hy + hz * hz);
        // Stops 80 units short of the hit: a wall 500 units away keeps 420 / 500 = 0.84 of the
        // line. A hit nearer than 80 puts the eye on the target.
        const double keep = length > 0 ? std::max(0.0, (length - 80.0 * kUnit) / length) : 0.0;
        E = Vec3{T.x + fx32(std::lround(hx * keep)), T.y + fx32(std::lround(hy * keep)), T.z + fx32(std::lround(hz * keep))};
    }
    fx32 ground = 0;
    if (mesh && dBgW_Kc::QueryGroundBelow(mesh, E.x, E.y + 200 * 4096, E.z, 1024 * 4096, &ground))
        E.y = std::max(E.y, ground + (z.look ? 40 : 125) * 4096);
    c->mEye = E;
    c->mTarget = T;
    host_camera_keys().yaw = z.yaw;
    hostcam_apply_view(c, &E, &T);
    return true;
}

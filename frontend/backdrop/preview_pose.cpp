/*
 * Works out one standing spot and camera eye for the preview level and pins the player to it. The
 * installed hook leads to backdrop_hold_player_pose, which computes the pose on its first call
 * with a collision mesh, keeps it in g_placed and applies that copy on every later call. The
 * stored pose is also what backdrop_preview_pose hands out. Table spots are in whole units;
 * everything after the lookup has 12 fraction bits.
 */
#include "frontend/backdrop/preview_pose.h"

#include <cmath>
#include <cstdio>

#include "frontend/backdrop/backdrop.h"
#include "frontend/backdrop/backdrop_services.h"
#include "hosting/seats/stage_current.h"
#include "host/settings/env_switch.h"
#include "src/player/player.h"

namespace {

constexpr s32 kUnit = 4096;
// This is 32768 / pi, so a half turn is 32768 and a quarter turn 16384.
constexpr double kRadiansToAngle = 10430.378350470453;

struct PoseRow {
    int level;
    s32 position[3];
    s32 eye[3];
};
// Whole units.
constexpr PoseRow kPoseRows[] = {
    {1, {-1328, 260, 4664}, {-1328, 390, 6064}},     {6, {7008, 864, 1943}, {7909, 1064, 2843}},
    {7, {-2904, 2560, -327}, {-4504, 2760, -777}},   {8, {3639, 1536, 6202}, {5039, 1736, 6402}},
    {10, {-1127, -3580, 6162}, {-1330, -2830, 9099}}, {14, {-2376, 638, 956}, {-3576, 938, 1576}},
};

struct Placed {
    bool placed = false;
    PreviewPose pose{};
};
// One pose per process: once placed is set, a later change of level does not recompute it.
Placed g_placed;

void hook(void* player, int before) { backdrop_hold_player_pose(static_cast<Player*>(player), before); }

}  // namespace

bool preview_pose_row(int level, s32 position[3], s32 eye[3]) {
    bool found = false;
    for (const PoseRow& row : kPoseRows)
        if (row.level == level) {
            for (int i = 0; i < 3; ++i) position[i] = row.position[i], eye[i] = row.eye[i];
            found = true;  // the last row of the level counts
        }
    return found;
}

PreviewPose preview_pose_compute(int level, const s32 player_position[3], void* mesh) {
    PreviewPose p{};
    s32 pos[3], eye[3];
    if (preview_pose_row(level, pos, eye)) {
        for (int i = 0; i < 3; ++i) p.position[i] = pos[i] * kUnit, p.eye[i] = eye[i] * kUnit;
    } else {
        for (int i = 0; i < 3; ++i) p.position[i] = player_position[i];
        p.eye[0] = p.position[0];
        p.eye[1] = p.position[1] + 250 * kUnit;
        // Straight along +z from the player, so without a mesh the yaw comes out as 0.
        p.eye[2] = p.position[2] + 1400 * kUnit;
    }
    if (mesh) {
        s32 ground = 0;
        // The probe starts 400 units above the spot, so ground somewhat higher than the spot is
        // found too.
        if (kcl_query_ground_below(mesh, p.position[0], p.position[1] + 400 * kUnit, p.position[2], 2400 * kUnit,
                                   &ground)) {
            // The eye moves by the same step as the feet, so this must run before the position is
            // overwritten. With feet at 260, eye at 390 and ground at 200, the eye drops to 330.
            p.eye[1] += ground - p.position[1];
            p.position[1] = ground;
        }
        s32 eye_ground = 0;
        // Keeps the eye at least 160 units above the ground under it; without ground there, its
        // height stays.
        if (kcl_query_ground_below(mesh, p.eye[0], p.eye[1] + 600 * kUnit, p.eye[2], 1600 * kUnit, &eye_ground) &&
            p.eye[1] < eye_ground + 160 * kUnit)
            p.eye[1] = eye_ground + 160 * kUnit;
        // The sight line starts 125 units above the feet, not at ground level.
        const s32 from[3] = {p.position[0], p.position[1] + 125 * kUnit, p.position[2]};
        s32 hit[3];
        if (kcl_query_line(mesh, from, p.eye, hit)) {
            double d2 = 0;
            for (int i = 0; i < 3; ++i) d2 += std::pow(static_cast<double>(hit[i] - from[i]) / kUnit, 2);
            const double d = std::sqrt(d2);
            // An obstacle further than 240 units pulls the eye to 80 units in front of it: a hit
            // at 400 gives f = 0.8 and an eye at 320. For a nearer hit the eye stays where it was.
            if (d > 240.0) {
                const double f = (d - 80.0) / d;
                for (int i = 0; i < 3; ++i)
                    p.eye[i] = from[i] + static_cast<s32>(std::lround((hit[i] - from[i]) * (f < 0 ? 0.0 : f)));
            }
        }
    }
    const double angle = std::atan2(static_cast<double>(p.eye[0] - p.position[0]),
                                    static_cast<double>(p.eye[2] - p.position[2]));
    // Going through s32 lets a half turn, 32768, wrap to -32768 in 16 bits.
    p.yaw = static_cast<s16>(static_cast<s32>(std::lround(angle * kRadiansToAngle)));
    return p;
}

s32 backdrop_hold_player_pose(Player* player, int run_state) {
    static const bool child = switch_present("VORNAX_MENU_BACKDROP_CHILD");
    if (!child || backdrop_native_staff_roll() || !player) return 0;
    void* mesh = stage_collision_mesh(stage_current());
    // Returns before anything is marked as placed, so a later frame tries again once there is a
    // mesh.
    if (!mesh) return 0;
    if (!g_placed.placed) {
        const s32 at[3] = {player->position.x, player->position.y, player->position.z};
        const int level = game_current_level();
        g_placed.pose = preview_pose_compute(level, at, mesh);
        g_placed.placed = true;
        const PreviewPose& p = g_placed.pose;
        std::fprintf(stderr, "[coop-menu] Pello preview level=%d pos=%d,%d,%d eye=%d,%d,%d yaw=%d\n", level,
                     p.position[0] / kUnit, p.position[1] / kUnit, p.position[2] / kUnit, p.eye[0] / kUnit,
                     p.eye[1] / kUnit, p.eye[2] / kUnit, static_cast<int>(p.yaw));
    }
    return preview_pose_apply(player, g_placed.pose, run_state);
}

s32 preview_pose_apply(Player* player, const PreviewPose& p, int run_state) {
    const Vec3 at{p.position[0], p.position[1], p.position[2]};
    // The previous positions get the same value, so no movement is left between them.
    player->position = at;
    player->prevPosition = at;
    player->mPrevPos = at;
    const u16 yaw = static_cast<u16>(p.yaw);
    player->rotation[0] = 0;
    player->rotation[1] = yaw;
    player->rotation[2] = 0;
    player->motionAngle[1] = yaw;
    player->mDesiredYaw = p.yaw;
    player->mPrevDesiredYaw = p.yaw;
    player->horzSpeed = 0;
    player->velocity = Vec3{0, 0, 0};
    player->mFlightSpeed = 0;
    player->mTimer = 0;
    player->mWait = 0;
    // The state is entered once; on later frames the player is already in it and the answer is 0.
    if (run_state) return player->IsInState(ST_WAIT) ? 0 : player->ChangeState(ST_WAIT);
    // The timer byte is 1 only while the models are placed, then gets its earlier value back.
    const u8 frozen = player->mFreezeTimers;
    player->mFreezeTimers = 1;
    player->PlaceModels();
    player->mFreezeTimers = frozen;
    return 1;
}

void preview_pose_reset_for_test() { g_placed = Placed{}; }

bool backdrop_preview_pose(s32 position[3], s32 eye[3]) {
    if (!g_placed.placed) return false;
    for (int i = 0; i < 3; ++i) position[i] = g_placed.pose.position[i], eye[i] = g_placed.pose.eye[i];
    return true;
}

void backdrop_preview_hook_install() { backdrop_preview_hook_set(hook); }

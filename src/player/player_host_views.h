// What the host's frame loop, its self-test lines, its frame probes, its
// camera modes and the level diagnostics read and write of a Player by its
// record: the play-log view (state word, place, speeds), the safety net's
// writes (speeds, airborne byte, the actor checker's landing step), the floor
// path byte, the scale shift of the body model, the facing and the look test,
// and the probes' views and their death-plane step. Every entry takes the Player as an untyped pointer and does
// nothing (or answers false, 0, null) for a null one. Game thread only.
#pragma once

#include "hosting/types.h"

// What the play-log lines and the safety net read of the player.
struct PlayerFrameView {
    u32 state_word;  // the first word of its current state record
    s32 x, y, z;     // position, 20.12 fixed point
    s32 forward_speed;
    s32 vertical_speed;
};
bool player_frame_view(void* player, PlayerFrameView* out);
void player_speeds_set(void* player, s32 forward_speed, s32 vertical_speed);
void player_forward_speed_set(void* player, s32 forward_speed);
void player_vertical_speed_set(void* player, s32 vertical_speed);
void player_airborne_clear(void* player);
// The landing step of the player's actor checker, as when its check found a floor.
void player_collision_checker_update(void* player);
void player_path_byte_set(void* player, u8 value);
// The scale shift of the file of the body model that draws the player (0
// without one).
int player_scale_shift(void* player);
// The low byte of the player's floor path word (255: none).
u8* player_floor_path_index(void* player);

// What the self-test's per-pass player lines read of the player: its place
// (20.12), forward speed, the first word of its state record, the driving
// pad's stick magnitude, its body model's slot, its body animation's length,
// flags and frame (20.12), the bone data of its body model (768 bytes, null
// without one) and its path byte.
struct SelftestPlayerView {
    s32 x, y, z;
    s32 speed;
    u32 state_word;
    s32 mag;
    u32 body;
    u32 anim_length, anim_flags;
    s32 anim_frame;
    const u8* bones;
    u32 path;
};
bool selftest_player_view(void* player, SelftestPlayerView* out);
// The self-test's clip line: the global clipper's Z range (its near and far),
// the local player's place and the current camera's aspect, near and far
// words (all 20.12); false without a local player.
struct SelftestClipView {
    s32 min_z, max_z;
    s32 p0[3];
    s32 camera[3];
};
bool selftest_clip_view(SelftestClipView* out);
// The player's scale vector (the words at 0x80 of its record), 20.12.
bool player_scale_vector(void* player, s32 out[3]);

// The player states the self-test's probes enter through the Player's own
// state change: the death in a pit, the squish (the crushed state), the wall
// jump, the climb, the ledge hang and Brusk's swing of another player. The
// state's record (null when the game's state table is not there).
enum class ProbeState { DeadPit, Bounce, WallJump, Climb, LedgeHang, Swing };
void* player_probe_state(ProbeState state);

// The player's facing, the y of its rotation (16-bit angle units; 0 without a
// player), and whether it may enter the look mode (it stands still).
u16 player_facing_angle(void* player);
bool player_can_look(void* player);

// The game's death-plane step on the player (the death by falling).
void player_hit_death_plane(void* player);
// Seats the tree cylinder nearest the player as the node the climb holds;
// false without a player or a tree.
bool player_seat_nearest_tree(void* player);
// The player's collision words: its body cylinder's kind, reaction mask,
// received hit flags and toucher id, its radius and height, its speed and
// its wall checker's words (state, sphere query, the wall normal's x and z).
struct PlayerCollisionView {
    u32 slots[4];       // the collision slot words
    s32 radius, height; // the body cylinder, 20.12
    s32 speed[3];       // x, y, z, 20.12
    u32 wall[4];        // the wall record's words
};
bool player_collision_view(void* player, PlayerCollisionView* out);
// The surface under the player and the water it stands in.
struct PlayerSurfaceView {
    bool on_ground;
    u32 floor_kind;     // the floor triangle's attribute word
    s32 floor_y;        // 20.12
    bool water;         // a water surface is known for the player's place
    s32 water_y;        // 20.12
    bool in_water;
};
bool player_surface_view(void* player, PlayerSurfaceView* out);
// The swing state's step, whether its victim is still pinned and its angular
// speed.
bool player_swing_view(void* player, u32* step, bool* pinned, s32* angular_speed);
// The bounce state's step and the player's vertical scale (20.12).
bool player_bounce_view(void* player, u32* step, s32* scale_y);
// The player's jump timing and bone animation words as the jump and bone
// probes print them: the state's frame counter, its vertical speed, whether it
// is airborne, the body animation's frame and length and its first bone's
// rotation.
struct PlayerAnimProbeView {
    int state_frame;
    s32 vertical_speed;
    bool airborne;
    s32 anim_frame;
    u32 anim_length;
    s16 bone_rotation[3];
};
bool player_anim_probe_view(void* player, PlayerAnimProbeView* out);

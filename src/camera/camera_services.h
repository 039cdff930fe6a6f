// What the camera uses of services beside it: the Player as the camera reads
// it, the Stage's globals, the area switch, the level's camera records and
// paths as the level published them, the game data's fixed camera values and
// offset vectors, and the console's input block. Their owners provide the
// bodies; until then the stand-ins in seams/ do.
// Last, what the camera gives the host above it (the frame and its self-test
// include this header).
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct Camera;
struct CameraMode;
struct dActor_c;

// ---- The Player ----

// What the camera reads of a player it follows: its ground height
// (0x80000000 none), the camera attribute (0 none) and camera record index
// (63 none) of the floor it stands on, whether it is in water or sunk, lies
// dead in a pit, and its wide-view byte.
struct CameraPlayerView {
    fx32 groundY;
    u8 floorAttribute;
    u8 floorRecord;
    bool inWater;
    bool sunk;
    bool deadInPit;
    bool wideView;
};
// False when the actor is not a player (the camera then probes itself).
bool camera_player_view(const dActor_c* player, CameraPlayerView* out);
// The player's giant flag.
bool player_is_giant(const dActor_c* player);

// ---- The Stage ----

// The Stage's globals the camera reads each frame.
struct CameraStageView {
    bool entryEventPending;
    bool pauseOpen;
    bool starSaveOpen;
    bool exitDialogOpen;
    bool messageOpen;
    u32 eventFlags;      // the stage event-flag word
    u8 headerFlags;      // byte 21 of the current level's header
};
CameraStageView camera_stage_view();
// Enters an area (signed area byte).
void SetCurrentArea(s8 area);

// ---- The level ----

// The level's camera records (the kind-4 table) and its length, cut to the
// whole records the level data holds.
const u8* camera_point_table(u32* count);

// ---- The game's data ----

// The camera's fixed values of the game data: the mode record kept outside
// the .cammod table, the fixed offsets of the behind, front, look-at-exit and
// pivot-behind views, the two up vectors of the view, the projection scale,
// the pause view's two rectangles (levels 6 and 21), the mode-22 distance
// table (rows: distance, height factor), the mode-26 table (rows of three
// words: factor, the two distance limits), the scope and turn-hint sprites and
// the two work vectors the cutscene commands place the camera by.
struct CameraRect {
    fx32 minX, minZ, maxX, maxZ;
};
struct CameraFixedData {
    const CameraMode* keptMode;
    Vec3 behindOffset, frontOffset, lookAtExitOffset, pivotOffset;
    Vec3 up[2];
    fx32 projectionScale;
    CameraRect pauseRect[2];
    s32 turnTable[2][2];
    const s32 (*pivotTable)[3];
    u32 pivotRows;
    const void* scopeSprite;
    const void* turnSprite[2];
    Vec3 scriptWork[2];
};
// Assembled from the game data's keys "camera.*" (src/camera/camera_data.cpp),
// what a key does not hold left zero (the up vectors (0, 1.0, 0)); null when
// no key is bound: the camera then uses zero offsets, the plain up vector, no
// rectangles and no sprites.
const CameraFixedData* camera_fixed_data();
// The three offset vectors of the game data (lead, placement eye, follow eye),
// whose third words the camera rewrites; null without them.
Vec3* camera_offset_vectors();
// The console's input block: four touch halfwords, status, keys, the camera
// angle and 17 state bytes (31 bytes, kept 32).
u8* game_input_block();

// The game camera's angle, as the host camera modes read and set it.
void game_camera_angle_set(u16 angle);
u16 game_camera_angle();
// The game camera as the per-pass camera line prints it (place in 20.12).
struct CameraProbeView {
    s32 eye[3], at[3];
    u16 head, pitch;
    int fov;
    u16 angle;
    s32 distance;
};
bool camera_probe_view(CameraProbeView* out);

// frontend/backdrop: the menu backdrop child process and the preview pose.
// Calls the custom media's picture loader (render/picture), the game state it
// publishes (backdrop_services.h), host/settings and the platform layer.
//
// The menu backdrop: behind its pages the front end shows a live scene drawn
// by a second copy of this program, started as a windowless, silent child
// that boots the chosen level and, after each frame, copies a 512 x 384
// picture with a 44-byte header into shared memory named for the parent; or a
// picture of the player's own. The child dies with the menu: it asks the
// kernel to end it when its parent goes, and the menu ends it on a stop.
//
// Start: backdrop_update (once per menu frame) starts the child for the chosen
// scene. Stop: backdrop_stop, backdrop_shutdown, or the end of the menu's
// process. State: the menu's one controller (parent), the child's mapping and
// pacing clock (child); each side single-threaded. The lock word of the
// header is the only thing shared: taken by compare-and-swap 0 -> 1, released
// by exchange to 0; neither side ever waits for it.
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"
#include "platform/shared_map.h"

constexpr int kBackdropWidth = 512;
constexpr int kBackdropHeight = 384;
constexpr int kBackdropScenes = 8;

struct BackdropHeader {
    u32 lock;            // 0 free, 1 held
    u32 frame;           // published frames
    u32 camera_samples;  // the staff roll's camera samples
    s32 camera[3];       // the last sampled camera position (12 fraction bits)
    u32 cutscene;        // the running cutscene script's address, 0 none
    u32 sublevel;
    s32 level;
    s32 staff_shot;      // -1: not applicable
    s32 facing;          // -1001: no value
};
static_assert(sizeof(BackdropHeader) == 44);
constexpr std::size_t kBackdropPictureBytes = std::size_t{kBackdropWidth} * kBackdropHeight * 4;
constexpr std::size_t kBackdropMapBytes = sizeof(BackdropHeader) + kBackdropPictureBytes;  // 786476
// The mapping names begin with this (then the parent's id and its tick).
constexpr const char* kBackdropMapPrefix = R"(Local\VORNAXMenu-)";

// The level each backdrop scene boots; scene 2 is the staff roll.
int backdrop_scene_level(int scene);

struct BackdropController {
    // Parent side: the child and its mapping.
    SharedMap map;             // the header and the picture
    int child = -1;            // process id, -1 none
    int level = -1;            // the level last started
    int choice = -999;         // the background choice last seen
    u32 changed_ms = 0;
    u32 next_start_ms = 0;
    std::string save_path;
    // Copies of the header.
    u32 last_frame = 0;
    u32 camera_samples = 0;
    s32 camera[3] = {0, 0, 0};
    u32 cutscene = 0, last_cutscene = 0;
    u32 sublevel = 0;
    s32 header_level = -1;
    s32 facing = -1001;
    s32 staff_shot = -1;
    u32 cutscene_changes = 0;
    bool has_picture = false;
    u32 starts = 0;
    std::vector<u32> picture;  // 512 x 384, allocated on the first copy or load
    // The program the child runs; empty: this program (/proc/self/exe).
    std::string program;

    BackdropController() = default;
    BackdropController(const BackdropController&) = delete;
    BackdropController& operator=(const BackdropController&) = delete;
    ~BackdropController();
};

// staff: 0 for the staff-roll scene, -1 otherwise. False when it did not start
// (the controller is stopped then).
bool backdrop_start(BackdropController& c, int level, int staff);
void backdrop_stop(BackdropController& c);
// The parent's step, once per menu frame, for background choice b.
void backdrop_update(BackdropController& c, int b);
// Millisecond ticks (never 0).
u32 backdrop_ticks_ms();

// ---- In the child ----

// True when this process is the backdrop child and VORNAX_MENU_NATIVE_STAFF_ROLL is set.
bool backdrop_native_staff_roll();
// The child's first step, at the start of main: ties it to its parent (the
// kernel ends it when the parent goes; a parent already gone ends it now) and,
// with VORNAX_MENU_BACKDROP_PATTERN, publishes a test pattern in place of a
// level until it is ended. Returns -1 to go on with the program, else the
// exit code. Does nothing outside the backdrop child.
int backdrop_child_begin();
// After every frame of the child: the host picture (rows of PICTURE_STRIDE
// pixels, picture_width x picture_height meaningful) into the mapping.
void backdrop_child_publish(const u32* picture);
// The same for a picture of the given size (rows of `stride` pixels).
void backdrop_child_publish_sized(const u32* picture, int width, int height, int stride);
// Places the game camera at the preview pose's eye; true when placed.
bool backdrop_place_camera(void* camera);

// Installs the preview hook that the player's per-frame behaviour calls before
// (1) and after (0) its own step.
void backdrop_preview_hook_install();
// The installed hook, or null. The hook word lives apart from the pose
// (preview_hook.cpp): the player asks for it every frame, and a program with
// a player need not take in the pose code and the stage it reads.
using BackdropPreviewHook = void (*)(void* player, int before);
BackdropPreviewHook backdrop_preview_hook_get();
void backdrop_preview_hook_set(BackdropPreviewHook hook);

// What start-up, the frame loop and the level path use of the game's own code (the process
// framework, heaps, the player, the camera and the stage). The game's classes
// are not built yet; these are their entry points by the names the game uses.
#pragma once

#include "hal/boot/boot_services.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/types.h"
#include "render/twod/twod_services.h"
#include "src/save/save_data.h"

// Creates the game heap (an expanding heap of `size` bytes from the parent, or
// from the default heap when null) and stores it in the game-heap global.
void InitializeGameHeap(u32 size, void* parent);

// The game's current 4x3 fixed-point matrix (twelve words).
s32* game_current_matrix();

// The game's current camera (this console's player index and the player table
// are declared with the sound library).
void* game_current_camera();
// The player actor's character byte (low two bits name the character).
int game_player_character(void* player);

// The game's mode byte (2 while the native staff roll runs, else 0).
void game_mode_set(int mode);
// Queues the cartridge's credits script as the pending script; returns it.
void* staff_roll_queue();
// The save block's character byte.
void save_block_character_set(int character);

// The player of the legacy boot: a host-made Player of 2,048 bytes whose
// resource initialisation ran; null when that did not return 1.
void* legacy_player_create();
// The legacy boot's stand-alone collision: file 0x795 loaded, set up and
// registered (owned by the player when `fake_snap`); false when it did not load.
bool legacy_collision_load(void* player, bool fake_snap);
// The player's position in 12-bit fixed point (player_position_get is in
// render/twod/twod_services.h).
void player_position_set(void* player, s32 x, s32 y, s32 z);
// What start-up reports of the player.
struct PlayerReport {
    s32 x, y, z;        // position, 12-bit fixed point
    u16 yaw;
    void* state;        // current state record
    u32 step, steps;    // the state's step and sub-step
    u8 path;            // the floor path (255 none)
    void* position;     // the three position words (for the write watch)
};
PlayerReport player_report(void* player);

// The Stage's level model and skybox, as the level boot left them.
struct StageModelReport {
    unsigned handle;
    int scale_shift;
    void* components;
    bool has_skybox;
    unsigned skybox_id;
    const char* skybox_model;
};
StageModelReport stage_model_report(void* stage);
// The legacy boot's level model (file 0x797) in a host Model; false when it did
// not load, with the handle it tried.
bool legacy_level_model_load(int* scale_shift, unsigned* handle);

// The ground probe at the spawn and the collision world's state around it.
struct GroundProbeReport {
    int hit;
    s32 clsn_y;             // 12-bit fixed point
    int has_clsn;
    float ray_origin_y;     // world units
    void* registry0;
    void* mesh;
    int direct_slot6;
    float ground_y;
    int flag;
    void* owner;
    void* probe;
    int ray_fc;
    int head4;
    int reach;
    int manual_filter;
    void* probe2;
};
GroundProbeReport ground_probe_at(void* player);
// The height of the floor below (x, z), world units, by a ray from `from_y`
// reaching `reach` down; false when nothing is hit. `under_water` tells whether
// the floor lies under water.
bool collision_floor_height(float x, float z, float from_y, float reach, float* height, bool* under_water);

// The cutscene script that is running, or null.
void* cutscene_script_running();
// The game words of the opening and messages that start-up sets.
void opening_words_set(void* player, bool spawn, bool legacy, bool script_running);
// The watched record of PORT_WATCH_HEAD (four words), or null.
void* watch_record_head();
// The watched records of PORT_WATCH_MCC (two words) and PORT_WATCH_TRACKER (one).
void* watch_record_mcc();
void* watch_record_tracker();

// The game's current fader and the wipe table beside it.
void* game_current_fader_record();
void* fader_wipe_table(void* fader);

// What start-up reports of the camera.
struct CameraReport {
    void* mode;
    void* state;
    int fov, near_clip, far_clip;
};
CameraReport camera_report(void* camera);
// The host camera of a boot without spawn: staged for profile 332, its layout
// checked and its seat prepared. Returns null when it could not be allocated;
// *layout_ok and *init_ok say whether its layout check and InitResources passed.
void* legacy_camera_create(void* player, bool old_camera, bool* layout_ok, bool* init_ok);
// The player's camera preparation before a legacy camera is made.
void player_camera_prepare(void* player);

// ---- The game's scene request and pending level (the scene base) ----

struct fBase_c;
inline constexpr u16 kNoScene = 391;  // the pending scene word's "none"

// The pending scene id (391: none) and its parameter, and the latch that
// Scene::SpawnIfNecessary sets when it spawned.
u16& scene_pending_id();
u8& scene_spawned_latch();
namespace Scene {
bool SetSceneToSpawn(u16 id, u32 param);
// Spawns the pending scene when the latch is clear; the new scene, or null
// (src/scenes/scene_handover.h).
fBase_c* SpawnIfNecessary();
u32 StartSceneFade(u16 id, u32 param, u16 fade_kind);
void Setup3DDisplay();
}  // namespace Scene
void LoadLevelNoReturn(s8 level, u8 entrance, s32 start, u8 exit_kind);

// The pending level (negative: none), entrance, act and change reason; the
// current level byte, entrance and act; the previous level and entrance. Each
// member names the word where it lives (the scene base's pending level state
// for most of them), so a write through the view is the game's own write.
struct LevelWords {
    s8& pending_level;
    u8& pending_entrance;
    u8& pending_act;
    u8& pending_reason;
    s8& current_level;
    u8& current_entrance;
    u8& current_act;
    u8& current_reason;
    s8& previous_level;
    u8& previous_entrance;
    u8& level_part;        // 255 after a level state reset
    u8& versus_mode;       // 1 in a versus match
};
LevelWords& game_level_words();
// The previous-entrance byte when it holds no entrance to come back to.
inline constexpr u8 kNoPreviousEntrance = 0xFF;
// The game's frame-step word (2 on a level) and its current graphics block.
u32& game_frame_step_word();
// GetCourseOfLevel: src/save/save_data.h.
// The save-data queries' (src/save/save_data.h): a signed byte.
s8 GetLevelPart(int level);

// ---- The save record ----

struct SaveRecordView {
    u8* flags2;          // bit 7: the opening of this entry was seen
    u8* character;
    u8* slot;
    u32* event_words;    // 5 words
    u8* star_bytes;      // 30 courses
    u32* flag_word;      // bit 9: the castle was entered before
};
SaveRecordView save_record_view();
// Player i's coin count, silver stars and red coins (i < 16).
s32* player_coin_count(int player);
u8* player_silver_stars(int player);
u8* player_red_coins(int player);
u8 game_player_count();

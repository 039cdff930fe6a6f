// host/settings: settings.json with its getters and environment overrides, and
// the environment switches (env_switch.h). Every layer may read options and
// switches here; the folder itself calls only the platform layer, hosting and the
// instance suffix of host/startup.
//
// The player's host options: settings.json, the in-memory record it is read
// into, the save operations that write single members back, the live re-read of
// a few members while the game runs, and one getter per option with the
// environment switch that overrides it.
//
// Every consumer reads options through the getters; each getter loads the file
// first (at most once per process), so nobody sees an unloaded record.
#pragma once

#include <cstddef>
#include <string>

#include "hosting/types.h"

// A learned DirectInput pad layout, the form in which PadLayouts keeps each
// entry. Button fields hold a button index -1..31, axis fields an axis index
// -1..5 (-1 means not mapped), sign fields -1 or 1.
struct PadLayout {
    s32 vendor_id;
    s32 product_id;
    s32 a, b, x, y;
    s32 lb, rb;
    s32 back, start;
    s32 lthumb, rthumb;
    s32 lt_btn, rt_btn;
    s32 lt_axis, rt_axis;
    s32 lx_axis, ly_axis, rx_axis, ry_axis;
    s32 lx_sign, ly_sign, rx_sign, ry_sign;
    char name[64];
};
static_assert(sizeof(PadLayout) == 160);

constexpr int kSettingsKeyBindings = 15;
constexpr int kSettingsPadBindings = 7;
constexpr int kSettingsMaxPadLayouts = 8;

// Binding indices, in the order the record holds them.
enum SettingsKeyBinding {
    kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyUpAlt, kKeyDownAlt, kKeyLeftAlt, kKeyRightAlt,
    kKeyJump, kKeyAttack, kKeyCrouch, kKeyRun, kKeyStart, kKeySelect, kKeyLook,
};
enum SettingsPadBinding { kPadJump, kPadAttack, kPadCrouch, kPadRun, kPadStart, kPadSelect, kPadLook };

// The record of settings.json, in the record's units (flags 0/1, enumerations
// as numbers). The member initialisers are the defaults of a missing file.
struct Settings {
    int loaded = 0;
    int swap_camera_turn = 0;
    int run_mode = 1;          // 0 button, 1 analog, 2 auto
    int run_button_key = 16;   // virtual-key code
    int run_button_pad = 0x4000;
    int camera_mode = 2;       // 0 analog, 1 free camera, 2 the game's own, 3 classic
    int key_bindings[kSettingsKeyBindings] = {87, 83, 65, 68, 38, 40, 37, 39, 32, 88, 17, 16, 13, 8, 90};
    int pad_bindings[kSettingsPadBindings] = {0x1000, 0x2000, 0x20000, 0x4000, 0x10, 0, 0x8000};
    int minigame_gap = 1;
    int gap_peek = 0;
    int gapless_minigames = 0;
    int gap_fill_mode = 1;     // 0 solid, 1 ambient, 2 custom
    u32 gap_color = 0xFF000000u;
    int name_tags = 1;
    int adventure_ghosts = 0;
    double aspect = 0.0;       // 0: the game's own; else 1.0..4.0
    int vs_garro_infection = 0;
    int vs_garro_infection_seconds = 0;
    int loves_me_character = 0;  // 0 none, 1..6
    int custom_palette = 0;      // 0 none, 1..3
    char palettes[4][96] = {};   // Pello, Garro, Brusk, Dinnet
    int dinnet_palette_index = -1;
    int volume = -1;             // -1 not set, else 0..100
    int net_rollback = 1;
    int mouse_capture = 0;
    int menu_music = -1;
    int movement_mod = 0;
    int object_view_distance = 0;
    int menu_background = 0;
    int menu_sounds = 1;
    char menu_custom_song[1024] = {};
    char menu_custom_background[1024] = {};
    PadLayout pad_layouts[kSettingsMaxPadLayouts] = {};
    int pad_layout_count = 0;
    int voice_enabled = 0;
    char voice_mic_device[96] = {};
    int voice_mic_index = -1;
    int voice_volume = 80;
    int voice_near_radius = 512;
    int voice_far_radius = 3072;
    int frame_rate = 0;
    int render_scale = 0;
    int improved_minimap = 1;
    int save_menu_on_top = 1;
    double minimap_scale = 1.0;
    int hd_textures = 0;
    int smooth_models = 0;
    int smooth_motion = 0;
    int texture_filter = 0;
    int anti_aliasing = 0;
    int present_backend = 0;
    int present_filter = 0;
    int vsync = 0;
    int renderer = 0;
    // Index plus one of the binding that kept KeyLook / PadLook unbound (0 none).
    int key_look_blocker = 0;
    int pad_look_blocker = 0;
    int minimap_scale_set_at_run_time = 0;
    unsigned reload_generation = 0;
};

// ---- The file ----

// Loads settings.json into the record once per process; later calls return at once.
void settings_load();
// The settings file that opens for reading (beside the program, else under
// VORNAX_ASSET_ROOT, else in the current folder), or empty when there is none.
std::string settings_find_file();
// Rewrites the file with `count` members set to the given JSON value texts; 1 on
// success. `what` names the change in the failure line.
int settings_write_keys(const char* const names[], const char* const values[], int count, const char* what);
// Writes `text` to `path` through a temporary file named after the instance; 1 on success.
int settings_save_atomic(const char* path, const char* text);
// The same for text of `length` bytes, which may hold NUL bytes: every byte
// is written.
int settings_save_atomic(const char* path, const char* text, std::size_t length);
// Called once per frame: re-reads the live subset when the file changed; 1 when a value changed.
int settings_hot_reload();
// The number of live re-reads that changed something.
unsigned settings_reload_generation();

// ---- Save operations (each sets the value in the record and writes it) ----

int settings_save_camera_mode(int index);
int settings_save_run_mode(int mode, int key, int pad);
int settings_save_minimap_scale(double scale);
int settings_learn_pad_layout(const PadLayout& layout);
// Refuses (0, nothing changed) unless every value is in range; changes the record
// only after the write succeeded.
int settings_save_front_end_options(int camera_mode, int run_mode, int frame_rate, int smooth_motion, int name_tags,
                                    int volume, int mouse_capture, int menu_music, int menu_background,
                                    int menu_sounds, const char* custom_song, const char* custom_background,
                                    int movement_mod, int object_view_distance);

// ---- Getters with an environment override ----

int settings_render_scale();        // 0..4, VORNAX_RENDER_SCALE
int settings_anti_aliasing();       // 0..1, VORNAX_ANTI_ALIASING
int settings_texture_filter();      // 0..2, VORNAX_TEXTURE_FILTER
int settings_smooth_models();       // 0..3, VORNAX_SMOOTH_MODELS
int settings_present_backend();     // 0..1, VORNAX_PRESENT_BACKEND
int settings_present_filter();      // 0..2, VORNAX_PRESENT_FILTER_D3D
int settings_vsync();               // 0..1, VORNAX_VSYNC
int settings_renderer();            // 0..1, VORNAX_RENDERER
int settings_smooth_motion();       // 0/1, VORNAX_SMOOTH_MOTION
int settings_frame_rate();          // 0 or 60..240, VORNAX_FRAME_RATE
double settings_aspect();           // 0 or 1.0..4.0, VORNAX_ASPECT / VORNAX_WIDESCREEN
int settings_name_tags();           // VORNAX_NAME_TAGS
int settings_adventure_enabled();   // VORNAX_ADVENTURE
int settings_hd_textures();         // VORNAX_HD_TEXTURES
int settings_improved_minimap();    // VORNAX_IMPROVED_MINIMAP
int settings_save_menu_on_top();    // VORNAX_SAVE_MENU_ON_TOP
int settings_movement_mod();        // VORNAX_MOVEMENT_MOD, every call
int settings_object_view_distance();  // 0..4, VORNAX_OBJECT_DISTANCE, follows every change
// The minimap's width as n/256 of the console screen (n 128..4096, a multiple of
// 4; den is 256). Either pointer may be null.
void settings_minimap_scale(int* numerator, int* denominator);
const char* settings_hd_textures_dir();
const char* settings_minimap_dir();
int settings_owner_sync();          // VORNAX_OWNER_SYNC, thread-safe

// ---- Getters of the file alone ----

int settings_camera_mode();
int settings_swap_camera_turn();    // 1 when swapped, else -1
int settings_run_mode();
int settings_run_button_key();
int settings_run_button_pad();
int settings_key_binding(int index);
int settings_pad_binding(int index);
int settings_minigame_gap();
int settings_gap_peek();
int settings_gapless_minigames();
int settings_gap_fill_mode();
u32 settings_gap_color();
int settings_mouse_capture();
int settings_volume();
int settings_net_rollback();
int settings_loves_me_character();
int settings_custom_palette();
const char* settings_palette(int index);
int settings_any_palette();
int settings_dinnet_palette_index();
int settings_menu_music();
int settings_menu_background();
int settings_menu_sounds();
const char* settings_menu_custom_song();
const char* settings_menu_custom_background();
int settings_voice_enabled();
const char* settings_voice_mic_device();
int settings_voice_mic_index();
int settings_voice_volume();
int settings_voice_near_radius();
int settings_voice_far_radius();
// The learned pad layouts; safe to call from the pad polling thread.
int settings_pad_layout_count();
int settings_pad_layout(int index, PadLayout* out);

// ---- Helpers on the record ----

void settings_pad_layout_defaults(PadLayout* out);
// Applies a minimap scale for this run without saving it; it then wins over
// VORNAX_MINIMAP_SCALE.
void settings_set_minimap_scale(double scale);

// Test hook: forgets the record, every cached decision and the live re-read
// state, and makes `program_folder` stand for the program's folder (nullptr: the
// real one).
void settings_reset_for_test(const char* program_folder);

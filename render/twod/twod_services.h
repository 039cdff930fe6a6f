// What the 2D engines and the screen composition need of the game and of host
// services built elsewhere. Bodies live with their owners; until they are
// built, stand-ins in seams/ do.
#pragma once

#include "hosting/message/message_services.h"
#include "hosting/types.h"

// ---- the 2D register audit (diagnostics) ----

// One sample of both engines' registers, OAM and the 3D layer, taken at the start
// of engine B's scan-out; nothing while VORNAX_PPU_AUDIT is unset or empty.
void ppu_audit_sample(const char* seam);

// ---- the dual-screen layout and the window (render/window) ----

// 1 stacked, 0 corner inset panel. The first call decides and latches.
int dual_screen_layout();

struct ScreenLayout {
    s32 gap_rows;
    s32 scale;
    s32 image_width;
    s32 image_height;
    s32 band_y;
    s32 band_height;
    s32 bottom_y;
    s32 fill_mode;
    u32 fill_colour;
    s32 peek;
    const void* gap_art;
    s32 engine_a_lower;
    s32 game_gap;
    s32 screen_x;
    s32 screen_width;
    s32 screen_height;
};
// The record at the current picture size (recomputed when the picture size or
// the band inputs changed since the last computation).
ScreenLayout& screen_layout_get();

// The rectangle of the client area the picture was last presented in, and the
// size of what was drawn there.
struct PresentRect {
    s32 present_x, present_y, present_width, present_height;
    s32 source_width, source_height;
};
const PresentRect& layout_present_rect();
// The integer zoom of a window without a published rectangle (at least 1).
void layout_set_fallback_zoom(int zoom);

// Window client point to source point (the size outputs may be null).
void layout_client_to_source(int cx, int cy, int* sx, int* sy, int* source_w, int* source_h);
// Window client point to host-picture point; true when it lies on the top screen.
bool layout_client_to_top(int cx, int cy, int* px, int* py);
// Window client point to touch point 0..255 x 0..191; true when it lies on the
// bottom screen (the nearest edge coordinate is given either way).
bool layout_client_to_touch(int cx, int cy, int* tx, int* ty);

// Composes the stacked image from the host picture and the last sub-screen
// picture; null in the inset layout, before the first sub-screen picture, or
// when the image could not be allocated. Stride: image_width.
u32* stacked_image_compose(const u32* picture);

// Whether the game window has the input focus (always true without a window,
// and under VORNAX_INPUT_NOFOCUSGATE).
bool input_window_has_focus();

// ---- the host input (render/input) ----

// Decides and publishes this frame's stylus state.
void stylus_touch_frame();
// The per-player key words: current and newly pressed keys.
u16& game_keys_current(int slot);
u16& game_keys_pressed(int slot);

// ---- the game's sound and player ----

// The game's player table (16 slots): a slot's player, or null.
void* game_player_actor(int slot);
// The player's position in 12-bit fixed point.
void player_position_get(void* player, s32* x, s32* y, s32* z);

// The HBlank walk (hal/threads/hblank.cpp): engine 0 (A) or 1 (B), true and the
// 192 window words by line when the last walk delivered an HBlank on a visible line.
bool hblank_window_lines(int engine, u32* out_lines);

// The current scene's graphics block's answer to its display slot: 0 when the
// game's own display routine would skip its per-frame register copies.
int graph_block_tail();
// The game's layer-mask byte of engine 0 (A) or 1 (B): the BG0-BG3 and OBJ
// enables it wants in DISPCNT bits 8-12.
u8 game_display_layer_mask(int engine);
// The game's scroll shadow of background `bg` (0-3) of engine 0 or 1.
void game_bg_scroll_shadow(int engine, int bg, int* horizontal, int* vertical);
// The minimap's vertical-blank update: its published sub BG3 affine set into
// the registers.
void minimap_vblank_update();
// Uploads the game's OAM shadow(s) to the two OAMs.
void oam_upload_shadows();
// The game's OAM shadow of engine 0 (A) or 1 (B) as written this frame (128
// entries of 8 bytes): the sprite list the flush copies to it, or null when it
// copies none there (the single-list latch leaves engine B alone).
const u8* game_oam_shadow(int engine);
// The level-clear lettering's lift for this frame: true and the host-row bands
// [top, bottom) of the text (BG3) and of the coin counter (the other layers).
bool clear_lettering_lift(int* text_top, int* text_bottom, int* coin_top, int* coin_bottom);

// ---- the game's side of the sub screen's level set-up ----

// The game's routine that sets its default 2D engine registers.
void game_2d_engine_defaults();
// Sets the game's layer-mask byte of engine 0 (A) or 1 (B).
void game_display_layer_mask_set(int engine, u8 mask);
// The level's current sub-screen graphics number.
int sub_screen_graphics_number();
// The game flag byte whose bit 7 the level's 2D set-up tests to choose the
// sub screen's graphics set.
u8& game_graphics_flag_byte();
// (The level's 2D screen set-up is in render/twod/stage_graphics_services.h.)

// ---- the diagnostics ----

// The sprite-template check: its work is done on the first call only.
void oam_check_frame();
// The walk probe of the game's sprite-list walker: the number of unexpected
// outcomes (diag/probes/sprite_checks.h).
int oam_walk_probe();

// ---- the game's message box ----

// The game's message-box step, run once per Stage frame.
void message_box_step();
// The game's message-box state as the dialogue trace shows it; false while
// the game's data is not there.
struct MessageBoxTrace {
    u32 active = 0, step = 0, wait = 0, owner = 0, session = 0, player = 0;
    u16 pressed = 0;  // the keys newly pressed this frame
};
bool message_box_trace(MessageBoxTrace* out);

// ---- the minimap panel ----

// The minimap panel's map rectangle and ratio for a picture size, and the
// decoration's overhangs around the map (0 for the classic panel).
struct MinimapPanel {
    int map_x = 0, map_y = 0, map_width = 0, map_height = 0;
    int map_num = 1, map_den = 2;
    int overhang_left = 0, overhang_top = 0, overhang_right = 0, overhang_bottom = 0;
};
// Recomputes the panel for this picture; `sub_scale` is the classic panel's divisor.
MinimapPanel minimap_geometry(int width, int height, int sub_scale);
void minimap_inset_selftest(int width, int height);
void minimap_panel_draw_back(u32* picture, int width, int height);
void minimap_plaque_draw(u32* picture, int width, int height);
void minimap_handle_draw(u32* picture, int width, int height);
// The sub-screen sprite classifier of the camera buttons (bit 0 marks, bit 1 hides).
u32 camera_button_tile_class(u16 a2);

// ---- the star-save dialog on the top picture ----

void clear_compose_geometry(int width, int height);
bool clear_compose_active();
bool clear_screen_up();
void clear_compose_draw(u32* picture, int width, int height);
void clear_compose_selftest();

// The game's star-save dialog as its data holds it: false while the game's
// data is not there.
struct ClearDialogState {
    int flag = 0;      // non-zero while the dialog exists
    int step = 0;      // the composition runs in 1..3, the keys in 3
    int selected = 0;  // the selected button
    int buttons = 0;   // the number of buttons
    int busy0 = 0, busy1 = 0;
};
bool clear_dialog_state(ClearDialogState* out);
// Selects a button and redraws the plates with it highlighted (the dialog's
// own button highlighter).
void clear_dialog_highlight(int selected);
// The slot of the pad that drives the game, and the local player's slot.
int game_input_pad_slot();
int game_local_player_slot();

// The stored bytes of a cartridge file by id, or null when it cannot be read;
// the bytes stay owned by the file store (hal/cartridge/file_bytes.cpp), which
// keeps them for the process.
const u8* cartridge_file_bytes(u32 file_id, u32* size);
// Forgets the files read (tests move from fixture to fixture).
void cartridge_file_bytes_reset_for_tests();

// ---- what the name tags read ----

// A versus match is running.
bool versus_match_running();
// In the co-op adventure: the peer of a slot is in the local player's level.
bool adventure_peer_in_level(int slot);
// The game's player table marks the slot present.
bool game_player_present(int slot);
// A slot's player name (empty when none) and star count.
const char* player_name(int slot);
int VsRules_PlayerStarByte(int slot);
// Engine A's BG3 character base as a console address, 0 for a bitmap BG (the
// game's own routine).
namespace G2 {
u32 GetBG3CharPtr();
}  // namespace G2
// This frame's camera matrices as the 3D engine published them: the 3 x 4 view
// matrix (20.12, row-major, translation last), the 4 x 4 projection (floats,
// row vectors) and the viewport (x, y, width, height); false before any.
bool frame_camera_matrices(s32 view[12], float projection[16], int viewport[4]);

// A snapshot of the UDP transport (hal/online fills it); `installed` is 1 while
// a transport is installed, that is while a network session exists.
struct LoopbackStatus {
    u8 installed;
    int role;  // 1 parent, 2 child, 0 none
    int own_slot;
    int bound_port;
    u32 live_mask;
    u32 round;
    u64 sent, received, dropped, resends, stale;
    int link_kind;  // 0 loopback, 1 direct, 2 relay
    u8 relay_paired;
    int handshake_rtt_ms;  // -1 until measured
    int resend_ms;
    int test_delay_ms;
    int test_jitter_ms;
    u64 held_overflows;
    int input_delay;
    u64 starved_rounds;
    u64 unauthentic;  // datagrams whose tag failed or that were replayed
};
LoopbackStatus loopback_get_status();

// The front end's paint context for text drawn over the game's picture.
struct OverlayFont {
    int advance[95];  // per character 32..126, in font pixels
};
struct OverlayPainter {
    u32* pixels;
    int width, height, stride;
    const OverlayFont* font;                       // null while none is loaded
    int (*measure)(const char* text, int scale);  // null when none
};
// Binds the painter's font and measuring function (the overlay font is
// loaded from the program's resources on first use).
void overlay_painter_bind(OverlayPainter& painter);
// Each channel of the rectangle (clipped to the target) times (255 - amount) / 255.
void overlay_darken_rect(OverlayPainter& painter, int x, int y, int width, int height, int amount);
// Upper-cased text ('?' for characters outside 32..126) at an integer scale.
void overlay_draw_text(OverlayPainter& painter, int x, int y, const char* text, u32 colour, int scale);

// ---- the game's side of the sub screen's bring-up ----

// Clears the game's single-shadow flag (engine B's sprites get their own
// shadow) and returns the flag's byte afterwards.
u8 render_overlay_flag_clear();
// Resets the game's sprite buffers.
void oam_hide_all();


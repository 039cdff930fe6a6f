// What the title engine's drawing toy, rubber sheet, message window and text
// layers call in services that are not built yet: the 3D layer's ribbon and
// sheet mesh drawing; the engine record's words (its touch history, top state,
// page cursor, light, face index and sheet-marker words), the touch items, the
// pad focus cursor and the toon fade of the display set-up; and the
// cartridge's tables in the game-data image whose console addresses are not
// known yet. Stand-ins in seams/ answer until their owners build them.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct ParticleEmitter;

namespace title {

struct Billboard;
struct Light;
struct StateCursor;
struct TouchHistory;
struct Sheet;
struct SheetMaterial;
struct SheetParams;
struct WaveParams;
struct RiderParams;
struct TitleFaceWords;
struct SpriteList;
struct CellAnim;
struct SpriteGroupTemplate;

// ---- 3D layer ----

namespace Ribbon {
// No texture, the colour, both faces, polygon id 6 and the alpha (0..31).
void SetMaterial(u16 colour, u32 alpha);
// A polyline as a flat ribbon of the width; its last point pulled toward its
// predecessor by the blend (4096 = not pulled).
void Draw(u32 count, const Vec3* points, fx32 width, fx32 blend);
}  // namespace Ribbon

namespace SheetMesh {
// The sheet's lattice as textured triangles with its normals and the
// material's colours, at the position and scale.
void Draw(const Sheet* sheet, const SheetMaterial* material, const Vec3* position, fx32 scale, u32 flag);
}  // namespace SheetMesh

// ---- The engine record and its screens ----

// The engine's touch history (null before the engine exists).
TouchHistory* title_engine_touch();
// The engine's top state and page cursor (null before the engine exists).
s32 title_engine_top_state();
StateCursor* title_engine_page_cursor();
// The engine's light n (null when there is none).
Light* title_engine_light(u32 n);
// The engine record's three sheet-marker words.
P32<Billboard>* title_engine_sheet_markers();
// Touch item i's billboard (null when there is none), its motion state (2 =
// pressed) and whether its motion record is visible.
Billboard* title_touch_item_billboard(u32 item);
u32 title_touch_item_motion_state(u32 item);
bool title_touch_item_visible(u32 item);
// The pad focus cursor's state (null when there is none).
StateCursor* title_focus_cursor_state();
// Steps the toon-table fade toward table `index` over `frames` frames and
// gives its progress (0..4096).
fx32 title_toon_fade_step(s32 index, s32 frames);

// The engine's face words (null before the engine exists), its main sprite
// list, the marker cell animation of the marker items, the two cell
// animations of the figure's arrow, the main camera's preset and screen n's
// sprite attribute buffer (128 entries; null without one).
TitleFaceWords* title_engine_face();
SpriteList* title_engine_main_sprites();
const CellAnim* title_engine_marker_anim();
const CellAnim* title_engine_arrow_anim(u32 n);
s32 title_engine_camera_preset();
u16 (*title_engine_sprite_buffer(u32 screen))[4];

// True while none of the three save files is written and the scene state
// byte is 0.
bool title_no_file_yet();

// ---- Cartridge tables ----

// The file select's copy commands: entry 3f + g is the system command that
// copies file f to file g (nine bytes). Null when the game data holds none.
const u8* title_copy_commands();

// The title screen's tables: the options bars' lit and plain palettes and the
// two face billboards' start and end positions (pixels).
struct TitleScreenTables {
    u8 lit_palette;
    u8 plain_palette;
    s16 billboard_start[2][2];
    s16 billboard_end[2][2];
};
// Null when the game data holds none (no bar is lit, the billboards stay).
const TitleScreenTables* title_screen_tables();

// The marker group's template, and the arrow's y offset of each face.
const SpriteGroupTemplate* title_marker_template();
const s16* title_marker_face_offsets();

// The figures' joint animation file slot of each kind and variant: entry
// 2 + kind + 2 x variant (eight entries). Null when the game data holds none.
const u16* title_figure_anim_slots();

// The sheet screen's tables: the sheet's parameters, its three 52-byte
// entries (the two materials, then the draw position in the first 12 bytes
// of the third), the panel of each material, the wave parameters and the
// parameters of each rider.
struct SheetTables {
    const SheetParams* sheet;
    const u8* entries;
    const u8* material_panels;
    const WaveParams* waves;
    const RiderParams* riders[8];
};
// Null when the game data holds none (no sheet is made).
const SheetTables* title_sheet_tables();

// The three sheet markers' positions (pixels), sizes and texture cells.
struct SheetMarkerTables {
    const s16* x;
    const s16* y;
    const u16* width;
    const u16* height;
    const u32* cells;
};
// Null when the game data holds none (no sheet marker is made).
const SheetMarkerTables* title_sheet_marker_tables();

// The numbers' per-digit widths in pixels, by digit 0-9; null when the game
// data holds none (no number is drawn).
const u8* title_digit_widths();

// The message window's tables by message number (13 numbers): the message id,
// the auto-close time in frames and the first text row by number and
// language (six per number).
struct MessageWindowTables {
    const u16* ids;
    const u16* close_times;
    const u8* rows;
};
// Null when the game data holds none (no window opens).
const MessageWindowTables* title_message_window_tables();

// The text renderer's tables: the glyph width of each code (256), the pixel
// mask by pen offset (8 words), the colour pattern by colour index (16 words),
// the digit glyphs (10), the file letters (3), the five text colours, the
// message id of each sound-output choice (4) and the host's message range
// table (pairs of 16-bit range start and end with a 16-bit base, in order).
struct TextTables {
    const u8* widths;
    const u32* masks;
    const u32* colour_patterns;
    const u8* digit_glyphs;
    const u8* file_letters;
    const u16* colours;
    const u16* sound_messages;
    const u16* ranges;  // start, end, base per range
    u32 range_count;
};
// Null when the game data holds none (nothing is drawn).
const TextTables* title_text_tables();

}  // namespace title

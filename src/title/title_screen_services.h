// What the title engine's drawing toy, rubber sheet, message window and text
// layers call in other services: the 3D layer's ribbon (ribbon.cpp) and sheet
// mesh (sheet_mesh.cpp) drawing; the engine record's words (its touch
// history, top state, page cursor, light, face index and sheet-marker words),
// the touch items, the pad focus cursor and the toon fade of the display
// set-up; and the cartridge's tables in the game-data image whose console
// addresses are not known yet. Stand-ins in seams/ answer until their owners
// build them.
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
// list, the main camera's preset and screen n's sprite attribute buffer (128
// entries; null without one).
TitleFaceWords* title_engine_face();
SpriteList* title_engine_main_sprites();
s32 title_engine_camera_preset();
u16 (*title_engine_sprite_buffer(u32 screen))[4];

// True while none of the three save files is written and the scene state
// byte is 0.
bool title_no_file_yet();

}  // namespace title

// The title engine's display work: the video memory clear and both 2D engines'
// register set-up at init, the six background layouts and the four background
// visibility sets, the graphics of the two menu pages, the switch between the
// three 3D screens (lighting, textures and the sheet), the toon-table fade, the
// per-frame draw order of the 3D scene and of the sprite buffers, the display
// capture, and the divide and square-root units saved around the display
// callback that runs between engine steps.
//
// The toon tables and the light targets per screen are the cartridge's, by
// key from the game's data (title.display.*). Registers: DISPCNT, BGnCNT, BLDCNT and BLDALPHA of
// both engines, DISPCAPCNT, DISP3DCNT, the light registers and the divider and
// square-root registers, through the register layer. Game thread (the
// callback on the display interrupt path).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct SpriteSet;

// The cartridge's display tables as the display reads them, by key from the
// game's data (src/title/display.cpp).
struct DisplayTables {
    P32<const u16> toon_tables;  // 32 RGB555 colours each
    u32 toon_count;
    P32<const Vec3> light_targets;  // by 3D screen 0..2
    P32<const Vec3> light1_target;  // screen 0's second light
};

namespace Display {
inline constexpr u32 kCaptureControl = 0x04000064, kCaptureValue = 0x80370010;
void ClearVram();
void SetupMain();
void SetupSub();
void Layout(u32 kind);
void ShowBackgrounds(u32 set);
void Capture();
// 1 when the page's graphics were loaded (pages 1 and 3), else 0.
u32 LoadPage(u32 page);
void LoadSubObj(u32 index);
void SwitchScreen(u32 screen);
void TexturePhase(u32 phase);
void Draw3D();
void DrawSprites(SpriteSet* set);
// The display callback's order: the units saved, the transition stepped, a
// requested capture and layout applied, `pending` run, the units restored.
void Callback(void (*pending)());
}  // namespace Display

namespace ToonFade {
void Step(s32 index, s32 frames);
}  // namespace ToonFade

struct MathContext {
    u32 numerator[2];  // low word first
    u32 denominator[2];
    u32 sqrt_parameter[2];
    u16 divide_mode;
    u16 sqrt_mode;
};
static_assert(sizeof(MathContext) == 28);

namespace MathUnits {
void Save(MathContext* context);
void Restore(const MathContext* context);
}  // namespace MathUnits

}  // namespace title

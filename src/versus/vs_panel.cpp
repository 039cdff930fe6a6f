// The versus results' sprite panel animations.
#include "src/versus/vs_panel.h"

#include "hosting/p32.h"
#include "src/framework/fx_math.h"
#include "src/game_services.h"
#include "src/twod/twod_game.h"

namespace {

// A frame index past the list selects nothing (the panel keeps its frame).
void select_frame(VsPanel* p, u32 index) {
    const VsPanelFrame* frames = p32_widen<const VsPanelFrame>(p->frames);
    if (!frames || index >= p->count) return;
    p->current = index;
    p->sprite = frames[index].definition;
    p->length = frames[index].length;
    p->counter = 0;
}

s32 override_of(u8 value) { return value == 0xFF ? -1 : value; }

s16 fx_mul(s32 a, fx32 b) { return static_cast<s16>((s64{a} * b + 2048) >> 12); }

// The affine set of the panel's scales and angle, its columns stored one
// after the other as the sprite lists keep them: a sprite flipped
// horizontally negates the first column, one flipped vertically the second.
void affine_of(const VsPanel* p, const void* definition, s16 m[4]) {
    const fx32 sn = sin_of(p->angle), cs = cos_of(p->angle);
    m[0] = fx_mul(p->scaleX, cs);
    m[1] = fx_mul(p->scaleX, sn);
    m[2] = static_cast<s16>(-fx_mul(p->scaleY, sn));
    m[3] = fx_mul(p->scaleY, cs);
    const u16 attr1 = static_cast<const u16*>(definition)[1];
    if (attr1 & 0x1000) m[0] = static_cast<s16>(-m[0]), m[1] = static_cast<s16>(-m[1]);
    if (attr1 & 0x2000) m[2] = static_cast<s16>(-m[2]), m[3] = static_cast<s16>(-m[3]);
}

}  // namespace

void VsPanelInit(VsPanel* panel, const VsPanelTable* table, u32 mode, u8 loops, bool active, bool visible) {
    *panel = VsPanel{};
    if (table) {
        panel->frames = table->frames;
        panel->count = table->count;
    }
    select_frame(panel, 0);
    panel->loops = loops;
    panel->active = active ? 1 : 0;
    panel->visible = visible ? 1 : 0;
    panel->angle = 0;
    panel->palette = 0xFF;
    panel->priority = 0xFF;
    panel->scaleX = panel->scaleY = 4096;
    panel->mode = mode;
}

void VsPanelStep(VsPanel* panel) {
    if (!panel->active) return;
    panel->counter += game_frame_step_word();
    if (panel->counter < panel->length) return;
    panel->counter = 0;
    if (panel->current + 1 < panel->count) {
        select_frame(panel, panel->current + 1);
        return;
    }
    if (panel->loops == 1) {
        panel->active = 0;  // stops on its last frame
        return;
    }
    if (panel->loops > 1) --panel->loops;
    select_frame(panel, 0);
}

void VsPanelDraw(const VsPanel* panel, s32 x, s32 y) {
    const void* def = p32_widen<const void>(panel->sprite);
    if (!panel->visible || !def) return;
    const bool main = panel->mode == kVsPanelMain || panel->mode == kVsPanelBoth;
    const bool sub = panel->mode == kVsPanelSub || panel->mode == kVsPanelBoth;
    const s32 main_y = panel->mode == kVsPanelBoth ? y + 192 : y;
    const s32 palette = override_of(panel->palette), priority = override_of(panel->priority);
    if (panel->scaleX == 4096 && panel->scaleY == 4096 && panel->angle == 0) {
        if (main) OAM::DrawSprite(0, def, x, main_y, palette, priority, 4096, 4096, 0, -1);
        if (sub) OAM::DrawSpriteAtWithPalette(def, x, y, palette, priority);
        return;
    }
    s16 m[4];
    affine_of(panel, def, m);
    if (main) OAM::AddObj(0, def, x, main_y, palette, priority, m);
    if (sub) OAM::AddObj(1, def, x, y, palette, priority, m);
}

/*
 * Draws one tinted, textured panel element by writing geometry commands straight to the registers.
 * It sets colour, texture and polygon attributes, then pushes a matrix that moves and scales a
 * unit square onto the element, and pops it afterwards so the caller's matrix is kept. The flags
 * choose between the shared rectangle routine and four vertices sent here.
 */
#include "src/title/panel_quad.h"

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/menu_engine_services.h"

namespace {

constexpr u32 kVtxXZ = 0x04000498, kVtxYZ = 0x0400049C;
constexpr u32 kQuads = 1, kPopOne = 1, kVisibleAttrBit = 0x80;
constexpr u16 kOne = 0x1000;

void gx(u32 address, u32 value) { io_write(address, value, 4); }
u32 pair16(s32 lo, s32 hi) { return u32(u16(lo)) | u32(u16(hi)) << 16; }
// Adding half before the shift rounds to nearest: 0x1800 gives 2.
s32 round12(s64 v) { return static_cast<s32>((v + 0x800) >> 12); }

// Must run before its vertex is sent, since a vertex takes the current colour and texture
// coordinate. Coordinates are in sixteenths of a texel.
void corner(const PanelElement* e, int i, s32 s, s32 t) {
    if (e->flags & kPanelCornerColours) gx(g3reg::COLOR, e->cornerColour[i]);
    gx(g3reg::TEXCOORD, pair16(s << 4, t << 4));
}

}  // namespace

void DrawPanelQuad(const PanelElement* e, u16 colour, u32 alpha, u32 polygon_id, u32 flags, const s16* position) {
    // The hardware draws alpha 0 as wireframe, not as invisible.
    if (alpha == 0) return;
    gx(g3reg::COLOR, colour);
    const PanelTexture* texture =
        e->textures && e->textureIndex < e->textureCount ? &e->textures.get()[e->textureIndex] : nullptr;
    // Code 3 gives 64 texels.
    const u32 texture_width = texture ? 8u << (texture->widthCode & 7) : 0;
    const u32 texture_height = texture ? 8u << (texture->heightCode & 7) : 0;
    MenuEngine_BindTexture(e->textureWords);
    gx(g3reg::POLYGON_ATTR, ((polygon_id << 8 | (alpha & 0xFF)) << 16) | e->polygonAttr | kVisibleAttrBit);
    u32 w = texture_width, h = texture_height;
    if (texture) {
        if (e->repeatX == 1) w = e->pixelWidth;
        if (e->repeatY == 1) h = e->pixelHeight;
    }
    gx(g3reg::MTX_PUSH, 0);
    // Half the size is taken off because position is the centre and the square starts at its
    // corner.
    gx(g3reg::MTX_TRANS, static_cast<u32>(position[0] - e->width / 2));
    gx(g3reg::MTX_TRANS, static_cast<u32>(position[1] - e->height / 2));
    gx(g3reg::MTX_TRANS, static_cast<u32>(s32{position[2]}));
    const fx32 k = menu_element_scale();
    gx(g3reg::MTX_SCALE, static_cast<u32>(round12(s64{e->width} * k)));
    gx(g3reg::MTX_SCALE, static_cast<u32>(round12(s64{e->height} * k)));
    gx(g3reg::MTX_SCALE, kOne);
    if ((flags & kPanelInlineQuad) == 0) {
        MenuEngine_DrawRectangle(w, h, e->originS, e->originT, e->repeatX, e->repeatY,
                                 flags & kPanelPassExtra ? e->extra : 0, texture_width);
    } else {
        const s32 s0 = e->originS, t0 = e->originT;
        const s32 s1 = s0 + s32(e->repeatX * w), t1 = t0 + s32(e->repeatY * h);
        gx(g3reg::BEGIN_VTXS, kQuads);
        corner(e, 0, s0, t0);
        gx(g3reg::VTX_16, pair16(0, kOne));
        gx(g3reg::VTX_16, 0);
        corner(e, 1, s0, t1);
        // The short vertex commands keep the axis they omit: x stays 0 here, y stays 0 next, then
        // x stays 1.
        gx(kVtxYZ, pair16(0, 0));
        corner(e, 2, s1, t1);
        gx(kVtxXZ, pair16(kOne, 0));
        corner(e, 3, s1, t0);
        gx(kVtxYZ, pair16(kOne, 0));
        gx(g3reg::END_VTXS, 0);
    }
    gx(g3reg::MTX_POP, kPopOne);
}

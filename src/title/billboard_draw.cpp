// The billboard's drawing in the 3D scene: its quad at its world position plus
// its sway, turned by its tilts and turn and scaled, in its colour, alpha and
// polygon id; with flag bit 2 a second, shadow quad in black under the shadow
// scale, its alpha lowered by the shadow reduction and its own polygon id.
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"

namespace title {

namespace {

constexpr u32 kQuads = 1, kPopOne = 1, kBothFaces = 0xC0, kShadowFlag = 4;
constexpr fx32 kHalf = 2048;

void gx(u32 address, u32 value) { io_write(address, value, 4); }
u32 pair16(s32 lo, s32 hi) { return u32(u16(lo)) | u32(u16(hi)) << 16; }

// The 0..31 alpha from its 20.12 word (bits 12-19).
u32 alpha_of(fx32 alpha) {
    const u32 a = (static_cast<u32>(alpha) >> 12) & 0xFF;
    return a > 31 ? 31 : a;
}

// A quad of the billboard's world size centred on the current matrix's origin,
// facing +z; nothing for a quad that has faded out.
void quad(const Billboard* b, u16 colour, u32 alpha, u32 polygon_id, fx32 scale_x, fx32 scale_y) {
    if (alpha == 0) return;
    gx(g3reg::MTX_PUSH, 0);
    gx(g3reg::MTX_SCALE, static_cast<u32>(static_cast<fx32>((s64{b->world_width} * scale_x) >> 12)));
    gx(g3reg::MTX_SCALE, static_cast<u32>(static_cast<fx32>((s64{b->world_height} * scale_y) >> 12)));
    gx(g3reg::MTX_SCALE, 4096);
    gx(g3reg::TEXIMAGE_PARAM, 0);
    gx(g3reg::POLYGON_ATTR, (polygon_id & 63) << 24 | alpha << 16 | kBothFaces);
    gx(g3reg::COLOR, colour);
    gx(g3reg::BEGIN_VTXS, kQuads);
    const s32 corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
    for (const auto& c : corners) {
        gx(g3reg::VTX_16, pair16(c[0], c[1]));
        gx(g3reg::VTX_16, 0);
    }
    gx(g3reg::END_VTXS, 0);
    gx(g3reg::MTX_POP, kPopOne);
}

}  // namespace

void Billboard::ApplyTransform() const {
    Matrix3x3 turn{};
    for (int i = 0; i < 3; ++i) turn.m[i][i] = 4096;
    Mtx33::ApplyRotXYZ(&turn, tilt1, tilt2, this->turn);
    const Vec3 at{world.x + sway_x, world.y + sway_y, world.z + sway_z};
    G3::MultMtx33Trans(&turn, &at);
    gx(g3reg::MTX_SCALE, static_cast<u32>(scale_x));
    gx(g3reg::MTX_SCALE, static_cast<u32>(scale_y));
    gx(g3reg::MTX_SCALE, 4096);
}

void Billboard::Draw(Billboard* b) {
    if (!b) return;
    gx(g3reg::MTX_PUSH, 0);
    b->ApplyTransform();
    const u32 alpha = alpha_of(b->alpha);
    quad(b, b->colour, alpha, b->polygon_id, 4096, 4096);
    if (b->flags & kShadowFlag) {
        const u32 shadow = alpha > b->shadow_alpha_reduction ? alpha - b->shadow_alpha_reduction : 0;
        quad(b, 0, shadow, b->shadow_polygon_id, b->shadow_scale_x, b->shadow_scale_y);
    }
    gx(g3reg::MTX_POP, kPopOne);
}

}  // namespace title

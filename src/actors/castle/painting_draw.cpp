// The course painting's draws: the flat quad, the rippling grid as quad
// strips through the geometry engine, the always-rippling grid through the
// host's surface draw; and what the hosting's probes read of a painting.
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/course_cast_seats.h"
#include "hosting/states/state_services.h"
#include "qvo/io/io.h"
#include "src/actors/castle/painting.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"

namespace {

constexpr u32 kMtxMode = 0x04000440, kMtxPush = 0x04000444, kMtxPop = 0x04000448, kMtxScale = 0x0400046C,
              kPolygonAttr = 0x040004A4, kTexImage = 0x040004A8, kTexPalette = 0x040004AC;
constexpr u32 kBegin = 0x04000500, kEnd = 0x04000504, kNormal = 0x04000484, kTexCoord = 0x04000488,
              kVertex16 = 0x0400048C;
constexpr u32 kDiffuseAmbient = 0x040004C0, kSpecularEmission = 0x040004C4, kLightVector = 0x040004C8,
              kLightColour = 0x040004CC;
constexpr u32 kQuads = 1, kQuadStrip = 3, kPositionVector = 2;
// Opaque, both faces, lit by light 3: the light the host's surface draw of
// the always-rippling paintings sets up, white and straight into the screen,
// over a white material, so every painting shows its picture as it is.
constexpr u32 kOpaqueBothSidesLight3 = 0x001F00C8;
constexpr u32 kLight3IntoScreen = 0xE0000000, kLight3White = 0xC0007FFF, kWhiteMaterial = 0x7FFF7FFF;
// The 16-bit vertices hold the grid's coordinates / 128; the matrix works in
// units of 8 (position / 8): 16 times the vertex.
constexpr u32 kVertexScale = 0x10000;

void gx(u32 address, u32 value) { io_write(address, value, 4); }

// A vertex coordinate pair in the engine's 16-bit form (the same scaling as
// the host's surface draw).
u32 vtx16(s32 a, s32 b) {
    const u32 lo = u16(s32(u32(a) << 9) >> 16);
    const u32 hi = u16(s32(u32(b) << 9) >> 16);
    return lo | hi << 16;
}

void send(const PaintingVertex& v) {
    gx(kTexCoord, v.texcoord);
    gx(kNormal, v.normal);
    gx(kVertex16, vtx16(v.x, v.y));
    gx(kVertex16, vtx16(v.z, 0));
}

const Matrix4x3* view_matrix() {
    static const Matrix4x3 identity{{{0x1000, 0, 0}, {0, 0x1000, 0}, {0, 0, 0x1000}, {0, 0, 0}}};
    const auto* camera = static_cast<const Camera*>(game_current_camera());
    const Matrix4x3* m = camera ? camera_view_matrix(camera) : nullptr;
    return m ? m : &identity;
}

void begin_draw(Painting* p) {
    Matrix4x3 m{};
    Mtx43::Multiply(&p->modelMatrix, view_matrix(), &m);
    gx(kMtxMode, kPositionVector);
    gx(kMtxPush, 0);
    G3::LoadMtx43(&m);
    for (int i = 0; i < 3; ++i) gx(kMtxScale, kVertexScale);
    gx(kLightVector, kLight3IntoScreen);
    gx(kLightColour, kLight3White);
    gx(kDiffuseAmbient, kWhiteMaterial);
    gx(kSpecularEmission, 0);
    gx(kPolygonAttr, kOpaqueBothSidesLight3);
    const PaintingTexture* t = p->texture.get();
    if (t && t->loaded) {
        gx(kTexImage, t->param0 | (t->texAddress >> 3));
        gx(kTexPalette, t->palAddress >> 4);
    } else {
        gx(kTexImage, 0);
    }
}

void draw_quad(Painting* p) {
    begin_draw(p);
    gx(kBegin, kQuads);
    for (const PaintingVertex& v : p->corners) send(v);
    gx(kEnd, 0);
    gx(kMtxPop, 1);
}

}  // namespace

void Painting::DrawFlat() { draw_quad(this); }

void Painting::DrawContact() {
    if (rippleTimer == 0 || !vertices.get() || rows < 2) {
        draw_quad(this);
        return;
    }
    begin_draw(this);
    for (u32 i = 0; i + 1 < rows; ++i) {
        gx(kBegin, kQuadStrip);
        for (u32 j = 0; j < columns; ++j) {
            send(*At(i, j));
            send(*At(i + 1, j));
        }
        gx(kEnd, 0);
    }
    gx(kMtxPop, 1);
}

void Painting::DrawConstant() {
    if (!vertices.get()) return;
    const PaintingTexture* t = texture.get();
    PaintingSurface s{};
    s.model_matrix = &modelMatrix.m[0][0];
    s.view_matrix = &view_matrix()->m[0][0];
    s.diffuse = 0x7FFF;
    s.specular = 0;
    s.tex_param = t && t->loaded ? t->param0 : 0;
    s.tex_addr = t && t->loaded ? t->texAddress : 0;
    s.pal_addr = t && t->loaded ? t->palAddress : 0;
    s.flags = t ? t->param1 : 0;
    s.vertices = reinterpret_cast<const u8*>(vertices.get());
    s.count = vertexCount;
    s.rows = rows;
    s.columns = columns;
    painting_surface_draw(s);
}

PaintingView painting_view(Painting* p) {
    PaintingView v{p32_narrow(p->vertices.get()), p->vertexCount, -1, 0, 0, 0, 0, 0};
    const PaintingTexture* t = p->texture.get();
    if (t && t->loaded) {
        v.texture_slot = s32(p->Picture());
        v.vram = t->texAddress;
        v.pal = t->palAddress;
        v.width = t->param0;
        v.height = t->param1;
        v.format = t->size;
    }
    return v;
}


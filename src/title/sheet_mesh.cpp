// The rubber sheet's mesh in the 3D scene: its lattice as textured
// triangles, each corner with its vertex normal, lit in the material's two
// colours (diffuse and ambient) at the material's alpha, moved to the position
// and scaled. The lattice's cells are split along the diagonal springs (from
// the upper right on even rows, from the upper left on odd ones), and the
// texture spans the whole sheet once.
#include <algorithm>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/title/layers.h"
#include "src/title/sheet.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

constexpr u32 kTriangles = 0, kPopOne = 1;
constexpr u32 kLight0 = 0x1, kBothFaces = 0xC0;
constexpr u32 kRepeatS = 1u << 16, kRepeatT = 1u << 17;
constexpr u32 kFourColours = 2;  // the format whose palette base counts 8-byte steps

void gx(u32 address, u32 value) { io_write(address, value, 4); }
u32 pair16(s32 lo, s32 hi) { return u32(u16(lo)) | u32(u16(hi)) << 16; }
s32 fit16(s32 v) { return std::clamp(v, -0x8000, 0x7FFF); }

// A 20.12 normal component as the 1.9 field of the normal command.
u32 normal10(s32 v) { return static_cast<u32>(std::clamp(v >> 3, -0x200, 0x1FF)) & 0x3FF; }

void bind_texture(const Texture* t) {
    if (!t) {
        gx(g3reg::TEXIMAGE_PARAM, 0);
        return;
    }
    gx(g3reg::TEXIMAGE_PARAM, ((t->texel_offset >> 3) & 0xFFFF) | kRepeatS | kRepeatT | (t->width_shift & 7) << 20 |
                                  (t->height_shift & 7) << 23 | (t->format & 7) << 26);
    gx(g3reg::PLTT_BASE, (t->palette_offset >> (t->format == kFourColours ? 3 : 4)) & 0x1FFF);
}

struct Lattice {
    const Sheet* sheet;
    u32 columns, rows;
    s32 texture_width, texture_height;  // texels

    void corner(u32 row, u32 column) const {
        const u32 v = row * columns + column;
        const Vec3s& n = sheet->vertex_normals.get()[v];
        gx(g3reg::NORMAL, normal10(n.x) | normal10(n.y) << 10 | normal10(n.z) << 20);
        const s32 s = columns > 1 ? s32(column) * texture_width / s32(columns - 1) : 0;
        const s32 t = rows > 1 ? s32(row) * texture_height / s32(rows - 1) : 0;
        gx(g3reg::TEXCOORD, pair16(s << 4, t << 4));
        const Vec3& p = sheet->vertices.get()[v];
        gx(g3reg::VTX_16, pair16(fit16(p.x), fit16(p.y)));
        gx(g3reg::VTX_16, static_cast<u32>(u16(fit16(p.z))));
    }
    void triangle(const u32 (&c)[3][2]) const {
        for (const auto& k : c) corner(k[0], k[1]);
    }
};

}  // namespace

void SheetMesh::Draw(const Sheet* sheet, const SheetMaterial* material, const Vec3* position, fx32 scale, u32) {
    if (!sheet || !material || !sheet->vertices || !sheet->vertex_normals || !sheet->grid) return;
    const u32 columns = sheet->Columns(), rows = sheet->Rows();
    if (columns < 2 || rows < 2) return;
    const u32 alpha = std::min<u32>(material->alpha, 31);
    if (alpha == 0) return;
    const Texture* texture = material->texture.get();
    gx(g3reg::MTX_PUSH, 0);
    if (position) {
        gx(g3reg::MTX_TRANS, static_cast<u32>(position->x));
        gx(g3reg::MTX_TRANS, static_cast<u32>(position->y));
        gx(g3reg::MTX_TRANS, static_cast<u32>(position->z));
    }
    for (int axis = 0; axis < 3; ++axis) gx(g3reg::MTX_SCALE, static_cast<u32>(scale));
    bind_texture(texture);
    gx(g3reg::DIF_AMB, u32(material->colour_a & 0x7FFF) | u32(material->colour_b & 0x7FFF) << 16);
    gx(g3reg::POLYGON_ATTR, alpha << 16 | kBothFaces | kLight0);
    gx(g3reg::BEGIN_VTXS, kTriangles);
    const Lattice l{sheet, columns, rows, texture ? s32(8u << (texture->width_shift & 7)) : 0,
                    texture ? s32(8u << (texture->height_shift & 7)) : 0};
    for (u32 i = 0; i + 1 < rows; ++i)
        for (u32 j = 0; j + 1 < columns; ++j) {
            if (i % 2 == 0) {
                l.triangle({{i, j}, {i + 1, j}, {i, j + 1}});
                l.triangle({{i, j + 1}, {i + 1, j}, {i + 1, j + 1}});
            } else {
                l.triangle({{i, j}, {i + 1, j}, {i + 1, j + 1}});
                l.triangle({{i, j}, {i + 1, j + 1}, {i, j + 1}});
            }
        }
    gx(g3reg::END_VTXS, 0);
    gx(g3reg::MTX_POP, kPopOne);
}

}  // namespace title

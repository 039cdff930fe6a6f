/*
 * Writes textured cell fields, lit meshes and glyph objects to the geometry ports as register
 * commands. The field and the mesh send their own vertices, while glyphs and digits only set up a
 * matrix here and leave the shape to DrawShapeGlyph. The mesh and glyph drawers push the current
 * matrix first and pop as many levels before they return; the field draws under the caller's
 * matrix as it stands. Digits reuse one shape record, rewritten before each draw, so its image
 * index is put back afterwards.
 */
#include "src/g3d/primitive_draw.h"

#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "src/g3d/g3.h"

using namespace g3reg;

namespace {

void w32(u32 port, u32 value) { io_write(port, value, 4); }
// The mask keeps the sign bits of a negative x out of the y half: (-1, 2) packs to 0x0002FFFF.
u32 xy16(s32 x, s32 y) { return (u32(y) << 16) | (u32(x) & 0xFFFF); }

// ---- The cell field ----

// One cell's quad: its corners from the top left, counter-clockwise, each
// with its texture coordinate.
void cell_quad(s32 x, s32 y, s32 s, s32 t, s32 ds, s32 dt) {
    const struct {
        s32 x, y, s, t;
    } corners[4] = {{x, y, s, t}, {x, y + 8, s, t + dt}, {x + 8, y + 8, s + ds, t + dt}, {x + 8, y, s + ds, t}};
    for (const auto& c : corners) {
        // A vertex takes the texture coordinate current when it is sent, so this goes before the
        // position.
        w32(TEXCOORD, xy16(c.s, c.t));
        w32(VTX_16, xy16(c.x, c.y));
        w32(VTX_16, 0);
    }
}

// ---- The mesh ----

u32 normal_word(const Vec3& n, bool clamp) {
    auto field = [clamp](fx32 v) {
        // 4096 (1.0) would become 512, which a signed 10-bit field reads as -1.0; 4095 gives 511,
        // the largest positive value.
        if (clamp && v > 4095) v = 4095;
        return u32(v >> 3) & 0x3FF;
    };
    return field(n.x) | field(n.y) << 10 | field(n.z) << 20;
}
void mesh_vertex(const CellMesh* mesh, u32 index, bool smooth) {
    if (smooth) w32(TEXCOORD, mesh->texcoords.get()[index]);
    w32(NORMAL, normal_word(mesh->normals.get()[index], !smooth));
    const Vec3& p = mesh->positions.get()[index];
    // Dividing by 64 lets positions of almost 512.0 fit a signed 16-bit coordinate, which alone
    // ends just below 8.0. The low six bits are lost, and DrawMesh's scale of 64.0 restores the
    // size.
    w32(VTX_16, xy16(p.x >> 6, p.y >> 6));
    w32(VTX_16, u32(p.z >> 6) & 0xFFFF);
}

// ---- Glyphs ----

u32 alpha_of(const GlyphObject* object) { return u32(object->alpha >> 12); }

}  // namespace

namespace G3 {

void DrawQuadGrid(u32 w, u32 h, const QuadGridMap* map) {
    const s32 columns = s32(w / 8), rows = s32(h / 8);
    // Also keeps zero out of the two divisions below.
    if (columns == 0 || rows == 0) return;
    const s32 ds = Div32(4096, columns), dt = Div32(4096, rows);
    if (map && map->cells) {
        // A map without tiles per row names no tile.
        if (map->tilesPerRow == 0) return;
        const s32 per_row = s32(map->tilesPerRow);
        w32(BEGIN_VTXS, 1);
        for (s32 r = 0; r < rows; ++r) {
            for (s32 c = 0; c < columns; ++c) {
                const u16 cell = map->cells.get()[r * columns + c];
                if (cell == 0xFFFF) continue;
                // With 8 tiles per row, cell 10 is tile column 2, row 1; in a field 64 pixels wide
                // ds is 512, so its s starts at 1024.
                const s32 tile_column = Mod32(cell, per_row), tile_row = Div32(cell, per_row);
                cell_quad(c * 8, r * 8, tile_column * ds, tile_row * dt, ds, dt);
            }
        }
        w32(END_VTXS, 0);
        return;
    }
    for (s32 r = 0; r < rows; ++r) {
        w32(BEGIN_VTXS, 1);
        for (s32 c = 0; c < columns; ++c) cell_quad(c * 8, r * 8, c * ds, r * dt, ds, dt);
        w32(END_VTXS, 0);
    }
}

void DrawMesh(const CellMesh* mesh, const MeshMaterial* material, const Vec3* position, fx32 z, bool smooth) {
    w32(POLYGON_ATTR, u32(material->polygonId & 63) << 24 | u32(material->alpha & 31) << 16 |
                          u32(material->polygonMode & 3) << 4 | 0x8C1);
    w32(DIF_AMB, material->diffuse | 0x8000u | u32(material->ambient) << 16);
    w32(SPE_EMI, 0);
    // Without a texture the format bits stay 0, which turns texturing off.
    w32(TEXIMAGE_PARAM, material->texture ? material->texImageParam : 0x40000000u);
    w32(PLTT_BASE, material->texture ? material->plttBase : 0);
    w32(MTX_PUSH, 0);
    w32(MTX_TRANS, u32(position->x));
    w32(MTX_TRANS, u32(position->y));
    w32(MTX_TRANS, u32(position->z));
    w32(MTX_SCALE, 4096);
    w32(MTX_SCALE, 4096);
    w32(MTX_SCALE, u32(z));
    // This second level holds only the vertex scale, so the pop at the end has to remove two.
    w32(MTX_PUSH, 0);
    for (int i = 0; i < 3; ++i) w32(MTX_SCALE, 0x40000);
    const u32 columns = mesh->columns, rows = mesh->rows;
    if (columns >= 2 && rows >= 2) {
        if (smooth) {
            for (u32 r = 0; r + 1 < rows; ++r) {
                w32(BEGIN_VTXS, 2);
                for (u32 k = 0; k < columns; ++k) {
                    // Odd rows run from right to left: with 3 columns, row 1 visits 2, 1, 0.
                    const u32 c = r % 2 == 0 ? k : columns - 1 - k;
                    mesh_vertex(mesh, r * columns + c, true);
                    mesh_vertex(mesh, (r + 1) * columns + c, true);
                }
                w32(END_VTXS, 0);
            }
        } else {
            w32(BEGIN_VTXS, 0);
            for (u32 r = 0; r + 1 < rows; ++r) {
                for (u32 c = 0; c + 1 < columns; ++c) {
                    const u32 a = r * columns + c, b = a + columns;
                    // Both triangles share the edge b to a + 1 and wind the same way. With 4
                    // columns, r = 1 and c = 2 give 6, 10, 7 and 7, 10, 11.
                    for (u32 v : {a, b, a + 1, a + 1, b, b + 1}) mesh_vertex(mesh, v, false);
                }
            }
            w32(END_VTXS, 0);
        }
    }
    w32(MTX_POP, 2);
}

void SetDigitTransform(const GlyphObject* o) {
    Matrix4x3 m;
    MakeRotationMtxZYX(&m, o->angle[0], o->angle[1], o->angle[2]);
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j];
    const Vec3 t{o->position.x + o->offset.x, o->position.y + o->offset.y, o->position.z + o->offset.z};
    // Multiplies onto the current matrix, so callers push first. The scale follows it and
    // therefore acts on the shape before rotation and translation.
    G3::MultMtx33Trans(&r, &t);
    w32(MTX_SCALE, u32(o->sx));
    w32(MTX_SCALE, u32(o->sy));
    w32(MTX_SCALE, 4096);
}

void DrawObjectGlyph(GlyphObject* o) {
    w32(MTX_PUSH, 0);
    SetDigitTransform(o);
    const s32 alpha = s32(alpha_of(o));
    DrawShapeGlyph(o, o->shape.get(), o->polygonId, u32(alpha), 0, nullptr);
    if (o->flags & 4) {
        // Compounds with the first scale still in the matrix: 2.0 and then 1.5 draw at 3.0.
        w32(MTX_SCALE, u32(o->sx2));
        w32(MTX_SCALE, u32(o->sy2));
        w32(MTX_SCALE, 4096);
        // Signed, so that alpha 5 less step 8 gives -3 and is raised to 0 instead of wrapping.
        const s32 second = alpha - o->alphaStep;
        DrawShapeGlyph(o, o->shape2.get(), o->polygonId, u32(second < 0 ? 0 : second), 0, nullptr);
    }
    w32(MTX_POP, 1);
}

void DrawDigits(GlyphObject* o, s32 value) {
    w32(MTX_PUSH, 0);
    SetDigitTransform(o);
    GlyphShape* glyph = o->shape.get();
    if (value < 0) {
        DrawShapeGlyph(o, glyph, o->polygonId, alpha_of(o), 0, nullptr);
        w32(MTX_POP, 1);
        return;
    }
    // Three digit slots: a larger value shows 999.
    if (value > 999) value = 999;
    int digits[3];
    int count = 0;
    // 47 gives 4 and 7; 0 still gives one digit, because the last line has no condition.
    if (value >= 100) digits[count++] = value / 100;
    if (value >= 10) digits[count++] = value / 10 % 10;
    digits[count++] = value % 10;
    const u8* widths = data_binding<const u8>("g3d.glyph_widths");
    auto width = [widths](int d) -> s32 { return widths ? widths[kDigitWidthBase + u32(d)] : 0; };
    s32 total = 0;
    for (int i = 0; i < count; ++i) total += width(digits[i]);
    GlyphShape* plate = o->plate.get();
    const fx32 x0 = (plate ? plate->x : 0) - (total / 2) * 4096;
    const u16 image = glyph->image;
    glyph->x = x0 + 40960;
    for (int i = 0; i < count; ++i) {
        const s32 w = width(digits[i]);
        // Half the width goes before the draw and the remainder after, so odd widths add up: 7
        // advances 3, then 4. With the plate at 0 and widths 8 and 7, x0 is -7.0 and the digits
        // land at 7.0 and 14.0.
        glyph->x += (w / 2) * 4096;
        glyph->image = u16(o->imageBase + o->imageStep * digits[i]);
        DrawShapeGlyph(o, glyph, o->polygonId, alpha_of(o), 0, nullptr);
        glyph->x += (w - w / 2) * 4096;
    }
    if (plate) {
        const fx32 kept = plate->x;
        plate->x = x0;
        DrawShapeGlyph(o, plate, o->polygonId, alpha_of(o), 0, nullptr);
        plate->x = kept;
    }
    // The negative-value path draws whatever image the shape holds, so the last digit's must not
    // stay in it.
    glyph->image = image;
    w32(MTX_POP, 1);
}

}  // namespace G3

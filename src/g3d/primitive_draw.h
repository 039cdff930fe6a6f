// The procedural drawers of the 3D helpers (see src/g3d/g3.h for the folder):
// a field of 8-pixel cells as quads, a lit mesh of cells, a glyph object's
// shapes and the three decimal digits of a number plate, each placed by the
// object's transform. Everything goes to the geometry ports through io_write.
//
// The records below hold the words these drawers read, in an order of this
// program's own: the game gives their uses, not their layouts. The glyph
// shapes themselves are drawn by the actors' shape drawer (G3::DrawShapeGlyph).
//
// Start and stop: none. State: none. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

// ---- The cell field ----

// A map of cell indices (0xFFFF = an empty cell), row by row, and the tiles
// per row of the texture it indexes.
struct QuadGridMap {
    P32<const u16> cells;
    u32 tilesPerRow;
};

namespace G3 {
// A w x h field (pixels) of 8-pixel cells as quads, the texture coordinates
// stepping by 4096 / (w / 8) and 4096 / (h / 8). With a map, each non-empty
// cell takes its tile's coordinates and the field is one primitive; without
// one, cell (c, r) takes the c-th and r-th step and each row is one primitive.
// Vertices are the cells' corners in pixels (x, y, z 0), the caller's matrix
// scaling them; a field narrower or lower than one cell draws nothing.
void DrawQuadGrid(u32 w, u32 h, const QuadGridMap* map);
}  // namespace G3

// ---- The mesh ----

// A mesh of columns x rows vertices, row by row: positions, normals and packed
// texture coordinates.
struct CellMesh {
    u16 columns, rows;
    P32<const Vec3> positions;
    P32<const Vec3> normals;
    P32<const u32> texcoords;
};
// The mesh's material: its polygon words and its texture's two words
// (texture null: untextured).
struct MeshMaterial {
    u8 polygonId;    // 0..63
    u8 alpha;        // 0..31
    u8 polygonMode;  // 0..3
    u8 pad;
    u16 diffuse, ambient;  // RGB555
    P32<const void> texture;
    u32 texImageParam, plttBase;
};

namespace G3 {
// Positions go out as 16-bit coordinates divided by the mesh scale (64).
// Smooth: (columns - 1) x (rows - 1) cells as triangle strips, one per row,
// alternating in direction, with per-vertex texture coordinates and normals;
// otherwise each cell as two triangles with normals clamped to 4095.
void DrawMesh(const CellMesh* mesh, const MeshMaterial* material, const Vec3* position, fx32 z, bool smooth);
}  // namespace G3

// ---- Glyph objects and number plates ----

// A glyph shape as the drawers move it: its x (Fix12) and its image index;
// the shape's other words are the shape drawer's.
struct GlyphShape {
    fx32 x;
    u16 image;
    u16 pad;
};

struct GlyphObject {
    Vec3 position;
    Vec3 offset;
    u16 angle[3];
    u16 pad;
    fx32 sx, sy;    // the scale of the first shape
    fx32 sx2, sy2;  // the second shape's, over the first
    P32<GlyphShape> shape;
    P32<GlyphShape> shape2;
    u32 polygonId;
    fx32 alpha;     // Fix12, 0..31.0
    u8 alphaStep;   // the second shape's alpha below the first's
    u8 flags;       // bit 2: draw the second shape
    u16 pad2;
    // Number plates: the plate behind the digits and the digits' image index
    // (image = base + step x digit).
    P32<GlyphShape> plate;
    u16 imageBase, imageStep;
};

namespace G3 {
// Translation = position + offset, the rotation of the three angles, then the
// scale (sx, sy, 1.0).
void SetDigitTransform(const GlyphObject* object);
// The object's shape at its alpha; with flag bit 2 its second shape too, at
// the second scale and alpha - step (not below 0).
void DrawObjectGlyph(GlyphObject* object);
// A negative value draws the object's single glyph; otherwise its three
// decimal digits (leading zeros left out) centred on the plate, then the plate.
void DrawDigits(GlyphObject* object, s32 value);

// ---- What the drawers use of the actors' code ----
// Draws an object's glyph shape with its material (the later courses'
// actors' own; flags and out are that drawer's).
void DrawShapeGlyph(GlyphObject* object, GlyphShape* shape, u32 polygon_id, u32 alpha, u32 flags, void* out);
}  // namespace G3

// The digits' glyph widths: the key g3d.glyph_widths of the game's data, a
// byte table indexed by digit + 140 (every width 0 without it).
inline constexpr u32 kDigitWidthBase = 140;

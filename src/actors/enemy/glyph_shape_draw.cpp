// The later courses' drawer of a glyph object's shapes, which the 3D helpers'
// glyph and number-plate drawers call for each shape (src/g3d/primitive_draw.h).
// The shape's own words beyond its x and image index belong to the classes
// that draw glyph objects, and no class of this build does: a shape draws
// nothing until one of them lands with its shapes.
#include "src/g3d/primitive_draw.h"

void G3::DrawShapeGlyph(GlyphObject*, GlyphShape*, u32, u32, u32, void*) {}

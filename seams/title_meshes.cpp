// Stand-in for the 3D layer's ribbon and sheet mesh drawing: nothing is drawn.
#include "seams/weak.h"
#include "src/title/title_screen_services.h"

namespace title {
WEAK void Ribbon::SetMaterial(u16, u32) {}
WEAK void Ribbon::Draw(u32, const Vec3*, fx32, fx32) {}
WEAK void SheetMesh::Draw(const Sheet*, const SheetMaterial*, const Vec3*, fx32, u32) {}
}  // namespace title

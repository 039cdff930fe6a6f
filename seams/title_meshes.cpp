// Stand-in for the 3D layer's ribbon drawing: nothing is drawn.
#include "seams/weak.h"
#include "src/title/title_screen_services.h"

namespace title {
WEAK void Ribbon::SetMaterial(u16, u32) {}
WEAK void Ribbon::Draw(u32, const Vec3*, fx32, fx32) {}
}  // namespace title

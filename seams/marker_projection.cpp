// Stand-in for the game framework's marker projection and world-to-screen
// mapping of the title's camera: no particle is matched to a marker (every
// record is left free) and a world point maps to the screen's corner.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/markers.h"

namespace title {
WEAK void Markers::ProjectAll(const ParticleEmitter*, MarkerRecord* records, u32 count, u32, Projection*) {
    for (u32 i = 0; i < count; ++i) records[i] = MarkerRecord{};
}
WEAK void TitleCamera::WorldToScreen(const TitleCamera*, const Vec3*, s16* x, s16* y) {
    *x = 0;
    *y = 0;
}
}  // namespace title

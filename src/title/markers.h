// The title's 3D markers: sprites of the main screen over the particles of the
// figure's trail (one marker record per particle, scaled down as the particle
// ages through sixteen affine scale levels), and an arrow over the figure
// itself that points its heading.
//
// Start: Markers::New (the engine's init). Stop: Markers::Delete. State: the
// marker layer in an image band; its group and records on the engine's heap.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/sprite_tree.h"

struct ParticleEmitter;

namespace title {

struct Figure;

struct MarkerRecord {
    s16 x, y;   // pixels
    u16 scale;  // high byte: the scale level 0..15
    u16 flags;  // bits 0-1 priority, bit 2 seen this frame
    P32<void> particle;  // the particle followed; null: free
};
static_assert(sizeof(MarkerRecord) == 12);

struct MarkerLayer {
    P32<SpriteGroup> group;
    P32<MarkerRecord> records;
    fx32 affine[Markers::kScaleLevels][4];
};
static_assert(sizeof(MarkerLayer) == 264);

namespace Markers {
inline constexpr s16 kItemMargin = 8, kExtraMargin = 32;
inline constexpr u32 kExtraCells = 2;
inline constexpr s32 kPresetOffset = 331;

// Nothing without the game data's template (one line) or while it exists.
void New();
void Delete();
MarkerLayer* Layer();  // null while none exists
// The figure the markers follow this frame, or null.
Figure* Source();
// Once a frame: the arrow over the source figure, the particle markers of
// its emitter. True while a source is shown.
bool Step();
void Place(const ParticleEmitter* source, SpriteGroup* group);
// The particle's screen position through the main camera, with the y offset
// of the camera's preset or the face.
void Project(const Vec3* world, s16* x, s16* y);
void UploadAffine();

// The game framework's marker projection: each particle of the source keeps
// the record that follows it, a new one takes the first free record (with
// `priority` in its bits 0-1) only while the priority is below 4, x and y
// come from the callback, the scale is 4095 x (1 - age / lifetime), and the
// records whose particle is gone are cleared.
using Projection = void(const Vec3* world, s16* x, s16* y);
void ProjectAll(const ParticleEmitter* source, MarkerRecord* records, u32 count, u32 priority,
                Projection* project);
}  // namespace Markers

}  // namespace title

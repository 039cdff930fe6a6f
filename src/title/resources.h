// The title engine's resources: the file cache every screen loads through,
// the particle set of the title's effects with its pool and image allocators,
// the eleven background panels drawn from the panel file, and the 3D face of
// the title screen built from cached model and animation files.
//
// Every cached file is outside input: a slot is bounded to the cache, a model
// or animation file is relocated only once the model library has checked it
// against its size, a compressed file decodes into a block of its header's
// size and no further than its own stream, and a panel is bound only to
// entries that lie inside the panel file. A damaged file is refused with one
// line naming its slot and file id, and the slot stays empty.
//
// Start: TitleFiles::Init (the engine's init) clears the slots and takes the
// front end's loader and unloader; TitleParticles::Init makes the pool and the
// particle engine. Stop: TitleFiles::ReleaseAll, TitleParticles::Delete.
// State: the slots, the particle words and the panel records in image bands;
// the two hooks are host statics. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct ParticleEngine;
struct ParticleEmitter;

namespace title {

struct TitleCamera;
struct Texture;
struct ModelInstance;

namespace TitleFiles {
inline constexpr u32 kSlots = 46;
using Loader = void*(u32 file_id);
using Unloader = void(void* block);

void Init(Loader* loader, Unloader* unloader);
// The block of a slot, loaded, relocated by the slot's kind and kept on first
// use; null for slot 0, a slot past the cache, a slot the cartridge table
// gives no file, and a file that is refused.
void* Get(u32 slot);
// Unloads a loaded slot through the unloader and clears it.
void Release(u32 slot);
// Every slot released and both hooks cleared.
void ReleaseAll();
// The slot's block if it is loaded (nothing is loaded).
void* Peek(u32 slot);
}  // namespace TitleFiles

namespace TitleParticles {
inline constexpr u32 kPoolBytes = 15360;
inline constexpr u32 kResourceSlot = 23;
inline constexpr u32 kEmitterSlots = 2;

void Init();
void Delete();
void Start(u32 slot, const Vec3* position);
void StopAll();
void Draw(const TitleCamera* camera, bool step);
void SetVram();
ParticleEmitter* Emitter(u32 slot);
ParticleEngine* Manager();
// The pool allocator the engine is made with: pool + cursor, the cursor
// advanced by n + (n mod 4); null, with one line, past the pool's end.
void* PoolAlloc(u32 n);
u32 PoolCursor();
}  // namespace TitleParticles

namespace TitlePanels {
inline constexpr u32 kPanels = 11;
inline constexpr u32 kFileSlot = 22;

// The eleven panels from entries 0..10 of the panel file (cache slot 22).
void Build();
// Points a panel's texels at entry `entry` of a (model) panel file and its
// palette at the same entry of the file's palette table. False, with one line,
// for an entry or a block outside the file; the panel then uploads nothing.
bool Bind(u32 panel, void* file, u32 entry);
Texture* Panel(u32 panel);
}  // namespace TitlePanels

struct Billboard;
struct Figure;

// The engine record's face words (at +232 of the record): the face-loaded
// word, the face index, the resume bit that sits between them, the face's
// model instance, its zoom, the two faces' variants, the two part figures and
// the three face billboards.
struct TitleFaceWords {
    u32 loaded;
    u32 index;
    u32 resume_bit;
    P32<ModelInstance> model;
    fx32 zoom;
    u8 variants[2];
    u16 pad;
    P32<Figure> figures[2];
    P32<Billboard> billboards[3];
};
static_assert(sizeof(TitleFaceWords) == 44);
static_assert(offsetof(TitleFaceWords, model) == 12 && offsetof(TitleFaceWords, figures) == 24);

namespace TitleFace {
inline constexpr u16 kAmbient = 15855;
// Look 2 for face 0 with variant 0, else the face itself.
u32 Look(u32 face, u32 variant);
// The face's model instance (half rate with in-betweens and cross-fades) with
// its three joint, pattern and texture-transform animations, every material
// lit by lights 0 and 1 in toon mode with a grey ambient. Null, with one line,
// for a face or look past the cartridge's tables or a file the cache refuses.
ModelInstance* Build(u32 face, u32 variant);
// Releases the slots Build loaded for the face and look.
void ReleaseSlots(u32 face, u32 variant);
// Unloads the face first; then the face's model (by its index and variant),
// its two part figures, particle emitters 0 and 1 at the origin, zoom 1.0 and
// the three face billboards at the screen centre, sized and projected for the
// item camera; the middle one shows `face_texture`.
void Load(TitleFaceWords* face, u32 face_texture);
// Only when loaded: the slots Build loaded released, the model, the figures
// and the billboards deleted.
void Unload(TitleFaceWords* face);
}  // namespace TitleFace

}  // namespace title

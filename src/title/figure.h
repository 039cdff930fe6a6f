// The title's character figures: a model instance of the figure model (file
// slot 3) with a two-entry joint animation table per kind, animating at half
// rate with in-between frames, hidden while the face plays its own joint
// animations 1 and 2, and trailing a particle emitter (the kind's marker
// slot) shaped by how far its first node moved this frame.
//
// Start: Figure::New (the face's load). Stop: Figure::Delete. State: the
// per-kind animation tables in an image band; the figure and its instance on
// the engine's heap. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

namespace title {

struct ModelInstance;

struct Figure {
    u8 kind;
    u8 variant;
    u8 marker;  // the particle emitter slot it trails: 1 for kind 1, else 0
    u8 pad;
    P32<ModelInstance> instance;
    s32 heading;
    Vec3 last_position;
    Fn32<void(Figure*)> callback;
    u32 word;

    static constexpr u32 kModelSlot = 3;
    static constexpr u32 kFirstFileSlot = 14, kWrittenFileSlot = 15;
    static constexpr u32 kKinds = 2, kVariants = 3;

    // Null, with one line, for a kind or variant past the tables or a file
    // the cache cannot give.
    static Figure* New(u32 kind, u32 variant);
    static void Delete(Figure* figure);
    // Pauses a playing animation (1); otherwise the cursor's state.
    u32 Pause();
    void Play(s32 animation, s32 frame);
    void Update(const ModelInstance* pose_source, const Matrix4x3* parent);
    void Trail();
};
static_assert(sizeof(Figure) == 32);

}  // namespace title

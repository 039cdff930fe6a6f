// The basement water's drawing (the render C entry reaches it), in a unit of
// its own.
#include "hosting/seats/render_entries.h"
#include "src/actors/castle/basement.h"
#include "src/models/model.h"

s32 BasementWater_Render(BasementWater* w) {
    if (!(w->filesHeld & 1)) return 1;
    if (w->textureAnim.file.get()) TextureTransformer::ApplyFrame(&w->textureAnim, &reinterpret_cast<Model*>(w->model)->data);
    Model::Render(reinterpret_cast<Model*>(w->model), nullptr);
    return 1;
}


// The basement water's drawing, in a unit of its own.
#include "src/actors/castle/basement.h"
#include "src/models/model.h"

s32 BasementWater::Render(BasementWater* w) {
    if (!(w->filesHeld & 1)) return 1;
    if (w->textureAnim.file.get()) w->textureAnim.ApplyFrame(&reinterpret_cast<Model*>(w->model)->data);
    Model::Render(reinterpret_cast<Model*>(w->model), nullptr);
    return 1;
}


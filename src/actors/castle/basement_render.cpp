// The basement water's drawing, in a unit of its own.
#include "src/actors/castle/basement.h"
#include "src/models/model.h"

s32 BasementWater::Render() {
    if (!(filesHeld & 1)) return 1;
    if (textureAnim.file.get()) TextureTransformer::ApplyFrame(&textureAnim, &reinterpret_cast<Model*>(model)->data);
    Model::Render(reinterpret_cast<Model*>(model), nullptr);
    return 1;
}


// The level model's texture-transform animations: each entry of the scene's
// texture-animation table that has a file is bound to the model's file and run
// by a transformer of its own, made on the default heap and kept in the
// entry's word. A unit of its own, so a program that provides its own binding
// does not also pull this one.
#include <cstdio>

#include "hosting/models/model_services.h"
#include "hosting/p32.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/stage/stage.h"

int Model_BindTextureAnims(Model* model, u32* transformers, u32 areas, u32 stride) {
    if (!model || !transformers) return 0;
    int bound = 0;
    for (u32 a = 0; a < areas; ++a) {
        void* file = stage_area_texture_anim(a);
        if (!file) continue;
        TextureTransformer::BindMaterials(model->data.file.get(), file);
        auto* t = static_cast<TextureTransformer*>(Memory::AllocFromHeap(sizeof(TextureTransformer), 4, nullptr));
        if (!t) {
            std::fprintf(stderr, "[models] texture animation of area %u: no room for its transformer\n", a);
            continue;
        }
        // Made as the class makes one: its class table first (the Stage's
        // teardown destroys it through slot 1 of that table), then the frame
        // counter and no file.
        t->anim.seat = image_model_table(ModelTable::TextureTransformer).address();
        t->anim.Construct();
        t->file = nullptr;
        transformers[a * stride] = p32_narrow(t);
        t->SetAnim(file, 0, 4096, 0);
        ++bound;
    }
    return bound;
}

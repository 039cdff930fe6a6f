// The host's freeing bodies that the Stage's teardown puts into word 1 of the
// copied skybox and texture-transformer tables: the game's teardown destroys
// the skybox and each area's transformer through that word, and these give the
// objects' storage back to the heap they came from.
#include "hosting/framework/framework_services.h"
#include "hosting/p32.h"
#include "hosting/seats/stage_services.h"
#include "src/models/model.h"

namespace {

// The skybox is a plain Model made by the Stage: its node buffer and its own
// file go, then its storage.
void* skybox_free(void* model) { return model_class_destroy(ModelTable::Model, static_cast<Model*>(model), true); }

// A transformer owns no file (its animation file is the scene's), so only its
// storage goes.
void* transformer_free(void* transformer) {
    return model_class_destroy(ModelTable::TextureTransformer, static_cast<Model*>(transformer), true);
}

}  // namespace

u32 host_model_free_entry() { return p32_narrow(reinterpret_cast<const void*>(&skybox_free)); }
u32 host_transformer_free_entry() { return p32_narrow(reinterpret_cast<const void*>(&transformer_free)); }

// The model classes' bodies the framework tables seat: the blend animation's
// methods and the class destructors.
#include "hosting/framework/framework_services.h"
#include "src/models/animation.h"

// Adapts plain function signatures to BlendModelAnim: the wrappers cast the Model pointer down,
// read a root as a 4x3 matrix and forward the call. The casts check nothing, so the object must
// really be a BlendModelAnim.
void model_free_object(void* object);

void blend_anim_set_file(Model* model, void* file, s32 a, s32 b) {
    BlendModelAnim::DoSetFile(static_cast<BlendModelAnim*>(model), file, a, b);
}
void blend_anim_update_verts(Model* model) { static_cast<BlendModelAnim*>(model)->UpdateVerts(); }
void blend_anim_virtual10(Model* model, const fx32* root) {
    static_cast<BlendModelAnim*>(model)->Virtual10(reinterpret_cast<const Matrix4x3*>(root));
}
void blend_anim_render(Model* model, const fx32* scale) {
    static_cast<BlendModelAnim*>(model)->Render(scale);
}
void blend_anim_virtual18(Model* model, const fx32* root, const fx32* scale) {
    static_cast<BlendModelAnim*>(model)->Virtual18(reinterpret_cast<const Matrix4x3*>(root), scale);
}


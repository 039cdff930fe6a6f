// Stand-ins for the game's models and animations until they are built: a model
// has nothing to destroy, no shadow model draws, and the shared-model table is
// not carried, so the host-pointer check has none of its slots to check.

#include "host/frame/world/world_render_services.h"
#include "hosting/framework/framework_services.h"
#include "hosting/models/model_services.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/entries/entries_services.h"
#include "src/particle/particle_manager_services.h"
#include "seams/weak.h"
#include "src/framework/actor_services.h"
#include "src/fader/fader_services.h"

WEAK Model* cshim_Model_DtorRomTable(Model* model) { return model; }
WEAK void shadow_models_render_all() {}

// A model has no file, no transforms and sits at the origin; the model probe
// prints nothing.
WEAK ModelProbeInfo model_probe_info(const Model*) { return {}; }
WEAK void model_probe(Model*, u8) {}

// The model methods do nothing; the destructors return the object; a model
// has no file, no bones and no matrices; the embedded animation part lies at
// the start; a file load loads nothing.
WEAK void model_do_set_file(Model*, void*, s32, s32) {}
WEAK void model_update_verts(Model*) {}
WEAK void model_virtual10(Model*) {}
WEAK void model_render(Model*, const fx32*) {}
WEAK void model_anim_update_verts(Model*) {}
WEAK void model_anim_virtual10(Model*) {}
WEAK void model_anim_render(Model*, const fx32*) {}
WEAK void model_anim_virtual18(Model*) {}
WEAK void* model_anim_destroy(Model* model) { return model; }
WEAK void* model_anim_destroy_and_free(Model* model) { return model; }
WEAK void* model_anim2_destroy(Model* model) { return model; }
WEAK void* model_anim2_destroy_and_free(Model* model) { return model; }
WEAK void* shadow_model_destroy(Model* model) { return model; }
WEAK u32 model_anim_part_offset() { return 0; }
WEAK u32 model_anim2_part_offset() { return 0; }
WEAK void model_base_set_file(Model*, void*, s32, s32) {}
WEAK void* shared_file_load_bmd(void*) { return nullptr; }
WEAK ModelDrawView model_draw_view(const Model*) { return {}; }

// The model classes have nothing to destroy; the blend animation's methods do
// nothing and its member lies at its start.
WEAK void* model_class_destroy(ModelTable, Model* model, bool) { return model; }
WEAK void shadow_model_set_file(Model*, void*, s32, s32) {}
WEAK void blend_anim_set_file(Model*, void*, s32, s32) {}
WEAK void blend_anim_update_verts(Model*) {}
WEAK void blend_anim_virtual10(Model*) {}
WEAK void blend_anim_render(Model*, const fx32*) {}
WEAK void blend_anim_virtual18(Model*) {}
WEAK u32 blend_anim_member_offset() { return 0; }
WEAK HostPointerSlots shared_model_slots() { return {}; }

// No shadow file is installed and no model holds a file; a file reference
// loads no animation; a model has no materials.
WEAK void shadow_model_init_cylinder(void*) {}
WEAK bool model_has_file(const void*) { return false; }
WEAK void* shared_file_load_bca(SharedFilePtr*) { return nullptr; }
WEAK u32 model_material_count(const void*) { return 0; }
WEAK void cshim_Material_SetAlpha(void*, u32, u32) {}

// The frame's shadow list takes nothing.
WEAK void ShadowList_Add(void*, const Matrix4x3*, fx32, fx32, fx32, u8) {}

// No model file loads: a constructed model stays empty, draws nothing and
// holds no video memory.
WEAK void cshim_Model_ctor(void*) {}
WEAK u32 cshim_Model_LoadAndSetFile(Model*, u32, u32, u32) { return 0; }
WEAK void cshim_ModelBase_DrawShapes(Model*, const Matrix4x3*, const Vec3*) {}
WEAK int model_vram_spans(const Model*, u32*, u32*, int) { return 0; }

// No texture memory is handed out: the marks are 0 and a top-down allocation
// gives offset 0; every sphere is in front of the viewer (depth 0).
WEAK TexVramMarks tex_vram_marks() { return {0, 0, 0}; }
namespace TexVram {
WEAK u32 AllocTop(u32) { return 0; }
}  // namespace TexVram
namespace Clipper {
WEAK fx32 ViewDepth(const Matrix4x3*, const Vec3*, fx32) { return 0; }
}  // namespace Clipper

// What the model seats and the model entries use of services not all built
// yet: the model classes' tables in the image (image seats under their keys,
// hosting/models/model_seats.cpp) and their methods, what a trace reads of a
// model, the frame's triangle list of the 3D engine, the shared file loads and
// the 3D engine's palette upload. Their owners provide the bodies; until then
// the stand-ins in seams/models.cpp and seams/render_3d.cpp do.
#pragma once

#include "hosting/models/model_seats.h"
#include "hosting/types.h"

// The model classes' tables of the image, at their address points (image
// seats, hosting/seats/image_seat.h; the ShadowModel table is a host seat, as
// its deleting destructor is seated before the image is filled).
enum class ModelTable : u8 {
    Model,
    ModelBase,
    Animation,
    ModelAnim,
    ModelAnim2,
    BlendModelAnim,
    MaterialChanger,
    TextureSequence,
    TextureTransformer,
    ShadowModel,
};
ModelSeat& image_model_table(ModelTable table);

// The game's model methods the host bodies forward to, receiver first.
void model_do_set_file(Model* model, void* file, s32 a, s32 b);   // Model::DoSetFile
void model_update_verts(Model* model);                            // Model::UpdateVerts
void model_virtual10(Model* model, const fx32* root);                            // Model::Virtual10
void model_render(Model* model, const fx32* scale);               // Model::Render
void model_anim_update_verts(Model* model);                       // ModelAnim::UpdateVerts
void model_anim_virtual10(Model* model, const fx32* root);                        // ModelAnim::Virtual10
void model_anim_render(Model* model, const fx32* scale);          // ModelAnim::Render
void model_anim_virtual18(Model* model, const fx32* root, const fx32* scale);                        // ModelAnim::Virtual18
// The whole objects' complete and deleting destructors (return the object).
void* model_anim_destroy(Model* model);
void* model_anim_destroy_and_free(Model* model);
void* model_anim2_destroy(Model* model);
void* model_anim2_destroy_and_free(Model* model);
// Unlinks the shadow from the global shadow list, then destroys the ModelBase
// part; returns the object.
void* shadow_model_destroy(Model* model);
// Where the embedded animation part lies in a ModelAnim and a ModelAnim2.
u32 model_anim_part_offset();
u32 model_anim2_part_offset();
// ModelBase::SetFile (calls slot 2); SharedFilePtr::LoadBMD (returns the file).
void model_base_set_file(Model* model, void* file, s32 a, s32 b);
void* shared_file_load_bmd(void* file_pointer);
// GX::LoadTexPalette.
void gx_load_tex_palette(const void* data, u32 offset, u32 size);

// What the render trace reads of a model: its file (first byte the scale
// shift), its bone count word, its transform matrix (twelve 20.12 words in row
// order, translation in words 9 to 11) and its first node matrix (null when it
// has none).
struct ModelDrawView {
    const u8* file;
    u32 bones;
    const s32* matrix;
    const s32* node_matrix;
};
ModelDrawView model_draw_view(const Model* model);

// The frame's triangle list (FrameTriangle) of the 3D engine: its length and
// the screen x and y of triangle i's three vertices.
u32 frame_triangle_count();
struct FrameTriangleScreen {
    float x[3];
    float y[3];
};
FrameTriangleScreen frame_triangle_screen(u32 index);

// The model-draw and primitive helpers (see src/g3d/g3.h for the folder): a
// material's polygon, lighting and texture state, the per-joint matrix set-up
// of a model's draw entries (plain and billboarded), the envelope matrices and
// ambient colour of a model, the flat-material strip drawer, the texture and
// light words, the toon cycle and the saved texture words.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct ModelData;
struct Model;

namespace G3 {
void SetMaterial(ModelData* data, u32 index);
// `group` is a display-list index of the model's file.
void SetupJointMatrices(ModelData* data, u32 group, const fx32* scale);
void SetupBillboardMatrices(ModelData* data, u32 group, const Matrix4x3* world, const fx32* scale);
void DrawStrip(u32 count, const Vec3* points, fx32 half_width, fx32 tail_factor);
void SetFlatMaterial(u32 color, u32 alpha);
// A texture of the model file's records (or null) and the PLTT_BASE of its palette.
void SetPaletteBase(const void* texture, u32 palette_address);
void SetTexImageParam(const void* texture, u32 transform, u32 repeat, u32 flip, u32 color0_transparent);
struct LightRecord {
    u32 enabled;
    u32 number;
    fx32 x, y, z;
    u32 colour;
};
void SetLight(const LightRecord* light);
}  // namespace G3

// A textured grid: its matrix, material words and texture, and rows x columns
// vertices row by row, each a position, a packed normal and a packed texture
// coordinate.
struct GridVertex {
    fx32 x, y, z;
    u32 normal;
    u32 texcoord;
};
static_assert(sizeof(GridVertex) == 20);
struct TexturedGrid {
    P32<const Matrix4x3> matrix;
    u32 dif_amb, spe_emi;
    u32 image_address;    // in texture memory
    u32 format_word;      // bits 20-29: size codes, format and colour-0 transparency
    u32 palette_address;  // in palette memory
    u16 rows, columns;
    P32<const GridVertex> vertices;
};
static_assert(sizeof(TexturedGrid) == 32);
namespace G3 {
// Draws the grid through its matrix and the camera's as triangle strips of
// two neighbouring columns each, front faces only, lit by light 3 along -z.
void DrawTexturedGrid(const TexturedGrid* grid);
}  // namespace G3

// The model-draw globals: the base matrix and the uniform scale.
Matrix4x3& model_draw_base();
fx32& model_draw_uniform_scale();
// The texture-transform mode of the last material and the two factors.
u32 model_draw_tex_mode();


// One record of a scene model's joint hierarchy.
struct JointNode {
    u16 joint;
    s16 parent;   // from the joint index to its parent's matrix index
    s16 child;    // in records, 0 = none
    s16 sibling;  // in records, 0 = none
    fx32 scale[3];
    u16 rotation[3];  // stored divided by 16
    u16 pad;
    fx32 translation[3];
};
static_assert(sizeof(JointNode) == 40);
// Model::EvalJoints (declared with the model) of a scene model: with its joint flag set, matrix 0 is the
// identity, each joint's matrix is its local matrix times its parent's, and
// every joint matrix is then inverted in place. A hierarchy whose links or
// indices leave the records or the matrices is refused with a line.

// Model::EvalEnvelopes, Model::SetAmbient, Model::ClearTexImageParams and
// Model::RestoreTexImageParams are declared with the model (src/models/model.h).

namespace ToonCycle {
u16* table();
void Rotate();
void BlendAndLoad(const u16 record[64], fx32 t);
}  // namespace ToonCycle

// The extra-model set of the 3D minigame scene's model object: three bone-
// animated models, their material changers and their show words, drawn at one
// fixed placement through the shared model matrix.
struct ModelAnim;
struct MaterialChanger;
struct EspExtraModelSet;
Matrix4x3& shared_model_matrix();
void EspExtraModels_Render(EspExtraModelSet* set);

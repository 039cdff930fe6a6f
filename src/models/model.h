// The model classes and the frame counter they share (see src/models/bmd.h for
// the folder). A model's runtime records live in its node buffer (matrices,
// materials, bones); CommonModel and ShadowModel share one set per file
// through the model-file table.
//
// Start: a model is built empty and gets its file through slot 2 once. Stop:
// destroyed with its owner; shared data goes with ReleaseSceneFileList. Hooks
// no register. State: the shadow list and the default matrix are host statics;
// everything else lies in the game's heaps. Game thread only.
#pragma once

#include "hosting/models/model_seats.h"
#include "hosting/models/model_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct ModelFileEntry;
struct JointNode;
struct SharedFilePtr;

// A model material as the draw sends it.
struct MaterialRecord {
    s32 texture;
    s32 palette;
    fx32 scale_s;
    fx32 scale_t;
    u32 rotation;  // u16 in the low half
    fx32 translation_s;
    fx32 translation_t;
    u32 teximage_param;
    u32 pltt_base;
    u32 polygon_attr;  // bit 31: hidden
    u32 dif_amb;
    u32 spe_emi;
};
static_assert(sizeof(MaterialRecord) == 48);

// A bone's pose.
struct ModelBone {
    u32 unused[3];
    fx32 scale[3];
    u16 scaled;
    u16 rotation[3];  // 65536 per turn
    fx32 translation[3];
    P32<u8> override_file;
    u16 override_frame;
    u16 pad;
};
static_assert(sizeof(ModelBone) == 52);

struct ModelData {
    P32<u8> file;
    P32<MaterialRecord> materials;
    P32<ModelBone> bones;
    P32<Matrix4x3> matrices;
    P32<Matrix4x3> blend;
};
static_assert(sizeof(ModelData) == 20);

struct ModelBase {
    using seat_interface = ModelInterface;
    u32 seat;
    P32<void> private_file;

    // Calls slot 2.
    static void SetFile(ModelBase* model, void* file, s32 fog, s32 polygon_id);
    // Draws the model data with `matrix` as the base (src/g3d/model_draw.cpp).
    static void DrawShapes(ModelData* data, const Matrix4x3* matrix, const fx32* scale);
};

struct Model : ModelBase {
    ModelData data;
    Matrix4x3 transform;
    P32<void> node_buffer;

    void Construct();
    s32 DoSetFile(void* file, s32 fog, s32 polygon_id);
    static void UpdateVerts(Model* model);
    static void Virtual10(Model* model, const Matrix4x3* root);
    static void Render(Model* model, const fx32* scale);
    static s32 LoadAndSetFile(Model* model, u32 file_id, s32 fog, s32 polygon_id);
    u32* SaveTexImageParams();
    void SetMaterialHidden(u32 bone, u32 k);
    void ShowMaterial(u32 bone, u32 k);
    static void OrAllMaterialFlags(ModelData* data, u32 bits);
    static void SetPolygonId(ModelData* data, u32 id);
    // Bits 16-20 of every material's POLYGON_ATTR = alpha (0-31).
    static void SetAlpha(ModelData* data, u32 alpha);
    // Frees the node buffer, then the private file.
    void Destroy();
    // The model-draw helpers' operations on a model (src/g3d/model_draw.cpp).
    static void EvalEnvelopes(ModelData* data);
    static void SetAmbient(ModelData* data, u32 color);
    void ClearTexImageParams();
    void RestoreTexImageParams(const u32* saved);
    // A scene model's joint hierarchy (JointNode, src/g3d/model_draw.h).
    static bool EvalJoints(const JointNode* nodes, u32 count, Matrix4x3* matrices, u32 matrix_count, bool joint_flag);
};
static_assert(sizeof(Model) == 80);

// The frame counter.
struct Animation {
    u32 seat;
    u32 count_mode;  // bits 0-29 frame count << 12, bits 30-31 mode (0 loop)
    fx32 frame;
    fx32 speed;

    void Construct();
    void Start(u32 frames, u32 mode, fx32 speed, u32 start_frame);
    void SetFlags(u32 mode);
    u32 GetFlags() const;
    bool IsAtEnd() const;
    u16 GetFrameCount() const;
    void Advance();
    bool WillPassFrame(s32 frame) const;
};
static_assert(sizeof(Animation) == 16);
inline constexpr u32 kAnimHold = 0x40000000;

struct ModelAnim : Model {
    Animation anim;
    P32<u8> bca;

    void Construct();
    void SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame);
    // Writes the BCA values at the current frame into the bones.
    void ApplyFrame();
    void UpdateVerts();
    void Virtual10(const Matrix4x3* root);
    void Render(const fx32* scale);
    void Virtual18(const Matrix4x3* root, const fx32* scale);
    void Destroy();
};
static_assert(sizeof(ModelAnim) == 100);

struct BlendModelAnim : ModelAnim {
    fx32 weight;  // 4096 = no blend running
    fx32 step;
    P32<Matrix4x3> blend;

    void Construct();
    static s32 DoSetFile(BlendModelAnim* model, void* file, s32 fog, s32 polygon_id);
    void SetAnim(void* file, s32 blend_frames, u32 mode, fx32 speed, u32 start_frame);
    void Advance();
    void UpdateVerts();
    void Virtual10(const Matrix4x3* root);
    void Render(const fx32* scale);
    void Virtual18(const Matrix4x3* root, const fx32* scale);
    void Destroy();
};
static_assert(sizeof(BlendModelAnim) == 112);

struct ModelAnim2 : ModelAnim {
    P32<u8> bca2;
    Animation anim2;

    void Construct();
    void SetAnim2(void* file, u32 mode, fx32 speed, u32 start_frame);
    void CopyAnimState(const ModelAnim2* source, void* file, void* file2);
};
static_assert(sizeof(ModelAnim2) == 120);

struct CommonModel : ModelBase {
    P32<ModelData> shared;
    Matrix4x3 transform;

    void Construct();
    s32 DoSetFile(void* file, s32 fog, s32 polygon_id);
    void Render(const fx32* scale);
    // Gives back the model's own file: the model data is shared by file and
    // stays (the ModelBase part's destruction).
    void Destroy();
};

struct ShadowModel : ModelBase {
    P32<ModelData> shared;
    P32<const Matrix4x3> matrix;
    u32 params[4];
    P32<ShadowModel> prev;
    P32<ShadowModel> next;

    void Construct();
    s32 DoSetFile(void* file, s32 fog);
    void InitCylinder();
    void Destroy();
    // Draws every shadow of the list, each twice (the mask pass, then the
    // draw pass), then closes the list for the frame.
    static void RenderAll();
};

// Swaps a model's front and back face bits (0x80, 0x40) for a mirrored draw,
// and back again after it (src/models/model_alpha_mirror.cpp).
void model_cull_mirrored(Model* model, bool mirrored);
// Draws a model at a scale with an alpha 0..31.
void model_render_alpha(Model* model, const fx32* scale, u8 alpha);

// The shadow list: a shadow queued at its head unless the list is closed
// (the frame's shadows were drawn); List_UnlinkAll empties and opens it.
void ShadowList_Add(ShadowModel* shadow, const Matrix4x3* matrix, u32 a, u32 b, u32 c, u32 d);
void List_UnlinkAll();
ShadowModel* shadow_list_head();
// Tests only: the list emptied without a walk (its shadows may be gone).
void shadow_list_reset_for_tests();
bool& shadow_list_locked();
// The shared cylinder shadow file (null until the game installs one).
P32<void>& shadow_cylinder_file();
// The shared cylinder shadow every ShadowModel::InitCylinder sets: the game
// data's shadow model record (its key "shadow.model_file"), loaded when it
// holds no data yet and installed (true when it then holds data); and its
// release, which uninstalls it. A level loads it with its shared models, the
// versus lineup with its own files, and each releases it with them
// (src/models/shadow_cylinder.cpp).
bool shadow_cylinder_load();
void shadow_cylinder_release();

namespace Mtx43 {
// A local matrix from scale, rotation (65536 per turn) and translation, the
// rows scaled when any scale is not 4096.
void FromScaleRotTrans(Matrix4x3* out, const fx32 scale[3], const u16 rotation[3], const fx32 translation[3]);
}  // namespace Mtx43

// Evaluates the bone matrices of `data` with matrix 0 preset by the caller.
void model_eval_bones(ModelData* data);
// Builds the runtime records of `file` into `buffer` (node-buffer layout).
void model_build_records(ModelData* data, void* file, void* buffer);
// The node buffer's size for a file.
u32 model_node_buffer_size(const void* file);
// The palette word of a relocated model file: the PLTT_BASE word of its first
// material that names a palette, as that material's record draws with it; 0
// for a file that was not checked and relocated, or whose materials name no
// palette. (The file's check bounds every material's texture and palette
// index.)
u32 bmd_palette_word(const void* file);
// Frees the shared data of a model-file table entry.
void model_shared_data_free(ModelFileEntry* entry);
// The entry's shared data, built on first use (null when it cannot be).
ModelData* model_shared_data(void* file);

// The game's camera matrix as Model::Render uses it.
const Matrix4x3* model_camera_matrix();

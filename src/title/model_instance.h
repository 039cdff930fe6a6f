// The title engine's 3D figures and props: a model instance is a model file
// of the engine's file cache, a render object of the game's model library,
// the instance's matrix buffers and three animation slots (joint, texture
// transform and texture pattern), each a table of animations and a frame
// cursor. An instance can animate at half rate, repeating frames or drawing
// the average of two frames in between, and cross-fade a new joint animation
// from the pose of the old one. Also: the textures and palettes a model file
// uploads, the checked relocation of the engine's animation files and the
// trail shaping of the character figure.
//
// Every file the cache hands out is outside input: an animation file is
// relocated only once every offset, table and block lies inside the file, and
// an instance is built only on a model file the model library checked, so the
// counts that size its buffers are bounded by that file.
//
// Start and stop: records in the engine's heap, made and freed by their
// owners. State: none of its own. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/engine.h"

struct ModelData;

namespace title {

struct ModelInstance {
    enum : u8 { kHalfRate = 1, kInBetween = 2, kCrossFade = 4, kUploaded = 8 };

    P32<ModelData> render;
    P32<u8> matrix_buffer;
    P32<u8> between_buffer;  // with kInBetween
    P32<Matrix4x3> blend_buffer;  // with kCrossFade
    u32 joint_count;
    P32<P32<u8>> joint_anims;
    P32<FrameCursor> joint_cursor;
    u32 srt_count;
    P32<P32<u8>> srt_anims;
    P32<FrameCursor> srt_cursor;
    u32 pattern_count;
    P32<P32<u8>> pattern_anims;
    P32<FrameCursor> pattern_cursor;
    Vec3 position;
    Vec3 scale;
    u16 rotation[3];
    u16 pad;
    Matrix4x3 matrix;
    P32<u32> saved_words;  // count B words
    P32<FrameCursor> blend_cursor;  // with kCrossFade
    s16 blend_countdown;
    s16 blend_length;
    u32 visible;
    u32 animate;
    u8 flags;
    u8 pad2[3];
    u32 spare;

    // Null, with one line, when the file is not a checked model file or the
    // heap has no room.
    static ModelInstance* New(void* model_file, u8 flags);
    void Reset();
    void ResetTransform();
    static void Delete(ModelInstance* instance);
    void SetJointAnims(P32<u8>* table, u32 count);
    void SetSrtAnims(P32<u8>* table, u32 count);
    void SetPatternAnims(P32<u8>* table, u32 count);
    static void StartJointAnim(ModelInstance* instance, s32 index, s32 frame);
    void StartJointAnimBlended(s32 index, s32 frame, s32 frames);
    static void StartSrtAnim(ModelInstance* instance, s32 index, s32 frame);
    static void StartPatternAnim(ModelInstance* instance, s32 index, s32 frame);
    void BuildMatrix(const Matrix4x3* parent);
    void ApplyAnims();
    static void ApplyBlend(ModelInstance* instance);
    static void Update(ModelInstance* instance, const Matrix4x3* parent);
    static void Draw(ModelInstance* instance);
};
static_assert(sizeof(ModelInstance) == 160);

namespace ModelFile {
// The file's textures into texture memory (offset / 8 in the low half of the
// parameter word) and its palettes from both ends of palette memory; the game
// stops with Crash when the two ends would cross.
void UploadTextures(void* model_file);
}  // namespace ModelFile

// The engine's animation files, relocated in place once checked against their
// `size` bytes; false, with one line naming `label`, for a damaged file, which
// is left as it was.
namespace AnimFile {
bool Relocate(void* file, u32 size, const char* label);
}
namespace PatternFile {
bool Relocate(void* file, u32 size, const char* label);
}

// The character figure's particle trail for a frame's motion of its first
// node: the direction (kept when the motion is zero), the spread and the
// level 1..5.
struct TrailShape {
    bool moved;
    s16 direction[3];
    u32 spread;
    u32 level;
};
TrailShape figure_trail_shape(const Vec3& motion);

}  // namespace title

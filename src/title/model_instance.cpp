// Model instances of the title engine, their texture uploads and the checked
// relocation of the engine's animation files.
#include "src/title/model_instance.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/display/texture_upload.h"
#include "hosting/models/model_services.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/particle/particle_manager_services.h"
#include "src/title/camera.h"

namespace title {
namespace {

// Builds, animates and draws instances of checked model files. New allocates the buffers and Reset
// fills them; the Set methods attach animation tables and the Start methods set a cursor running.
// Each Update places the instance, steps the cursors, poses the bones, mixes in a cross-fade and
// evaluates envelopes, and Draw shows the result. These steps share the render object's bone
// matrices, so their order matters. The rest uploads a model file's textures and palettes,
// relocates animation files and shapes the figure's trail.
constexpr Matrix4x3 kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};

// Copies the bytes, so the halfword may lie at an odd address.
u16 rd16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

const BmdHeader* header(const ModelInstance* m) { return bmd_header(m->render->file.get()); }
u32 bones(const ModelInstance* m) { return header(m)->bone_count; }

// The model library's matrix update: the root matrix, then every bone.
void update_matrices(ModelData* data) {
    // Blending and averaging write over the root matrix as well, so it is set again before the
    // bones are evaluated.
    data->matrices[0] = kIdentity;
    model_eval_bones(data);
}

// A view of the render object whose records lie in another buffer of the
// same layout (the in-between buffer).
ModelData view_on(const ModelInstance* m, u8* buffer) {
    // The view lives on the caller's stack, but its records stay in the buffer; Reset calls this
    // only for what it leaves there.
    ModelData view;
    model_build_records(&view, m->render->file.get(), buffer);
    return view;
}

// A cursor index of -1, an index past the table and an empty slot all come back as null, so
// callers test only the result.
u8* anim_at(const P32<u8>* table, u32 count, s32 index) {
    if (!table || index < 0 || static_cast<u32>(index) >= count) return nullptr;
    return table[index].get();
}

// One failure clears ok for the whole run of allocations, so New tests it once at the end. A size
// of 0 is raised to 4, which keeps null meaning no room, as for a model without materials.
void* alloc_zeroed(u32 bytes, bool& ok) {
    void* p = Engine::AllocZeroed(bytes ? bytes : 4);
    ok = ok && p;
    return p;
}

void free_if(void* p) {
    if (p) Engine::Free(p);
}

}  // namespace

// ---- Instance ----

ModelInstance* ModelInstance::New(void* model_file, u8 flags) {
    // This test comes before the header is read, because the header's counts size every buffer
    // below.
    if (!model_file || !bmd_is_relocated(model_file)) {
        std::fprintf(stderr, "[title] model file %p was not checked by the model library; no instance is made\n",
                     model_file);
        return nullptr;
    }
    const BmdHeader* h = bmd_header(model_file);
    bool ok = true;
    auto* m = static_cast<ModelInstance*>(alloc_zeroed(sizeof(ModelInstance), ok));
    if (!m) return nullptr;
    m->flags = flags;
    const u32 matrix_bytes = model_node_buffer_size(model_file);
    m->render = static_cast<ModelData*>(alloc_zeroed(sizeof(ModelData), ok));
    m->saved_words = static_cast<u32*>(alloc_zeroed(4 * h->material_count, ok));
    m->matrix_buffer = static_cast<u8*>(alloc_zeroed(matrix_bytes, ok));
    if (flags & kInBetween) m->between_buffer = static_cast<u8*>(alloc_zeroed(matrix_bytes, ok));
    if (flags & kCrossFade) {
        // 48 bytes is one Matrix4x3, twelve 4-byte words, for each bone.
        m->blend_buffer = static_cast<Matrix4x3*>(alloc_zeroed(48 * h->bone_count, ok));
        m->blend_cursor = FrameCursor::New();
        ok = ok && m->blend_cursor;
    }
    if (!ok) {
        std::fprintf(stderr, "[title] model file %p: no room for its instance\n", model_file);
        // The instance was zeroed, so pointers not yet filled are null and Delete skips them.
        Delete(m);
        return nullptr;
    }
    // Reset reads the file through the render object, so it has to be stored first.
    m->render->file = static_cast<u8*>(model_file);
    m->Reset();
    return m;
}

// Returns the instance to its starting pose and ends a running cross-fade. The animation tables
// and their cursors are left as they are, so an animation that was playing goes on.
void ModelInstance::Reset() {
    void* file = render->file.get();
    // The flag comes from New's caller and is not set here, so without it each Reset uploads the
    // textures again into newly allocated space.
    if (!(flags & kUploaded)) ModelFile::UploadTextures(file);
    model_build_records(render.get(), file, matrix_buffer.get());
    if (flags & kCrossFade) render->blend = blend_buffer;
    if (between_buffer) view_on(this, between_buffer.get());
    ResetTransform();
    const u32 n = header(this)->material_count;
    for (u32 i = 0; i < n; ++i) saved_words[i] = render->materials[i].teximage_param;
    visible = 1;
    animate = 1;
    blend_countdown = 0;
    blend_length = 0;
}

// 4096 is a scale of 1.0. The instance's matrix keeps its old value until BuildMatrix runs again.
void ModelInstance::ResetTransform() {
    position = Vec3{0, 0, 0};
    scale = Vec3{4096, 4096, 4096};
    rotation[0] = rotation[1] = rotation[2] = 0;
}

// Frees what New and the Set methods allocated. The model file and the animation tables belong to
// others and stay. The instance goes last because the other pointers are read from it.
void ModelInstance::Delete(ModelInstance* m) {
    if (!m) return;
    free_if(m->joint_cursor.get());
    free_if(m->srt_cursor.get());
    free_if(m->pattern_cursor.get());
    free_if(m->blend_cursor.get());
    free_if(m->blend_buffer.get());
    free_if(m->between_buffer.get());
    free_if(m->saved_words.get());
    free_if(m->matrix_buffer.get());
    free_if(m->render.get());
    Engine::Free(m);
}

namespace {
void set_slot(P32<P32<u8>>& table, u32& count, P32<FrameCursor>& cursor, P32<u8>* t, u32 n) {
    table = t;
    count = n;
    // A cursor is made once and survives a change of table, so its index then refers to the new
    // table until another animation is started.
    if (!cursor) cursor = FrameCursor::New();
}
}  // namespace

void ModelInstance::SetJointAnims(P32<u8>* table, u32 count) {
    set_slot(joint_anims, joint_count, joint_cursor, table, count);
}

void ModelInstance::SetSrtAnims(P32<u8>* table, u32 count) {
    set_slot(srt_anims, srt_count, srt_cursor, table, count);
    // Binding happens here for the whole table, so a later start has only the cursor to set.
    for (u32 i = 0; table && i < count; ++i)
        if (table[i]) TextureTransformer::BindMaterials(render->file.get(), table[i].get());
}

void ModelInstance::SetPatternAnims(P32<u8>* table, u32 count) {
    set_slot(pattern_anims, pattern_count, pattern_cursor, table, count);
    for (u32 i = 0; table && i < count; ++i)
        if (table[i]) BTP::BindToModel(render->file.get(), table[i].get());
}

// The file gives the frame count in its halfword at 2, and a nonzero byte 4 makes it loop. A bad
// index or an unchecked file leaves the current animation running.
void ModelInstance::StartJointAnim(ModelInstance* m, s32 index, s32 frame) {
    const u8* a = anim_at(m->joint_anims.get(), m->joint_count, index);
    if (!a || !m->joint_cursor || !bca_is_checked(a)) return;
    m->joint_cursor.get()->Start(static_cast<s16>(index), a[4] ? FrameCursor::kWrap : FrameCursor::kStop,
                       static_cast<s16>(rd16(a + 2)), static_cast<s16>(frame), 4096);
}

// The old cursor is copied before StartJointAnim overwrites it, so the old animation can go on
// playing during the fade. When nothing is playing or the instance has no blend cursor, no new
// fade is set up.
void ModelInstance::StartJointAnimBlended(s32 index, s32 frame, s32 frames) {
    FrameCursor* c = joint_cursor.get();
    if (c && blend_cursor && c->index != -1 && c->state == FrameCursor::kPlaying && frames > 0) {
        *blend_cursor = *c;
        blend_countdown = static_cast<s16>(frames);
        blend_length = static_cast<s16>(frames);
    }
    StartJointAnim(this, index, frame);
}

// These animations loop in every case, and their frame count is the first halfword, not the one at
// 2 as in joint files.
void ModelInstance::StartSrtAnim(ModelInstance* m, s32 index, s32 frame) {
    const u8* a = anim_at(m->srt_anims.get(), m->srt_count, index);
    if (!a || !m->srt_cursor) return;
    m->srt_cursor.get()->Start(static_cast<s16>(index), FrameCursor::kWrap, static_cast<s16>(rd16(a)),
                       static_cast<s16>(frame), 4096);
}

void ModelInstance::StartPatternAnim(ModelInstance* m, s32 index, s32 frame) {
    const u8* a = anim_at(m->pattern_anims.get(), m->pattern_count, index);
    if (!a || !m->pattern_cursor || !btp_is_checked(a)) return;
    m->pattern_cursor.get()->Start(static_cast<s16>(index), FrameCursor::kWrap,
                       static_cast<s16>(rd16(a)), static_cast<s16>(frame), 4096);
}

void ModelInstance::BuildMatrix(const Matrix4x3* parent) {
    Matrix4x3 local = kIdentity;
    Mtx43::ApplyRotZYX(&local, rotation[0], rotation[1], rotation[2]);
    // The translation is written after the rotation, so the instance turns about its own origin.
    // The scale is not in this matrix; Draw passes it separately.
    local.m[3][0] = position.x;
    local.m[3][1] = position.y;
    local.m[3][2] = position.z;
    ::Mtx43::Multiply(&local, parent ? parent : &kIdentity, &matrix);
}

namespace {
// A cursor's frame clamped into its animation (a cursor started past the
// end stands on the last frame).
u32 frame_in(const FrameCursor* c) {
    // With 30 frames, frame 30 becomes 29 and frame -2 becomes 0. A count of 0 gives no upper
    // bound.
    const s32 f = c->frame < 0 ? 0 : c->frame;
    return c->count > 0 && f >= c->count ? static_cast<u32>(c->count - 1) : static_cast<u32>(f);
}
}  // namespace

// Each cursor steps before its frame is applied, and it steps even when its index finds no
// animation. The joint part changes the bones' pose only; Update has to run update_matrices
// afterwards.
void ModelInstance::ApplyAnims() {
    ModelData* data = render.get();
    if (FrameCursor* c = joint_cursor.get()) {
        c->Step();
        if (const u8* a = anim_at(joint_anims.get(), joint_count, c->index)) bca_apply(data, a, frame_in(c));
    }
    if (FrameCursor* c = pattern_cursor.get()) {
        c->Step();
        if (u8* a = anim_at(pattern_anims.get(), pattern_count, c->index)) {
            // The sequence object is a throwaway: the cursor keeps the frame between updates, here
            // turned into fixed point with 12 fraction bits.
            TextureSequence s{};
            s.anim.frame = static_cast<fx32>(frame_in(c)) << 12;
            s.file = a;
            TextureSequenceOps::Update(&s, data);
        }
    }
    if (FrameCursor* c = srt_cursor.get()) {
        c->Step();
        if (u8* a = anim_at(srt_anims.get(), srt_count, c->index)) {
            TextureTransformer t{};
            t.anim.frame = static_cast<fx32>(frame_in(c)) << 12;
            t.file = a;
            t.ApplyFrame(data);
        }
    }
}

void ModelInstance::ApplyBlend(ModelInstance* m) {
    // A length of 0 would divide by zero in the next line.
    if (m->blend_length <= 0 || !m->blend_cursor) return;
    // w is the old pose's share. A fade of 8 starts at 4096, all old pose, then goes to 3584 and
    // ends with 512 at countdown 1.
    const fx32 w = static_cast<fx32>(m->blend_countdown) * 4096 / m->blend_length;
    FrameCursor* c = m->blend_cursor.get();
    if (m->animate) c->Step();
    ModelData* data = m->render.get();
    if (const u8* a = anim_at(m->joint_anims.get(), m->joint_count, c->index)) {
        // The previous animation's pose into the blend buffer, then the
        // model's matrices moved toward it by w.
        bca_apply(data, a, frame_in(c));
        // The view shares the bones, which now hold the old pose, but has its own matrix pointer.
        // The new pose survives in data->matrices, so Update must have computed those before this
        // runs.
        ModelData view = *data;
        view.matrices = m->blend_buffer;
        update_matrices(&view);
        const u32 n = bones(m);
        for (u32 k = 0; k < n; ++k) {
            Matrix4x3 out;
            ::Mtx43::Lerp(&data->matrices[k], &m->blend_buffer[k], &out, w);
            data->matrices[k] = out;
        }
    }
    // The countdown falls only on updates that animate, so a fade lasts about twice as many
    // updates at half rate.
    if (m->animate && m->blend_countdown > 0) --m->blend_countdown;
}

void ModelInstance::Update(ModelInstance* m, const Matrix4x3* parent) {
    const FrameCursor* jc = m->joint_cursor.get();
    // An average needs a following frame: with 30 frames, frame 28 is averaged with 29, while
    // frame 29 has none and its pose is repeated.
    const bool between = (m->flags & kInBetween) && m->between_buffer && jc && jc->index != -1 &&
                         anim_at(m->joint_anims.get(), m->joint_count, jc->index) &&
                         jc->state == FrameCursor::kPlaying && jc->frame + 1 != jc->count;
    // This runs on every update, so an instance at half rate still moves at the full rate.
    m->BuildMatrix(parent);
    ModelData* data = m->render.get();
    if (m->animate) {
        m->ApplyAnims();
        update_matrices(data);
    } else if (between) {
        // The next frame is posed in the other buffer, so the render object's matrices still hold
        // the current frame for the average.
        ModelData view = view_on(m, m->between_buffer.get());
        const u8* a = anim_at(m->joint_anims.get(), m->joint_count, jc->index);
        bca_apply(&view, a, static_cast<u32>(jc->frame + 1));
        update_matrices(&view);
        // The render object is back on the matrix buffer; its bone matrices
        // become the average of the two poses.
        const u32 words = bones(m) * 12;
        s32* out = &data->matrices[0].m[0][0];
        const s32* next = &view.matrices[0].m[0][0];
        // The sum is taken in 64 bits because two large words could overflow 32.
        for (u32 i = 0; i < words; ++i) out[i] = static_cast<s32>((static_cast<s64>(out[i]) + next[i]) / 2);
    }
    if (m->animate || between) {
        if (m->blend_countdown > 0) ApplyBlend(m);
        // Envelopes come last so that they are computed from the blended or averaged matrices.
        if (header(m)->extra_count) Model::EvalEnvelopes(data);
    }
    // With either flag, every second update repeats or averages the pose. An owner that clears
    // animate on such an instance finds it set again after the next Update.
    if (m->flags & (kHalfRate | kInBetween)) m->animate = !m->animate;
}

void ModelInstance::Draw(ModelInstance* m) {
    if (!m->visible) return;
    ModelBase::DrawShapes(m->render.get(), &m->matrix, &m->scale.x);
}

// ---- Textures and palettes ----

void ModelFile::UploadTextures(void* model_file) {
    BmdHeader* h = bmd_header(model_file);
    auto* t = bmd_ptr<BmdTexture>(h->textures);
    for (u32 i = 0; t && i < h->texture_count; ++i) {
        const u8* data = bmd_ptr<const u8>(t[i].data);
        if (!data) continue;
        const u32 format = (t[i].teximage_param >> 26) & 7;
        u32 at;
        // Format 5 is the 4x4 compressed one, whose palette index data follows the texels in the
        // file and is uploaded along with them.
        if (format == 5) {
            at = vram_stage_copy(data, t[i].size, data + t[i].size);
        } else {
            at = tex_vram_alloc(t[i].size);
            texture_vram_write(data, at, t[i].size);
        }
        // The low half takes the address in 8-byte units, so 0x8000 is stored as 0x1000; size,
        // format and the other bits above stay.
        t[i].teximage_param = (t[i].teximage_param & 0xFFFF0000u) | ((at >> 3) & 0xFFFF);
    }
    auto* p = bmd_ptr<BmdPalette>(h->palettes);
    for (u32 i = 0; p && i < h->palette_count; ++i) {
        if (!p[i].data) continue;
        TexVramMarks marks = tex_vram_marks();
        const u32 size = p[i].size;
        // The sum is widened to 64 bits so that a huge size cannot wrap past the test.
        if (static_cast<u64>(marks.paletteHigh) < static_cast<u64>(marks.paletteLow) + size) Crash();
        u32 at;
        // Palettes over 8 bytes, more than four colours, come down from the high end in steps of
        // 16, so 40 bytes take 48. Smaller ones go up from the low end in steps of 8. The hardware
        // addresses four-colour palettes in 8-byte units and the others in 16.
        if (size > 8) {
            marks.paletteHigh -= (size + 15) & ~15u;
            at = marks.paletteHigh;
        } else {
            at = marks.paletteLow;
            marks.paletteLow += (size + 7) & ~7u;
        }
        // The marks are read afresh for each palette, so they must be written back before the next
        // turn.
        tex_vram_marks_write_back(marks, 0);
        gx_load_tex_palette(bmd_ptr<const void>(p[i].data), at, size);
        p[i].vram_offset = at;
    }
    texcache_flush_thunk2();
}

// ---- Animation files ----

bool AnimFile::Relocate(void* file, u32 size, const char* label) { return bca_relocate_checked(file, size, label); }

bool PatternFile::Relocate(void* file, u32 size, const char* label) {
    // The size test keeps the read at 0x1E inside the file. Null or shorter files skip this test
    // and go on to the library's check.
    if (file && size >= 0x24 && rd16(static_cast<const u8*>(file) + 0x1E) != 0) {
        std::fprintf(stderr, "[anim] %s: the material count is past any file; the texture sequence is refused\n",
                     label);
        return false;
    }
    return btp_relocate_checked(file, size, label);
}

// ---- Figure trail ----

TrailShape figure_trail_shape(const Vec3& motion) {
    TrailShape s{};
    const s16 d = static_cast<s16>(Vec3::Len(&motion));
    fx32 e = 0, f = 0;
    if (d > 0) {
        // e rises from 0 at length 500 to 1.0 at 1000, and f from 0 to 1.0 at 4000. Length 750
        // gives e 2048 and f 768.
        e = d <= 500 ? 0 : (d < 1000 ? FxDiv(d - 500, 500) : 4096);
        f = d < 4000 ? FxDiv(d, 4000) : 4096;
    }
    // Without motion the direction stays zero and moved is false, which tells the caller to keep
    // its earlier direction.
    s.moved = motion.x || motion.y || motion.z;
    if (s.moved) {
        Vec3 n;
        Vec3::Normalize(&motion, &n);
        s.direction[0] = static_cast<s16>(n.x);
        s.direction[1] = static_cast<s16>(n.y);
        s.direction[2] = static_cast<s16>(n.z);
    } else {
        e = 0;
        f = 0;
    }
    // Faster motion widens the spread up to 1120 and lowers the level from 5 to 1. Length 750
    // gives spread 210 and level 3; length 2000 gives 560 and 1.
    s.spread = static_cast<u32>((f * 1120 + 2048) >> 12);
    s.level = static_cast<u32>(((4096 - e) >> 10) + 1);
    return s;
}

}  // namespace title

/*
 * Plays bone, texture-transform and material-colour animations on a loaded model. A fixed-point
 * frame counter with 12 fraction bits is advanced by its owner, and its whole part picks the
 * values read from the file. A bone file is checked once, its offsets are turned into pointers,
 * and the evaluator accepts it only while it is in the registry of checked files. The two other
 * kinds keep plain offsets, have material indices written into their records at binding, and are
 * bounded by the file's extent when applied. Load or bind first, then set the file, then advance,
 * apply and draw for each frame.
 */
#include "src/models/animation.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/entries/entries_services.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/models/file_registry.h"

namespace {

// Keyed by address, so an entry has to go when its block is freed; otherwise another file loaded
// there would pass as checked with its offsets still unrelocated.
std::map<const void*, BcaFacts>& checked_bca() { return bca_registry(); }

// Copying the bytes allows a read at any address, which matters while a file's offsets are still
// unproven.
u32 rd32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
u16 rd16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// How many values an animated channel of step shift s needs over n frames.
u64 channel_values(u32 s, u32 n) {
    // One value even without frames, because sample_channel then reads the channel's first value.
    if (n == 0) return 1;
    if (s == 0) return n;
    if (s > 15) return u64(-1);
    // L is the last multiple of the step not past frame n - 1. Up to L one value is stored per
    // step, after it one per frame. With n = 10 and s = 2, L is 8 and the values are those of
    // frames 0, 4, 8 and 9: 2 + 1 + 1 = 4.
    const u32 L = ((n - 1) >> s) << s;
    return u64(L >> s) + (n - 1 - L) + 1;
}

}  // namespace

// ---- Animation ----

void Animation::Construct() {
    // 4096 is a speed of one frame per step. count_mode is not touched here; Start writes it.
    frame = 0;
    speed = 4096;
}

void TextureSequence_Construct(TextureSequence* sequence) {
    sequence->anim.Construct();
    sequence->file = nullptr;
}
void TextureTransformer_Construct(TextureTransformer* transformer) {
    transformer->anim.Construct();
    transformer->file = nullptr;
}
void MaterialChanger_Construct(MaterialChanger* changer) {
    changer->anim.Construct();
    changer->file = nullptr;
}

void Animation::Start(u32 frames, u32 mode, fx32 speed, u32 start_frame) {
    // The frame count sits in the low 30 bits in the same fixed point as the frame, the mode in
    // the top two: 30 frames are 0x1E000. The mode is ORed in, so it must carry nothing below bit
    // 30.
    count_mode = mode | (frames << 12);
    frame = fx32(start_frame << 12);
    this->speed = speed;
}

void Animation::SetFlags(u32 mode) { count_mode = mode | (count_mode & 0x3FFFFFFF); }
u32 Animation::GetFlags() const { return count_mode & 0xC0000000u; }
// The 1 is the smallest fraction, not a whole frame: 30 frames end at 0x1DFFF, exactly where the
// clamp in Advance stops. A loop at speed 1.0 from frame 0 goes from 0x1D000 back to 0 and never
// reports its end.
bool Animation::IsAtEnd() const { return frame >= s32(count_mode & 0x3FFFFFFF) - 1; }
// The narrowing to 16 bits also drops the mode bits, which the shift leaves at bits 18 and 19.
u16 Animation::GetFrameCount() const { return u16(count_mode >> 12); }

void Animation::Advance() {
    const s32 next = s32(u32(frame) + u32(speed));
    const s32 n = s32(count_mode & 0x3FFFFFFF);
    if ((count_mode & 0xC0000000u) == 0) {
        // Mode 0 loops. Adding n before the remainder lets a step back land at the end: with 30
        // frames, -0x1000 becomes 0x1D000, frame 29. This holds for steps back of no more than one
        // whole length.
        frame = n == 0 ? 0 : s32(s64(next) + n) % n;
    } else {
        frame = next < 0 ? 0 : (next > n - 1 ? n - 1 : next);
    }
}

bool Animation::WillPassFrame(s32 f) const {
    const s32 F = s32(u32(f) << 12), c = frame, d = s32(u32(frame) + u32(speed));
    const s32 n = s32(count_mode & 0x3FFFFFFF);
    if (count_mode & 0xC0000000u) {
        const s32 g = d < 0 ? 0 : (d > n - 1 ? n - 1 : d);
        return c <= g ? (c <= F && F < g) : (g <= F && F < c);
    }
    if (d < 0) {
        // A step back over the start covers two pieces, from 0 to the current frame and from the
        // landing point to the end. With 30 frames, 0.5 at speed -1.0 lands on 29.5, so frame 0 is
        // passed and frame 29 is not.
        const s32 r = n ? (n + d) % n : 0;
        return (0 <= F && F < c) || (r <= F && F < n);
    }
    if (d >= n) {
        // Forward over the end the pieces are the current frame to the end and 0 to the landing
        // point: from 29 of 30 at speed 2.0 it lands on 1, passing 29 and 0.
        const s32 r = n ? d % n : 0;
        return (c <= F && F < n) || F < r;
    }
    return c <= d ? (c <= F && F < d) : (d <= F && F < c);
}

// ---- BCA ----

namespace {
// With `base` the file's address, the four offsets are read back from the
// pointers the relocation made of them.
const char* bca_check_at(const u8* file, u32 size, u32 base) {
    if (size < 0x18) return "shorter than its header";
    const u32 bones = rd16(file), n = rd16(file + 2);
    auto off = [&](u32 at) {
        const u32 w = rd32(file + at);
        // A pointer below the file's start becomes the largest offset, which the range and
        // alignment tests then refuse instead of letting the subtraction wrap to something
        // plausible.
        return base == 0 ? w : (w < base ? 0xFFFFFFFFu : w - base);
    };
    const u32 scales = off(8), rotations = off(12), translations = off(16);
    const u32 channels = off(20);
    // 36 bytes are nine channels of four bytes: three of scale, three of rotation, three of
    // translation. The 64-bit product cannot wrap, and the subtraction runs only once channels is
    // known to be within size.
    if (channels > size || u64(bones) * 36 > size - channels) return "channel records leave the file";
    // sample_channel indexes these arrays directly as 32-bit and 16-bit elements, so they must be
    // aligned for that.
    if (scales % 4 || translations % 4 || rotations % 2) return "value arrays are not aligned";
    for (u32 b = 0; b < bones; ++b) {
        for (int c = 0; c < 9; ++c) {
            const u8* ch = file + channels + b * 36 + c * 4;
            const u32 values = c < 3 ? scales : (c < 6 ? rotations : translations);
            const u32 unit = (c >= 3 && c < 6) ? 2 : 4;
            // Byte 1 of a channel marks it as animated; without it the channel holds a single
            // constant. Byte 0 is the step shift.
            const u64 count = ch[1] ? channel_values(ch[0], n) : 1;
            if (count == u64(-1)) return "channel step shift out of range";
            // For a rotation channel starting at element 10 with 4 values, the end is (10 + 4) * 2
            // = 28 bytes into the array.
            const u64 end = (u64(rd16(ch + 2)) + count) * unit;
            if (values > size || end > size - values) return "channel values leave the file";
        }
    }
    return nullptr;
}
}  // namespace

const char* bca_check(const u8* file, u32 size) { return bca_check_at(file, size, 0); }

bool bca_is_checked(const void* file) { return file && checked_bca().count(file) != 0; }


bool bca_relocate_checked(void* file, u32 size, const char* label) {
    if (!file) return false;
    // Must come before any change to the file: adding the base a second time would ruin pointers
    // already made.
    if (bca_is_checked(file)) return true;
    // The array offsets are checked relative to the file's start, so they give aligned pointers
    // only if that start is aligned too.
    if (p32_narrow(file) % 4) {
        std::fprintf(stderr, "[anim] %s: the file does not start on a word; the animation is refused\n", label);
        return false;
    }
    const char* why = size ? bca_check(static_cast<const u8*>(file), size) : "its size is not known";
    if (why) {
        std::fprintf(stderr, "[anim] %s: %s; the animation is refused\n", label, why);
        return false;
    }
    u8* p = static_cast<u8*>(file);
    const u32 base = p32_narrow(file);
    // Moves the header's four offsets (scales, rotations, translations, channels). The sum wraps
    // in 32 bits, so a shift by 0 - base undoes a shift by base exactly.
    auto shift = [&](u32 by) {
        for (u32 at : {8u, 12u, 16u, 20u}) {
            const u32 w = rd32(p + at) + by;
            std::memcpy(p + at, &w, 4);
        }
    };
    shift(base);
    // Channel records over the header change with it: checked again as the
    // readers will see them, and put back when refused.
    if ((why = bca_check_at(p, size, base))) {
        shift(0u - base);
        std::fprintf(stderr, "[anim] %s: %s once its offsets are pointers; the animation is refused\n", label, why);
        return false;
    }
    // Entered last, so that only a file that passed both checks is ever found in the registry.
    checked_bca()[file] = BcaFacts{rd16(p), rd16(p + 2)};
    return true;
}

void* SharedFilePtr::LoadBCA(SharedFilePtr* file) {
    void* data = Load(file);
    // The check runs only for the load that makes the count 1. Later references get the same data
    // back, already relocated.
    if (!data || file->ref_count != 1) return data;
    char label[32];
    std::snprintf(label, sizeof label, "file id %#x", file->file_id);
    if (!bca_relocate_checked(data, file_extent(data), label)) {
        // Hands back the reference that Load took, so a refused file is not left held by a caller
        // who received null.
        Release(file);
        return nullptr;
    }
    return data;
}


namespace {
s32 sample_channel(const u8* ch, const void* values, u32 n, u32 i, bool rotation) {
    const u32 s = ch[0];
    const u32 first = rd16(ch + 2);
    auto at = [&](u32 k) -> s32 {
        if (rotation) return s32(static_cast<const u16*>(values)[first + k]);
        return static_cast<const s32*>(values)[first + k];
    };
    // A file of no frames holds one value per channel (the check counts one).
    if (!ch[1] || n == 0) return at(0);
    // A frame past the end holds the last frame's value.
    if (i >= n) i = n - 1;
    if (s == 0) return at(i);
    const u32 L = ((n - 1) >> s) << s;
    const u32 k = i >> s;
    // With n = 10 and s = 2, frame 9 lies past L = 8 and reads element 2 + 1 = 3 directly. Frame 6
    // lies before it: k = 1 and d = 2, so it mixes elements 1 and 2 half and half. Below L,
    // element k + 1 always exists.
    if (i >= L) return at((L >> s) + (i - L));
    const u32 d = i - (k << s);
    s32 a = at(k), b = at(k + 1);
    if (d == 0) return a;
    if (rotation) {
        // A full turn is 0x1000. When the two angles are half a turn or more apart, the smaller
        // gets a turn added so that the mix takes the short way: 0xF80 and 0x080 become 0xF80 and
        // 0x1080, whose middle 0x1000 is masked to 0.
        const s16 diff = s16(u16(a - b));
        if (diff >= 0x800 || diff <= -0x800) {
            if (a < b) a += 0x1000;
            else b += 0x1000;
        }
        return s32(((1u << s) - d) * u32(a) + d * u32(b)) >> s & 0xFFF;
    }
    // 32-bit products that wrap, as the console's do.
    return s32(((1u << s) - d) * u32(a) + d * u32(b)) >> s;
}
}  // namespace

// Every rotation sample is told to the narrow-result audit when it is armed.
s32 bca_sample(const u8* ch, const void* values, u32 n, u32 i, bool rotation) {
    const s32 v = sample_channel(ch, values, n, i, rotation);
    if (rotation && narrowret_armed())
        narrowret_audit(u32(v), u16(v), 3, "func_020456a0", __builtin_return_address(0));
    return v;
}

void bca_apply(ModelData* data, const u8* file, u32 frame) {
    // An unchecked file still has offsets where pointers are read below, so it must not get past
    // here.
    if (!data->file || !bca_is_checked(file)) return;
    const BmdHeader* h = bmd_header(data->file.get());
    const BmdBone* records = bmd_ptr<const BmdBone>(h->bones);
    ModelBone* bones = data->bones.get();
    // A sibling waiting for its turn, with the file and frame in force when it was put aside; the
    // subtree walked in between may have switched to an override of its own.
    struct Pending {
        u32 at;
        const u8* file;
        u32 frame;
    };
    Pending stack[64];
    u32 depth = 0, visits = 0, at = 0;
    const u8* cur = file;
    u32 cur_frame = frame;
    for (;;) {
        const BmdBone& r = records[at];
        // Records are walked by position, but the bone written is the one the record's index
        // names.
        ModelBone& R = bones[r.index];
        const u8* f = cur;
        u32 i = cur_frame;
        if (R.override_file && bca_is_checked(R.override_file.get())) {
            f = R.override_file.get();
            i = R.override_frame;
        }
        const u32 nb = rd16(f), n = rd16(f + 2);
        // A bone the file does not cover keeps its present transform, and the walk still goes on
        // to its children.
        if (r.index < nb) {
            const u8* ch = bmd_ptr<const u8>(rd32(f + 20)) + r.index * 36;
            const void* scales = bmd_ptr<const void>(rd32(f + 8));
            const void* rots = bmd_ptr<const void>(rd32(f + 12));
            const void* trans = bmd_ptr<const void>(rd32(f + 16));
            u32 flag = 0;
            // Three constant scale channels that all point at element 0 stand for no scaling: the
            // flag stays 0 and 4096 (1.0) is used without reading the array. Any animated channel
            // or other element sets it.
            for (int c = 0; c < 3; ++c) flag |= rd16(ch + c * 4 + 2) | ch[c * 4 + 1];
            R.scaled = u16(flag);
            for (int c = 0; c < 3; ++c) R.scale[c] = flag ? bca_sample(ch + c * 4, scales, n, i, false) : 4096;
            const s32 parent = s32(r.index) + r.parent;
            // The parent is stored relative to the bone's own index. Its scaled bits are
            // inherited, which relies on the walk having evaluated the parent before this bone.
            if (r.parent != 0 && parent >= 0 && u32(parent) < h->bone_count) R.scaled |= bones[parent].scaled;
            // Turns the file's 0x1000 per turn into 0x10000 per turn: a quarter, 0x400, becomes
            // 0x4000.
            for (int c = 0; c < 3; ++c) R.rotation[c] = u16(bca_sample(ch + 12 + c * 4, rots, n, i, true) * 16);
            for (int c = 0; c < 3; ++c) R.translation[c] = bca_sample(ch + 24 + c * 4, trans, n, i, false);
        }
        // Ends the walk after as many visits as the model has bones, so links that form a circle
        // cannot keep it running.
        if (++visits >= h->bone_count) break;
        // An override reaches this bone's descendants and later siblings.
        cur = f;
        cur_frame = i;
        if (r.child) {
            // Child and sibling links are relative to the current record. The child is taken at
            // once and the sibling put aside; the depth test keeps the push inside the 64 entries.
            if (r.sibling && depth < 64) stack[depth++] = Pending{at + u32(r.sibling), cur, cur_frame};
            at += u32(r.child);
        } else if (r.sibling) {
            at += u32(r.sibling);
        } else if (depth) {
            const Pending p = stack[--depth];
            at = p.at;
            cur = p.file;
            cur_frame = p.frame;
        } else {
            break;
        }
    }
}

// ---- ModelAnim ----

namespace {
void change_rule(Animation* anim, P32<u8>& slot, void* file, u32 frames, u32 mode, fx32 speed, u32 start) {
    // Setting the file that already plays changes only mode and speed, so a caller may repeat the
    // call every frame without restarting the animation.
    if (slot.get() == file) {
        anim->SetFlags(mode);
        anim->speed = speed;
        return;
    }
    slot = static_cast<u8*>(file);
    anim->Start(frames, mode, speed, start);
}
u32 bca_frames(const void* file) { return file ? rd16(static_cast<const u8*>(file) + 2) : 0; }
constexpr Matrix4x3 kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
}  // namespace

void ModelAnim::Construct() {
    Model::Construct();
    // Written after Model::Construct, so that the derived table is the one that stays; the
    // animation part's table lies 40 bytes into it.
    seat = image_model_table(ModelTable::ModelAnim).address();
    anim.seat = seat + 40;
    anim.Construct();
    bca = nullptr;
}

void ModelAnim::SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame) {
    // A refused file leaves the current animation playing. Null is let through and clears the file
    // with a count of 0 frames.
    if (file && !bca_is_checked(file)) {
        std::fprintf(stderr, "[anim] file %p was not checked when it was loaded; the animation is not set\n", file);
        return;
    }
    change_rule(&anim, bca, file, bca_frames(file), mode, speed, start_frame);
}

void ModelAnim::ApplyFrame() {
    // Only the whole part of the frame is used: 5.75 shows the pose of frame 5.
    if (bca) bca_apply(&data, bca.get(), u32(anim.frame >> 12));
}

void ModelAnim::UpdateVerts() {
    ApplyFrame();
    Model::UpdateVerts(this);
}

void ModelAnim::Virtual10(const Matrix4x3* root) {
    ApplyFrame();
    Model::Virtual10(this, root);
}

void ModelAnim::Render(const fx32* scale) {
    // Called through the object's table rather than directly, so a type that replaces this slot
    // has its own pose update run before the drawing.
    slot_call<model_slot::UpdateVerts>(this);
    Model::Render(this, scale);
}

void ModelAnim::Virtual18(const Matrix4x3* root, const fx32* scale) {
    slot_call<model_slot::Virtual10>(this, &root->m[0][0]);
    Model::Render(this, scale);
}

void ModelAnim::Destroy() {
    anim.Construct();
    Model::Destroy();
}

// ---- BlendModelAnim ----

void BlendModelAnim::Construct() {
    ModelAnim::Construct();
    seat = image_model_table(ModelTable::BlendModelAnim).address();
    // Full weight means no blend is under way; SetAnim starts one when the file changes.
    weight = 4096;
    step = 0;
    blend = nullptr;
}

s32 BlendModelAnim::DoSetFile(BlendModelAnim* model, void* file, s32 fog, s32 polygon_id) {
    if (!model->Model::DoSetFile(file, fog, polygon_id)) return 0;
    const u32 bones = bmd_header(file)->bone_count;
    // One matrix of twelve 32-bit values, 48 bytes, per bone. The array is owned here and freed by
    // Destroy; the model data receives a second pointer to the same block.
    model->blend = static_cast<Matrix4x3*>(Memory::AllocFromHeap(bones * 48, 4, nullptr));
    model->data.blend = model->blend;
    return model->blend ? 1 : 0;
}

void BlendModelAnim::SetAnim(void* file, s32 blend_frames, u32 mode, fx32 speed,
                             u32 start_frame) {
    // Has to be taken before the base call, which replaces bca. The second comparison after it
    // catches a refused file, for which no blend may start.
    const bool changed = bca.get() != file;
    ModelAnim::SetAnim(file, mode, speed, start_frame);
    if (!changed || bca.get() != file) return;
    if (blend_frames <= 0) {
        weight = 4096;
        return;
    }
    weight = 0;
    // The extra 1 makes the blend finish on the step after the last blended frame: 3 frames give
    // 4096 / 4 = 1024, so the weight goes 0, 1024, 2048, 3072, 4096.
    step = FxDiv(4096, (blend_frames + 1) << 12);
}

void BlendModelAnim::Advance() {
    anim.Advance();
    // Rounding in the step may carry the weight past 4096. That counts as finished, because users
    // test only for less than 4096.
    if (weight < 4096) weight = s32(u32(weight) + u32(step));
}

namespace {
// Evaluates the new pose into the blend array and moves every bone matrix
// toward it by the weight.
void blend_step(BlendModelAnim* model, const Matrix4x3* root) {
    ModelData view = model->data;
    // The copy of the model data differs only in where matrices points, so the new pose is
    // evaluated into the blend array while the matrices last shown stay intact as the start of the
    // mix. The first matrix is seeded before evaluation.
    view.matrices = model->blend;
    view.matrices[0] = root ? *root : kIdentity;
    model_eval_bones(&view);
    const u32 bones = bmd_header(model->data.file.get())->bone_count;
    for (u32 k = 0; k < bones; ++k) {
        Matrix4x3 out;
        Mtx43::Lerp(&model->data.matrices[k], &model->blend[k], &out, model->weight);
        // The result replaces the shown matrix, so the next step starts from here and not from the
        // old pose. Toward a still target of 100, weights of 1/4, 1/2 and 3/4 take a value from 0
        // to 25, 62.5 and about 90.6.
        model->data.matrices[k] = out;
    }
}
}  // namespace

void BlendModelAnim::UpdateVerts() {
    ApplyFrame();
    // Without a blend array the new pose is shown at once, whatever the weight.
    if (weight < 4096 && blend) {
        blend_step(this, nullptr);
        return;
    }
    Model::UpdateVerts(this);
}

void BlendModelAnim::Virtual10(const Matrix4x3* root) {
    ApplyFrame();
    if (weight < 4096 && blend) {
        blend_step(this, nullptr);
        return;
    }
    Model::Virtual10(this, root);
}

void BlendModelAnim::Render(const fx32* scale) {
    UpdateVerts();
    Model::Render(this, scale);
}

void BlendModelAnim::Virtual18(const Matrix4x3* root, const fx32* scale) {
    Virtual10(root);
    Model::Render(this, scale);
}

void BlendModelAnim::Destroy() {
    if (blend) Memory::FreeToHeap(blend.get(), nullptr);
    blend = nullptr;
    // Points at the block just freed, so it must be cleared with its twin.
    data.blend = nullptr;
    ModelAnim::Destroy();
}

// ---- ModelAnim2 ----

void ModelAnim2::Construct() {
    ModelAnim::Construct();
    seat = image_model_table(ModelTable::ModelAnim2).address();
    anim.seat = seat + 48;
    bca2 = nullptr;
    anim2.Construct();
}

void ModelAnim2::SetAnim2(void* file, u32 mode, fx32 speed, u32 start_frame) {
    // Refused as in SetAnim, but without a line; the second animation stays as it was.
    if (file && !bca_is_checked(file)) return;
    change_rule(&anim2, bca2, file, bca_frames(file), mode, speed, start_frame);
}

// A null file takes over the source's. The counters are copied rather than started, so a file
// given here plays with the frame count of the source's counter, not its own.
void ModelAnim2::CopyAnimState(const ModelAnim2* source, void* file, void* file2) {
    anim.count_mode = source->anim.count_mode;
    anim.frame = source->anim.frame;
    anim.speed = source->anim.speed;
    bca = file ? static_cast<u8*>(file) : source->bca.get();
    anim2.count_mode = source->anim.count_mode;
    anim2.frame = source->anim.frame;
    anim2.speed = source->anim.speed;
    bca2 = file2 ? static_cast<u8*>(file2) : source->bca2.get();
}

// ---- BTA and BMA (offsets from the file's start, bounded by its extent) ----

namespace {
struct Span {
    const u8* file;
    u32 size;
    // The offset is compared first so that the subtraction cannot wrap, and the byte count is
    // 64-bit so that a large record count cannot either.
    bool has(u32 offset, u64 bytes) const { return offset <= size && bytes <= u64(size) - offset; }
};
Span span_of(const void* file) { return Span{static_cast<const u8*>(file), file_extent(file)}; }

// The index of the model file's material named `name` (exact compare), or -1.
s32 find_material(void* model_file, const char* name, const char* name_end) {
    const BmdHeader* h = bmd_header(model_file);
    const BmdMaterial* m = bmd_ptr<const BmdMaterial>(h->materials);
    for (u32 i = 0; m && i < h->material_count; ++i) {
        const char* mn = bmd_ptr<const char>(m[i].name);
        // The animation's name may run up to the file's end. The compare stops there, and the
        // search for a terminator rejects a name cut off by it, which could otherwise match by its
        // beginning alone.
        if (mn && std::strncmp(mn, name, size_t(name_end - name)) == 0 &&
            std::memchr(name, 0, size_t(name_end - name)))
            return s32(i);
    }
    return -1;
}

void bind_records(void* model_file, const void* anim_file, u32 count_at, u32 records_at, u32 record_size,
                  const char* kind) {
    anim_skips_forget(anim_file);
    const Span s = span_of(anim_file);
    if (!bmd_is_relocated(model_file) || !s.has(0, records_at + 4)) {
        std::fprintf(stderr, "[anim] %s file %p: too short to bind; nothing bound\n", kind, anim_file);
        return;
    }
    const u32 count = rd16(s.file + count_at), records = rd32(s.file + records_at);
    // Proves the whole record table at once, so the loops below need no test of their own for each
    // record.
    if (!s.has(records, u64(count) * record_size)) {
        std::fprintf(stderr, "[anim] %s file %p: material records leave the file; nothing bound\n", kind, anim_file);
        return;
    }
    // Every name is looked up before any index is written: a file (one a mod
    // may supply) naming a material the model lacks is refused whole with one
    // line and stays unbound.
    std::vector<u16> found_all;
    u8* rec = const_cast<u8*>(s.file) + records;
    for (u32 i = 0; i < count; ++i, rec += record_size) {
        const u32 name = rd32(rec + 4);
        s32 found = -1;
        if (name < s.size) found = find_material(model_file, reinterpret_cast<const char*>(s.file + name),
                                                 reinterpret_cast<const char*>(s.file + s.size));
        if (found < 0) {
            std::fprintf(stderr, "[anim] %s file %p: material record %u names no material of the model; nothing bound\n",
                         kind, anim_file, i);
            return;
        }
        found_all.push_back(u16(found));
    }
    // The index goes into a record's first two bytes, where ApplyFrame and Apply look for it;
    // 0xFFFF there means unbound.
    rec = const_cast<u8*>(s.file) + records;
    for (u32 i = 0; i < count; ++i, rec += record_size) std::memcpy(rec, &found_all[i], 2);
}

// A record left unbound (its file was refused at binding, or never bound)
// sets nothing; told of on its first frame.
void report_unbound(const char* kind, const void* file, u32 record) {
    if (anim_skip_first(file, record))
        std::fprintf(stderr, "[anim] %s file %p: material record %u is not bound; skipped\n", kind, file, record);
}
}  // namespace

void TextureTransformer::SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame) {
    const u32 frames = file && file_extent(file) >= 2 ? rd16(static_cast<const u8*>(file)) : 0;
    change_rule(&anim, this->file, file, frames, mode, speed, start_frame);
}

void TextureTransformer::BindMaterials(void* model_file, void* transform_file) {
    bind_records(model_file, transform_file, 0x10, 0x14, 28, "BTA");
}

// Gives 0xFFFF when at least one material was written and 0 when none was.
u32 TextureTransformer::ApplyFrame(ModelData* data) {
    const Span s = span_of(file.get());
    if (!data->file || !s.has(0, 0x18)) return 0;
    const u32 i = u32(anim.frame >> 12);
    const u32 count = rd16(s.file + 0x10), records = rd32(s.file + 0x14);
    const u32 bases[3] = {rd32(s.file + 4), rd32(s.file + 8), rd32(s.file + 12)};
    if (!s.has(records, u64(count) * 28)) return 0;
    const u32 materials = bmd_header(data->file.get())->material_count;
    u32 result = 0;
    for (u32 r = 0; r < count; ++r) {
        const u8* rec = s.file + records + r * 28;
        const u16 m = rd16(rec);
        if (m == 0xFFFF) {
            report_unbound("BTA", s.file, r);
            continue;
        }
        // An index bound against a model with more materials may not exist in this one.
        if (m >= materials) continue;
        MaterialRecord& mat = data->materials[m];
        s32 v[5];
        bool ok = true;
        for (int c = 0; c < 5 && ok; ++c) {
            const u16 n = rd16(rec + 8 + c * 4), first = rd16(rec + 10 + c * 4);
            // A count of 1 is a constant. Otherwise the frame is added to the first element, so
            // first 30 at frame 12 reads element 42; the bound is the file's extent, not n.
            const u32 idx = n == 1 ? first : first + i;
            const bool rot = c == 2;
            const u32 base = bases[c < 2 ? 0 : (rot ? 1 : 2)];
            const u32 unit = rot ? 2 : 4;
            ok = s.has(base, (u64(idx) + 1) * unit);
            // All five values are gathered before the material is touched, so a damaged record
            // never leaves it half changed.
            if (ok) v[c] = rot ? rd16(s.file + base + idx * 2) : s32(rd32(s.file + base + idx * 4));
        }
        if (!ok) {
            if (anim_skip_first(s.file, r))
                std::fprintf(stderr, "[anim] BTA file %p: material record %u reads past the file; skipped\n",
                             static_cast<const void*>(s.file), r);
            continue;
        }
        // On the DS the top two bits choose the texture coordinate transform; 1 applies the
        // texture matrix to the coordinates, without which the values below would have no effect.
        mat.teximage_param = (mat.teximage_param & 0x3FFFFFFF) | (1u << 30);
        mat.scale_s = v[0];
        mat.scale_t = v[1];
        mat.rotation = u32(v[2]);
        mat.translation_s = v[3];
        mat.translation_t = v[4];
        result = 0xFFFF;
    }
    return result;
}

// Unlike the texture transform, this gives 0xFFFF once the record table fits, even if single
// records were skipped.
u32 MaterialChanger::Apply(ModelData* data) {
    const Span s = span_of(file.get());
    if (!data->file || !s.has(0, 0x10)) return 0;
    const u32 i = u32(anim.frame >> 12);
    const u32 values = rd32(s.file + 4), count = rd16(s.file + 8), records = rd32(s.file + 12);
    if (count == 0) return 0;
    if (!s.has(records, u64(count) * 60)) return 0;
    const u32 materials = bmd_header(data->file.get())->material_count;
    for (u32 r = 0; r < count; ++r) {
        const u8* rec = s.file + records + r * 60;
        const u16 m = rd16(rec);
        if (m == 0xFFFF) {
            report_unbound("BMA", s.file, r);
            continue;
        }
        if (m >= materials) continue;
        u32 c[13];
        bool ok = true;
        for (int k = 0; k < 13 && ok; ++k) {
            const u8* ch = rec + 8 + k * 4;
            // Values are single bytes. A constant channel stays on its first element, an animated
            // one moves on by the frame.
            const u32 idx = rd16(ch + 2) + (ch[1] ? i : 0);
            ok = s.has(values, u64(idx) + 1);
            if (ok) c[k] = s.file[values + idx];
        }
        if (!ok) {
            if (anim_skip_first(s.file, r))
                std::fprintf(stderr, "[anim] BMA file %p: material record %u reads past the file; skipped\n",
                             static_cast<const void*>(s.file), r);
            continue;
        }
        MaterialRecord& mat = data->materials[m];
        // Packs 5-bit colours as the DS registers take them, so each value must be within 0 to 31.
        // Bit 15 also makes the diffuse colour the vertex colour: diffuse 31, 0, 0 with black
        // ambient gives 0x801F.
        mat.dif_amb = 0x8000 | c[0] | c[1] << 5 | c[2] << 10 | c[3] << 16 | c[4] << 21 | c[5] << 26;
        mat.spe_emi = c[6] | c[7] << 5 | c[8] << 10 | c[9] << 16 | c[10] << 21 | c[11] << 26;
        // Replaces only the alpha in bits 16 to 20; the other polygon attributes stay.
        mat.polygon_attr = (mat.polygon_attr & ~0x001F0000u) | ((c[12] & 31) << 16);
    }
    return 0xFFFF;
}

// ---- The host bodies the seats forward to ----

void model_anim_update_verts(Model* model) { static_cast<ModelAnim*>(model)->ModelAnim::UpdateVerts(); }
void model_anim_virtual10(Model* model, const fx32* root) {
    static_cast<ModelAnim*>(model)->ModelAnim::Virtual10(reinterpret_cast<const Matrix4x3*>(root));
}
void model_anim_render(Model* model, const fx32* scale) { static_cast<ModelAnim*>(model)->ModelAnim::Render(scale); }
void model_anim_virtual18(Model* model, const fx32* root, const fx32* scale) {
    static_cast<ModelAnim*>(model)->ModelAnim::Virtual18(reinterpret_cast<const Matrix4x3*>(root), scale);
}
void* model_anim_destroy(Model* model) {
    static_cast<ModelAnim*>(model)->ModelAnim::Destroy();
    return model;
}
// The returned pointer is an address only; its block has been given back and must not be read.
void* model_anim_destroy_and_free(Model* model) {
    static_cast<ModelAnim*>(model)->ModelAnim::Destroy();
    Deallocate(model);
    return model;
}
// The second counter and file pointer own no memory, so the ModelAnim teardown serves here too.
void* model_anim2_destroy(Model* model) { return model_anim_destroy(model); }
void* model_anim2_destroy_and_free(Model* model) { return model_anim_destroy_and_free(model); }
u32 model_anim_part_offset() { return u32(sizeof(Model)); }
u32 model_anim2_part_offset() { return u32(sizeof(Model)); }


void model_free_object(void* object) { Deallocate(object); }

// The C entries' animation load: SharedFilePtr::LoadBCA.
void* shared_file_load_bca(SharedFilePtr* file) { return SharedFilePtr::LoadBCA(file); }

// The texture-transform animations that lie in the game's data rather than in
// a cartridge file: their bound size stands for the file's extent.
void* texture_animation_in(u8* bytes, u32 size) {
    if (!bytes || size == 0) return nullptr;
    file_extent_note(bytes, size);
    return bytes;
}

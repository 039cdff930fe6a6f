/*
 * Turns a checked BMD file into the matrices, material records and bone poses that a draw works
 * from, and keeps the list of queued shadows. A file must pass the check before any set-file call
 * accepts it. Model then builds records in a node buffer of its own, while CommonModel and
 * ShadowModel take the one set kept in the file's table entry, so whatever one of them writes
 * there the others see. Matrix 0 is preset before each bone walk, and rendering multiplies the
 * model's transform by the camera matrix and hands the result to DrawShapes. Shadows are linked
 * into a list held in the image until the list is emptied or the shadow destroyed.
 */
#include "src/models/model.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/boot_services.h"
#include "hal/boot/crash.h"
#include "hal/cartridge/load_file.h"
#include "hosting/entries/entries_services.h"
#include "hosting/image_band.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"

namespace {

// Fixed point with 12 fraction bits, so 4096 is 1.0. Row 3 is the translation.
constexpr Matrix4x3 kIdentity = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};

// The list of shadow models and its lock: the world's, so in the image.
struct ShadowWords {
    ShadowModel* head;
    bool locked;
};
VX_IMAGE_BAND_OBJECT(ShadowWords, vx_shadow_words, 16);

// The 64-bit product keeps large factors from overflowing. tmul rounds down and rmul rounds to
// nearest: for -1 times 1, tmul gives -1 and rmul gives 0, so exchanging them alters low bits of
// the matrices.
inline s32 tmul(s32 a, s32 b) { return s32((s64(a) * b) >> 12); }
inline s32 rmul(s32 a, s32 b) { return s32((s64(a) * b + 0x800) >> 12); }
// Adding as unsigned makes an overflow wrap, where a signed sum would be undefined.
inline s32 wadd(s32 a, s32 b) { return s32(u32(a) + u32(b)); }
inline s32 wsub(s32 a, s32 b) { return s32(u32(a) - u32(b)); }

// The local matrix of a bone's pose.
void local_matrix(const ModelBone& b, Matrix4x3* out) {
    // With points as row vectors this is the rotation about X, then Y, then Z. In the three-factor
    // terms the inner product truncates and the outer one rounds.
    const fx32 sx = sin_of(b.rotation[0]), cx = cos_of(b.rotation[0]);
    const fx32 sy = sin_of(b.rotation[1]), cy = cos_of(b.rotation[1]);
    const fx32 sz = sin_of(b.rotation[2]), cz = cos_of(b.rotation[2]);
    fx32(&m)[4][3] = out->m;
    m[0][0] = tmul(cz, cy);
    m[0][1] = tmul(sz, cy);
    m[0][2] = -sy;
    m[1][0] = wsub(rmul(tmul(cz, sx), sy), tmul(sz, cx));
    m[1][1] = wadd(rmul(tmul(sz, sx), sy), tmul(cz, cx));
    m[1][2] = tmul(cy, sx);
    m[2][0] = wadd(rmul(tmul(cz, cx), sy), tmul(sz, sx));
    m[2][1] = wsub(rmul(tmul(sz, cx), sy), tmul(cz, sx));
    m[2][2] = tmul(cy, cx);
    // Scaling whole rows applies the scale before the rotation. With the flag at 0 the scale
    // values are ignored, so whoever fills a ModelBone must set both.
    if (b.scaled) {
        for (int c = 0; c < 3; ++c) m[0][c] = tmul(m[0][c], b.scale[0]);
        m[1][0] = rmul(m[1][0], b.scale[1]);
        m[1][1] = rmul(m[1][1], b.scale[1]);
        m[1][2] = tmul(m[1][2], b.scale[1]);
        m[2][0] = rmul(m[2][0], b.scale[2]);
        m[2][1] = rmul(m[2][1], b.scale[2]);
        m[2][2] = tmul(m[2][2], b.scale[2]);
    }
    m[3][0] = b.translation[0];
    m[3][1] = b.translation[1];
    m[3][2] = b.translation[2];
}

u32 seat_of(ModelTable table) { return image_model_table(table).address(); }

}  // namespace

void Mtx43::FromScaleRotTrans(Matrix4x3* out, const fx32 scale[3], const u16 rotation[3], const fx32 translation[3]) {
    ModelBone b{};
    for (int k = 0; k < 3; ++k) {
        b.scale[k] = scale[k];
        b.rotation[k] = rotation[k];
        b.translation[k] = translation[k];
    }
    // local_matrix reads the scale only when this flag is set.
    b.scaled = (scale[0] != 4096 || scale[1] != 4096 || scale[2] != 4096) ? 1 : 0;
    local_matrix(b, out);
}

// ---- The bone walk ----

void model_eval_bones(ModelData* data) {
    const BmdHeader* h = bmd_header(data->file.get());
    const BmdBone* records = bmd_ptr<const BmdBone>(h->bones);
    Matrix4x3* matrices = data->matrices.get();
    const ModelBone* bones = data->bones.get();
    // Depth first: the bone, its child, then its sibling. The file's links only
    // point forward, and the visits are capped at the bone count.
    u32 stack[64];
    u32 depth = 0, visits = 0;
    u32 at = 0;
    for (;;) {
        // Child and sibling are distances in records from this one, while the matrices and poses
        // are found by the record's own index, not by its position in the file.
        const BmdBone& r = records[at];
        Matrix4x3 local, out;
        local_matrix(bones[r.index], &local);
        // A bone whose parent distance is 0 reads its own slot as the parent. For bone 0 that is
        // the matrix the caller preset, which the result then replaces, so a second walk without a
        // new preset would apply the root's pose twice. The product goes through a temporary
        // because source and target can be the same slot.
        Mtx43::Multiply(&local, &matrices[s32(r.index) + r.parent], &out);
        matrices[r.index] = out;
        if (++visits >= h->bone_count) break;
        if (r.child) {
            // The sibling waits while the child's branch is walked. At record 2 with child 1 and
            // sibling 3, record 5 is stacked and the walk goes to 3; 5 is taken up when a record
            // with neither link ends the branch.
            if (r.sibling && depth < 64) stack[depth++] = at + u32(r.sibling);
            at += u32(r.child);
        } else if (r.sibling) {
            at += u32(r.sibling);
        } else if (depth) {
            at = stack[--depth];
        } else {
            break;
        }
    }
}

u32 model_node_buffer_size(const void* file) {
    const BmdHeader* h = static_cast<const BmdHeader*>(file);
    // A matrix and a material record take 48 bytes each, and each bone needs a matrix and a
    // 52-byte pose, hence 100. With 2 bones, 1 extra matrix and 3 materials that is 4 * 48 + 200 =
    // 392. This must stay in step with the layout in model_build_records.
    return (h->extra_count + h->material_count) * 48 + h->bone_count * 100;
}

namespace {
// The PLTT_BASE word of a material's palette: its VRAM offset in 8-byte units
// for the 4-colour format, 16-byte units for the others (a palette without a
// texture takes the 16-byte divisor).
u32 material_palette_word(const BmdMaterial& s, const BmdTexture* ft, const BmdPalette* fp) {
    // Bits 26-28 of the texture word hold the format. A palette at offset 0x100 gives 0x20 for
    // format 2 and 0x10 for the others. The palette index is not tested here, so callers do that
    // first.
    const u32 format = s.texture >= 0 ? (ft[s.texture].teximage_param >> 26) & 7 : 0;
    return fp[s.palette].vram_offset >> (format == 2 ? 3 : 4);
}
}  // namespace

u32 bmd_palette_word(const void* file) {
    if (!bmd_is_relocated(file)) return 0;
    const BmdHeader* h = static_cast<const BmdHeader*>(file);
    const BmdMaterial* fm = bmd_ptr<const BmdMaterial>(h->materials);
    const BmdTexture* ft = bmd_ptr<const BmdTexture>(h->textures);
    const BmdPalette* fp = bmd_ptr<const BmdPalette>(h->palettes);
    for (u32 i = 0; fm && i < h->material_count; ++i)
        if (fm[i].palette >= 0) return material_palette_word(fm[i], ft, fp);
    return 0;
}

void model_build_records(ModelData* data, void* file, void* buffer) {
    BmdHeader* h = bmd_header(file);
    u8* p = static_cast<u8*>(buffer);
    Matrix4x3* matrices = reinterpret_cast<Matrix4x3*>(p);
    // The buffer holds the matrices first (bones, then extras), the materials next and the poses
    // last. The ModelData only points into the buffer and at the file, so both must outlive it.
    MaterialRecord* materials = reinterpret_cast<MaterialRecord*>(p + (h->bone_count + h->extra_count) * 48);
    ModelBone* bones = reinterpret_cast<ModelBone*>(reinterpret_cast<u8*>(materials) + h->material_count * 48);
    *data = ModelData{static_cast<u8*>(file), materials, bones, matrices, nullptr};
    const BmdMaterial* fm = bmd_ptr<const BmdMaterial>(h->materials);
    const BmdTexture* ft = bmd_ptr<const BmdTexture>(h->textures);
    const BmdPalette* fp = bmd_ptr<const BmdPalette>(h->palettes);
    for (u32 i = 0; i < h->material_count; ++i) {
        const BmdMaterial& s = fm[i];
        MaterialRecord& m = materials[i];
        m = MaterialRecord{};
        m.texture = s.texture;
        m.palette = s.palette;
        m.scale_s = s.scale_s;
        m.scale_t = s.scale_t;
        m.rotation = s.rotation;
        m.translation_s = s.translation_s;
        m.translation_t = s.translation_t;
        m.polygon_attr = s.polygon_attr;
        m.dif_amb = s.dif_amb;
        m.spe_emi = s.spe_emi;
        // The material's own flags are joined with the texture's word; without a texture the flags
        // stand alone. Later changes touch this record and not the file.
        m.teximage_param = s.teximage_flags;
        if (s.texture >= 0) m.teximage_param |= ft[s.texture].teximage_param;
        if (s.palette >= 0) m.pltt_base = material_palette_word(s, ft, fp);
    }
    const BmdBone* fb = bmd_ptr<const BmdBone>(h->bones);
    // All poses are cleared before any is filled, because the next loop fills them by record index
    // and may read a parent's flag before that parent's turn; it then reads 0 and not leftover
    // memory.
    for (u32 i = 0; i < h->bone_count; ++i) bones[i] = ModelBone{};
    for (u32 i = 0; i < h->bone_count; ++i) {
        const BmdBone& s = fb[i];
        ModelBone& b = bones[s.index];
        b.scaled = (s.scale[0] != 4096 || s.scale[1] != 4096 || s.scale[2] != 4096) ? 1 : 0;
        const s32 parent = s32(s.index) + s.parent;
        // A parent distance of 0 means no parent. The inherited flag leaves the matrix of an
        // unscaled bone as it is, since multiplying by 4096 gives back the same value under both
        // tmul and rmul.
        if (s.parent != 0 && parent >= 0 && u32(parent) < h->bone_count) b.scaled |= bones[parent].scaled;
        for (int k = 0; k < 3; ++k) {
            b.scale[k] = s.scale[k];
            b.translation[k] = s.translation[k];
            // The file counts 4096 to a turn and the pose 65536: a quarter turn of 1024 becomes
            // 16384, and a full turn wraps to 0 in 16 bits.
            b.rotation[k] = u16(s.rotation[k] * 16);
        }
        b.override_file = nullptr;
        b.override_frame = 0;
    }
    for (u32 i = 0; i < h->bone_count + h->extra_count; ++i) matrices[i] = kIdentity;
}

// ---- ModelBase and Model ----

void ModelBase::SetFile(ModelBase* model, void* file, s32 fog, s32 polygon_id) {
    // The game's C code reaches this through its entry with whatever object it
    // holds; no object has no table to call through.
    if (!model) {
        std::fprintf(stderr, "[model] set-file asked of no model (file %p); nothing is set up\n", file);
        return;
    }
    // The call goes through the object's table, so the class behind the pointer picks the body.
    // Its result is dropped; a caller who must know looks at the object afterwards.
    slot_call<model_slot::DoSetFile>(model, file, fog, polygon_id);
}

void Model::Construct() {
    std::memset(this, 0, sizeof *this);
    // The seat is written after the memset, which would wipe it. The cleared file pointer is what
    // UpdateVerts, Render and SetAlpha test to leave an empty model alone.
    seat = seat_of(ModelTable::Model);
    transform = kIdentity;
}

void Model::OrAllMaterialFlags(ModelData* data, u32 bits) {
    // The file pointer is not tested here or in SetPolygonId, so both need a model that has been
    // set up.
    const u32 n = bmd_header(data->file.get())->material_count;
    for (u32 i = 0; i < n; ++i) data->materials[i].polygon_attr |= bits;
}

void Model::SetPolygonId(ModelData* data, u32 id) {
    const u32 n = bmd_header(data->file.get())->material_count;
    for (u32 i = 0; i < n; ++i) {
        u32& w = data->materials[i].polygon_attr;
        // The id fills bits 24-29 and larger values wrap: 70 is stored as 6. The old id is cleared
        // first so that the two don't mix.
        w = (w & ~0x3F000000u) | ((id & 63) << 24);
    }
}

void Model::SetAlpha(ModelData* data, u32 alpha) {
    if (!data->file) return;  // a model without its file has no materials yet
    const u32 n = bmd_header(data->file.get())->material_count;
    for (u32 i = 0; i < n; ++i) {
        u32& w = data->materials[i].polygon_attr;
        w = (w & ~0x001F0000u) | ((alpha & 31) << 16);
    }
}

s32 Model::DoSetFile(void* file, s32 fog, s32 polygon_id) {
    if (!bmd_is_relocated(file)) {
        std::fprintf(stderr, "[model] file %p was not checked when it was loaded; the model is not set up\n", file);
        return 0;
    }
    model_file_enter(file);
    void* buffer = Memory::AllocFromHeap(model_node_buffer_size(file), 4, nullptr);
    if (!buffer) return 0;
    node_buffer = buffer;
    model_build_records(&data, file, buffer);
    // The first pose is evaluated here, so the matrices are ready before any frame update. It
    // needs the records built just above.
    slot_call<model_slot::UpdateVerts>(this);
    if (fog) OrAllMaterialFlags(&data, 0x8000);
    if (polygon_id >= 0) SetPolygonId(&data, u32(polygon_id));
    return 1;
}

void Model::UpdateVerts(Model* model) {
    if (!model->data.file) return;
    model->data.matrices[0] = kIdentity;
    model_eval_bones(&model->data);
}

void Model::Virtual10(Model* model, const Matrix4x3* root) {
    if (!model->data.file) return;
    // A null root gives the same result as UpdateVerts; otherwise the whole skeleton is placed
    // under the given matrix.
    model->data.matrices[0] = root ? *root : kIdentity;
    model_eval_bones(&model->data);
}

const Matrix4x3* model_camera_matrix() { return reinterpret_cast<const Matrix4x3*>(game_camera_matrix()); }

void Model::Render(Model* model, const fx32* scale) {
    if (!model->data.file) return;
    Matrix4x3 m;
    // The model's transform applies first and the camera second. No bone is evaluated here, so a
    // changed pose needs UpdateVerts or Virtual10 beforehand.
    Mtx43::Multiply(&model->transform, model_camera_matrix(), &m);
    ModelBase::DrawShapes(&model->data, &m, scale);
}

s32 Model::LoadAndSetFile(Model* model, u32 file_id, s32 fog, s32 polygon_id) {
    // The size is asked for separately because the check needs it as the bound of the loaded data.
    const u32 size = file_extent_probe(handle_to_file_id(file_id));
    void* file = LoadFile(file_id);
    if (!file) return 0;
    char label[32];
    std::snprintf(label, sizeof label, "file id %#x", handle_to_file_id(file_id));
    if (!bmd_relocate_checked(file, size, label)) {
        Memory::FreeToHeap(file, nullptr);
        return 0;
    }
    // From here the model owns the file, so Destroy releases it even when the set-up below fails.
    // A file that failed the check was never owned and is freed on the spot.
    model->private_file = file;
    slot_call<model_slot::DoSetFile>(model, file, fog, polygon_id);
    // The node buffer stands in for the slot's result: DoSetFile stores it only once the
    // allocation has succeeded.
    if (!model->node_buffer) return 0;
    if (model_shrink_enabled()) bmd_shrink(file);
    return 1;
}

u32* Model::SaveTexImageParams() {
    const u32 n = bmd_header(data.file.get())->material_count;
    // A file without materials still gets 4 bytes, so null means only that memory ran out. The
    // caller owns the array, which holds one word per material and no count.
    u32* saved = static_cast<u32*>(Memory::AllocFromHeap(n ? n * 4 : 4, 4, nullptr));
    if (!saved) return nullptr;
    for (u32 i = 0; i < n; ++i) saved[i] = data.materials[i].teximage_param;
    return saved;
}

namespace {
MaterialRecord* bone_material(Model* model, u32 bone, u32 k) {
    if (!model->data.file) return nullptr;
    const BmdHeader* h = bmd_header(model->data.file.get());
    if (bone >= h->bone_count) return nullptr;
    const BmdBone& b = bmd_ptr<const BmdBone>(h->bones)[bone];
    if (k >= b.pair_count) return nullptr;
    // k is a place in the bone's own list, not a material number: with a list of 4, 7 and k = 1
    // this is material 7. Another bone that lists the same material is hidden or shown along with
    // it.
    return &model->data.materials[bmd_ptr<const u8>(b.material_list)[k]];
}
}  // namespace

void Model::SetMaterialHidden(u32 bone, u32 k) {
    if (MaterialRecord* m = bone_material(this, bone, k)) m->polygon_attr |= 0x80000000u;
}

void Model::ShowMaterial(u32 bone, u32 k) {
    if (MaterialRecord* m = bone_material(this, bone, k)) m->polygon_attr &= ~0x80000000u;
}

void Model::Destroy() {
    if (node_buffer) Memory::FreeToHeap(node_buffer.get(), nullptr);
    node_buffer = nullptr;
    // The records lay in the buffer just freed, so every pointer to them is dropped. With the
    // pointers null, a second Destroy does nothing.
    data = ModelData{};
    if (void* file = private_file.get()) {
        // Both tables know the file by its address, so it is forgotten before the memory goes back
        // and the address can be used again. A file given through SetFile alone is not in
        // private_file and stays with its owner.
        model_file_forget(file);
        file_extent_forget(file);
        Deallocate(file);
    }
    private_file = nullptr;
}

// ---- Shared model data ----

ModelData* model_shared_data(void* file) {
    ModelFileEntry* e = model_file_enter(file);
    if (!e) return nullptr;
    if (e->shared) return e->shared.get();
    auto* data = static_cast<ModelData*>(Memory::AllocFromHeap(sizeof(ModelData), 4, nullptr));
    void* buffer = Memory::AllocFromHeap(model_node_buffer_size(file), 4, nullptr);
    // Both blocks are needed, so if one fails the other is given back. The entry is written only
    // after both succeed and is never left half filled.
    if (!data || !buffer) {
        if (data) Memory::FreeToHeap(data, nullptr);
        if (buffer) Memory::FreeToHeap(buffer, nullptr);
        return nullptr;
    }
    model_build_records(data, file, buffer);
    e->shared = data;
    e->node_buffer = buffer;
    return data;
}

void model_shared_data_free(ModelFileEntry* entry) {
    // Models that took this data keep their pointer to it, so none of them may be drawn after
    // this.
    if (entry->node_buffer) Memory::FreeToHeap(entry->node_buffer.get(), nullptr);
    if (entry->shared) Memory::FreeToHeap(entry->shared.get(), nullptr);
    entry->node_buffer = nullptr;
    entry->shared = nullptr;
}

void CommonModel::Construct() {
    std::memset(this, 0, sizeof *this);
    seat = 0;
    transform = kIdentity;
}

s32 CommonModel::DoSetFile(void* file, s32 fog, s32 polygon_id) {
    if (!bmd_is_relocated(file)) return 0;
    ModelData* data = model_shared_data(file);
    if (!data) return 0;
    shared = data;
    data->matrices[0] = kIdentity;
    model_eval_bones(data);
    // These writes reach every model that shares the file. Fog is only ever switched on here, and
    // the polygon id is that of the last caller that gave one.
    if (fog) Model::OrAllMaterialFlags(data, 0x8000);
    if (polygon_id >= 0) Model::SetPolygonId(data, u32(polygon_id));
    return 1;
}

void CommonModel::Render(const fx32* scale) {
    if (!shared) return;
    Matrix4x3 m;
    Mtx43::Multiply(&transform, model_camera_matrix(), &m);
    ModelBase::DrawShapes(shared.get(), &m, scale);
}

// ---- Shadows ----

P32<void>& shadow_cylinder_file() {
    static P32<void> file;
    return file;
}

void ShadowModel::Construct() {
    std::memset(this, 0, sizeof *this);
    seat = seat_of(ModelTable::ShadowModel);
}

s32 ShadowModel::DoSetFile(void* file, s32 fog) {
    if (!bmd_is_relocated(file)) return 0;
    ModelData* data = model_shared_data(file);
    if (!data) return 0;
    shared = data;
    data->matrices[0] = kIdentity;
    model_eval_bones(data);
    if (fog) Model::OrAllMaterialFlags(data, 0x8000);
    return 1;
}

void ShadowModel::InitCylinder() {
    // -1 means no polygon id. The call goes through the table, so Construct must have set the
    // seat.
    ModelBase::SetFile(this, shadow_cylinder_file().get(), 1, -1);
}

void ShadowModel::Destroy() {
    // A shadow with no predecessor that is not the head either is in no list, and the head then
    // stays as it is. The shared model data is not freed here, since it belongs to the file's
    // table entry.
    if (prev) prev->next = next;
    else if (vx_shadow_words.head == this) vx_shadow_words.head = next.get();
    if (next) next->prev = prev;
    prev = nullptr;
    next = nullptr;
    if (void* file = private_file.get()) Deallocate(file);
    private_file = nullptr;
}

void ShadowList_Add(ShadowModel* shadow, const Matrix4x3* matrix, u32 a, u32 b, u32 c, u32 d) {
    // Only the pointer is kept, so the matrix must stay valid while the shadow is queued. The
    // matrix and parameters are stored even when the list is closed; only the linking is skipped.
    shadow->matrix = matrix;
    shadow->params[0] = a;
    shadow->params[1] = b;
    shadow->params[2] = c;
    shadow->params[3] = d;
    if (vx_shadow_words.locked) return;
    // The links are overwritten without an unlink, so the shadow must not be in the list already.
    shadow->prev = nullptr;
    shadow->next = vx_shadow_words.head;
    if (vx_shadow_words.head) vx_shadow_words.head->prev = shadow;
    vx_shadow_words.head = shadow;
}

void List_UnlinkAll() {
    for (ShadowModel* s = vx_shadow_words.head; s;) {
        // The successor is read before the links are cleared, or the walk would end at the first
        // shadow.
        ShadowModel* next = s->next.get();
        s->prev = nullptr;
        s->next = nullptr;
        s = next;
    }
    vx_shadow_words.head = nullptr;
    vx_shadow_words.locked = false;
}

ShadowModel* shadow_list_head() { return vx_shadow_words.head; }
// The lock keeps its state, unlike in List_UnlinkAll.
void shadow_list_reset_for_tests() { vx_shadow_words.head = nullptr; }
bool& shadow_list_locked() { return vx_shadow_words.locked; }

// ---- The host bodies the seats and entries forward to ----

void model_do_set_file(Model* model, void* file, s32 a, s32 b) { model->Model::DoSetFile(file, a, b); }
void model_update_verts(Model* model) { Model::UpdateVerts(model); }
void model_virtual10(Model* model, const fx32* root) {
    Model::Virtual10(model, reinterpret_cast<const Matrix4x3*>(root));
}
void model_render(Model* model, const fx32* scale) { Model::Render(model, scale); }
void model_base_set_file(Model* model, void* file, s32 a, s32 b) { ModelBase::SetFile(model, file, a, b); }

void* shadow_model_destroy(Model* model) {
    // Only the contents are torn down; the object's own memory is not freed, and its pointer is
    // handed back.
    reinterpret_cast<ShadowModel*>(model)->Destroy();
    return model;
}

void shadow_model_set_file(Model* model, void* file, s32 a, s32) {
    // The fourth argument is ignored, because a shadow's set-up takes no polygon id.
    reinterpret_cast<ShadowModel*>(model)->DoSetFile(file, a);
}





ModelDrawView model_draw_view(const Model* model) {
    ModelDrawView v{};
    // The view holds pointers into the model and not copies, so it is good only until the model is
    // destroyed. Without a file it has 0 bones and a null file.
    v.file = model->data.file.get();
    v.bones = v.file ? bmd_header(const_cast<u8*>(v.file))->bone_count : 0;
    v.matrix = &model->transform.m[0][0];
    v.node_matrix = model->data.matrices ? &model->data.matrices->m[0][0] : nullptr;
    return v;
}

// What the actor probe reads of a model.
ModelProbeInfo model_probe_info(const Model* model) {
    ModelProbeInfo info{};
    info.file = model->data.file.get();
    info.transforms = model->data.matrices.get();
    for (int k = 0; k < 3; ++k) info.translation[k] = model->transform.m[3][k];
    return info;
}

// The C entries' model bodies: the cylinder shadow's set-up, whether a model
// holds a file and the alpha of its materials.
void shadow_model_init_cylinder(void* shadow_model) {
    static_cast<ShadowModel*>(shadow_model)->InitCylinder();
}

void model_set_alpha(void* model, u32 alpha) { Model::SetAlpha(&static_cast<Model*>(model)->data, alpha); }

bool model_has_file(const void* model) {
    const auto* base = static_cast<const ModelBase*>(model);
    // The seat decides how the object is read: a shadow model keeps a pointer to shared data where
    // a Model keeps its own records.
    if (base->seat == image_model_table(ModelTable::ShadowModel).address()) return static_cast<const ShadowModel*>(model)->shared;
    return static_cast<const Model*>(model)->data.file;
}

// A model drawn where its own matrix puts it under the game's camera matrix,
// at its file's scale: the draw the coin and other one-model objects use.
void Model_RenderAtGlobalPos(Model* model) { Model::Render(model, nullptr); }

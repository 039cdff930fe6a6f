#include "src/actors/common/tree.h"

#include <cstdio>
#include <new>

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "src/camera/camera.h"
#include "src/framework/heap.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"

namespace {

constexpr fx32 kRaise = 0x1E000, kRadius = 0x35555, kHeight = 0x1F4000, kDepthRadius = 0x1E000;
constexpr u32 kCylinderFlags = 0x380000C;
constexpr s32 kNearest = 0x11001, kFarthest = 0x577FFF, kSolidFrom = 0x2F000;

// The kinds' list heads, kept in the image so that a savestate carries them
// with the records they point at.
struct TreeHeads {
    P32<TreeRecord> head[kTreeKinds];
};
VX_IMAGE_BAND_OBJECT(TreeHeads, vornax_band_tree_heads, 32);
P32<TreeRecord>* const g_heads = vornax_band_tree_heads.head;

}  // namespace

TreeModelFiles tree_model_files() {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("tree.model_files");
    return {t.rows, t.count};
}

TreeRecord* tree_list_head(u32 kind) { return kind < kTreeKinds ? g_heads[kind].get() : nullptr; }

u8 daTree_c::KindOf(u32 param) { return (param & 0x40) ? 4 : u8((param >> 4) & 7); }

s32 daTree_c::InitResources() {
    kind = KindOf(param);
    const u32 k = kind;
    const TreeModelFiles files = tree_model_files();
    if (files.files && k >= files.count) {
        std::fprintf(stderr, "[tree] kind %u is past the %u model files of the table -- not placed\n", k, files.count);
        return 0;
    }
    const bool first = !g_heads[k];
    if (first && files.files)
        if (void* data = SharedFilePtr::LoadBMD(&files.files[k])) models[k].Model::DoSetFile(data, 1, -1);
    void* block = Memory::AllocFromHeap(sizeof(TreeRecord), 4, Memory::defaultHeapPtr().get());
    if (!block) {
        std::fprintf(stderr, "[tree] no room for the record of a tree of kind %u -- not placed\n", k);
        return 0;
    }
    auto* r = ::new (block) TreeRecord();
    r->position = {position.x >> 3, (position.y + kRaise) >> 3, position.z >> 3};
    dCcAc_c_InitAtPos(&r->cylinder, &position, kRadius, kHeight, kCylinderFlags, 0);
    r->next = g_heads[k];
    g_heads[k] = r;
    if (!first) return 0;
    owned |= u8(1u << k);
    return 1;
}

s32 daTree_c::CleanupResources() {
    for (u32 k = 0; k < kTreeKinds; ++k) {
        if (!(owned & (1u << k))) continue;
        for (TreeRecord* r = g_heads[k]; r;) {
            TreeRecord* next = r->next;
            r->~TreeRecord();
            Memory::FreeDefault(r);
            r = next;
        }
        g_heads[k] = nullptr;
        const TreeModelFiles files = tree_model_files();
        if (models[k].data.file && files.files && k < files.count) SharedFilePtr::Release(&files.files[k]);
    }
    owned = 0;
    return 1;
}

// Each tree actor registers the records of the kinds it owns, as it draws and
// frees only those: with trees of two kinds there are two actors, and both
// registering every kind would link each cylinder twice in one frame, which
// loops the collider list (a cylinder is registered at most once a frame).
s32 daTree_c::Behavior() {
    for (u32 k = 0; k < kTreeKinds; ++k) {
        if (!(owned & (1u << k))) continue;
        for (TreeRecord* r = g_heads[k]; r; r = r->next) {
            dCc_c::ClearHits(&r->cylinder);
            dCc_c::Register(&r->cylinder);
        }
    }
    return 1;
}

u32 daTree_c::DrawKind(u32 k) {
    if (k >= kTreeKinds || !(owned & (1u << k))) return 0;
    Model& m = models[k];
    if (!m.data.file) return 0;
    auto* camera = static_cast<Camera*>(game_current_camera());
    Mtx43::LoadRotationY(&m.transform, camera ? camera->mYaw : 0);
    u32 drawn = 0;
    for (TreeRecord* r = g_heads[k]; r; r = r->next) {
        const s32 depth = camera ? Clipper::ViewDepth(&camera->mViewMatrix, &r->position, kDepthRadius) : kSolidFrom;
        if (depth < kNearest || depth > kFarthest) continue;
        m.transform.m[3][0] = r->position.x;
        m.transform.m[3][1] = r->position.y - (kRaise >> 3);
        m.transform.m[3][2] = r->position.z;
        Model::SetAlpha(&m.data, depth > kSolidFrom - 1 ? 31 : u32((depth - 0x10000) >> 12));
        Model::Render(&m, nullptr);
        ++drawn;
    }
    return drawn;
}

s32 daTree_c::Render() {
    for (u32 k = 0; k < kTreeKinds; ++k) DrawKind(k);
    return 1;
}

// ---- The C entries of the class's seat ----


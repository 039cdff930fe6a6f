// The Stage record: its construction and destruction, the level model, the
// skybox and the fog records of a boot, and the level predicates.
#include "src/stage/stage.h"

#include <cstdio>
#include <new>

#include "hosting/entries/special_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/stage_seat.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

// Process flag bits 0 and 2: the Stage pauses and hides its descendants.
constexpr u8 kStageProcessFlags = 0x05;

// Material polygon attributes: the alpha (bits 16-20) and the polygon id
// (bits 24-29).
constexpr u32 kAlphaMask = 0x1Fu << 16, kOpaqueAlpha = 0x1Fu << 16;
constexpr u32 kPolygonIdMask = 0x3Fu << 24, kTranslucentPolygonId = 19u << 24;

}  // namespace

Stage* Stage::Create() {
    void* memory = Memory::operator_new(sizeof(Stage));
    if (!memory) return nullptr;
    // The process base first (its constructor links the tree node), then the
    // Stage's own table and members; the rest are the heap's zeroes.
    auto* stage = static_cast<Stage*>(static_cast<dScene_c*>(new (memory) fBase_c));
    stage->flags |= kStageProcessFlags;
    seat_bind(stage, stage_table());
    dPa_c::level_c::Construct(&stage->mParticles);
    stage->mLevelModel.Model::Construct();
    new (&stage->mCollision) dBgW_Kc();
    return stage;
}

void Stage::Destroy() {
    seat_bind(this, stage_table());
    cshim_dBgW_Kc_Dtor(&mCollision);
    mLevelModel.Model::Destroy();
    dPa_c::level_c::Destroy(&mParticles);
    seat_bind(this, dbase_seat());
    fBase_c::~fBase_c();
}

void Stage::LoadModel() {
    const LevelHeader* header = stage_level_header();
    if (!header) return;
    Model::LoadAndSetFile(&mLevelModel, header->modelFileId, 1, -1);
    ModelData& data = mLevelModel.data;
    if (data.file && data.materials) {
        const u32 n = bmd_header(data.file.get())->material_count;
        for (u32 i = 0; i < n; ++i) {
            u32& attr = data.materials[i].polygon_attr;
            // A translucent material draws with a polygon id of its own.
            if ((attr & kAlphaMask) != kOpaqueAlpha) attr = (attr & ~kPolygonIdMask) | kTranslucentPolygonId;
        }
        stage_words().levelModelData = &data;
    }
}

void Stage::LoadSkybox() {
    const int id = GetLevelSkyboxId();
    if (id == 0) return;
    const DataTable<const u16> files = data_table<const u16>("level.skybox_files");
    if (static_cast<u32>(id) >= files.count) {
        std::fprintf(stderr, "[stage] skybox %d is past the skybox file table (%u entries): the level has none\n", id,
                     files.count);
        return;
    }
    auto* model = static_cast<Model*>(Memory::AllocFromHeap(sizeof(Model), 4, nullptr));
    if (!model) {
        std::fprintf(stderr, "[stage] no room for the skybox model: the level has none\n");
        return;
    }
    model->Model::Construct();
    mSkybox = model;
    Model::LoadAndSetFile(model, files[static_cast<u32>(id)], 0, 2);
}


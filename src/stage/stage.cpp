// The Stage record: its construction and destruction, the level model, the
// skybox and the fog records of a boot, the level predicates, and what
// start-up prints of the level model and the skybox.
#include "src/stage/stage.h"

#include <cstdio>
#include <new>

#include "hosting/entries/special_entries.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "src/stage/stage_row.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "hosting/seats/stage_frame_services.h"
#include "hosting/seats/stage_services.h"
#include "src/framework/fbase.h"
#include "hosting/seats/particle_tracker_services.h"
#include "src/framework/scene.h"
#include "src/actors/common/star_services.h"
#include "src/game_services.h"
#include "src/twod/twod_game.h"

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
    seat_bind(stage, ProcessUnit<Stage_row>::table());
    dPa_c::level_c::Construct(&stage->mParticles);
    stage->mLevelModel.Model::Construct();
    new (&stage->mCollision) dBgW_Kc();
    return stage;
}

void Stage::Destroy() {
    seat_bind(this, ProcessUnit<Stage_row>::table());
    mCollision.Destruct();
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

// What the Stage's per-frame helpers read of the Stage.
StageFrameMembers stage_frame_members(void* object) {
    auto* stage = static_cast<Stage*>(object);
    if (!stage) return {};
    return {&stage->mLevelModel, stage->mSkybox.get(), reinterpret_cast<u32*>(&stage->mAreas[0].transformer),
            sizeof(StageArea) / sizeof(u32)};
}

// What the Stage seat's teardown reads of the Stage.
StageMembers stage_members(Stage* stage) {
    if (!stage) return {};
    return {&stage->mCollision, stage->mSkybox.get(), reinterpret_cast<u32*>(&stage->mAreas[0].transformer),
            sizeof(StageArea) / sizeof(u32)};
}

// Whether the Stage is marked for destruction (its destroy flag set, or it is dying), as the
// level-to-scene crossing reads it.
bool stage_marked_for_destruction(void* stage) {
    const auto* process = static_cast<const fBase_c*>(stage);
    return process && (process->shouldBeKilled || process->state == kProcessDying);
}

// Where the Stage keeps its particle tracker: the level's particle manager is the Stage's first own
// member, right after its scene base.
static_assert(sizeof(dScene_c) == 0x50, "the tracker lies at Stage+0x50");

void* stage_particle_tracker(void* stage) { return stage ? static_cast<u8*>(stage) + sizeof(dScene_c) : nullptr; }

// Whether the Stage has finished its own set-up: the actors the level's boot spawns run their
// set-up while the Stage's InitResources is still under way (its process pending), the ones spawned
// later after it. Outside a level there is no set-up to wait for.
bool stage_setup_done() {
    const auto* scene = static_cast<const fBase_c*>(game_current_scene());
    if (!scene || scene->profileId != kStageProfileId) return true;
    return scene->state != kProcessPending;
}

// The Stage's 2D screen set-up of a level: the 2D side's level screens (the background controls,
// the HUD graphics by language, the message font), with the alternative loader for a versus match.
void Stage::LoadGraphics2D(int versus, int level) { GX::SetupLevelScreens(versus != 0, level); }

// What start-up prints of the Stage's level model and skybox.
StageModelReport stage_model_report(void* object) {
    auto* stage = static_cast<Stage*>(object);
    StageModelReport r{};
    if (!stage) return r;
    if (const LevelHeader* header = stage_level_header()) r.handle = header->modelFileId;
    if (void* file = stage->mLevelModel.data.file.get()) r.scale_shift = static_cast<int>(bmd_header(file)->scale_shift);
    r.components = stage->mLevelModel.node_buffer.get();
    r.skybox_id = static_cast<unsigned>(GetLevelSkyboxId());
    r.has_skybox = stage->mSkybox.get() != nullptr;
    static char name[32];
    std::snprintf(name, sizeof name, "%p", static_cast<void*>(stage->mSkybox.get()));
    r.skybox_model = r.has_skybox ? name : nullptr;
    return r;
}

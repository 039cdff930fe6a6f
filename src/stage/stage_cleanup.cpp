// Stage::CleanupResources: everything a level took, given back in the game's
// order; and the parts of it the host's level change repeats when it boots the
// next level in the same Stage.
#include <cstring>

#include "hosting/models/model_seats.h"
#include "hosting/seats/stage_services.h"
#include "src/fader/fader.h"
#include "src/fader/fader_services.h"
#include "src/framework/heap.h"
#include "src/message/text_box.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/stage/stage.h"
#include "src/stage/stage_boot_steps.h"
#include "src/game_services.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

// Destroys an object through slot 1 of its table (its destroy-and-free).
void destroy_and_free(void* object) {
    if (object) slot_call<model_slot::DestroyAndFree>(static_cast<Model*>(object));
}

void free_nodes(StageArea& area) {
    // A damaged list (a cycle) stops after this many nodes.
    constexpr int kMaxNodes = 4096;
    StageAreaNode* node = area.nodes;
    for (int n = 0; node && n < kMaxNodes; ++n) {
        StageAreaNode* next = node->next;
        Deallocate(node);
        node = next;
    }
    area.nodes = nullptr;
}

}  // namespace

void stage_release_areas(Stage* stage) {
    for (StageArea& area : stage->mAreas) {
        destroy_and_free(area.transformer.get());
        area.transformer = nullptr;
        free_nodes(area);
    }
}

void stage_release_skybox(Stage* stage) {
    destroy_and_free(stage->mSkybox.get());
    stage->mSkybox = nullptr;
}

s32 Stage::CleanupResources() {
    StageWords& s = stage_words();
    const LevelWords& w = game_level_words();
    for (int i = 0; i < kSharedModels; ++i) shared_model_release(i);
    shadow_cylinder_release();
    if (w.versus_mode != 2) s.soundScratch = 0;
    ClearTemporaryActors();
    s.resetBlock = nullptr;
    stage_release_skybox(this);
    stage_release_areas(this);
    s.levelModelData = nullptr;
    s.areaArray = nullptr;
    Scene::SetDefaultFader();
    fader_words().override_ = 0;
    stage_wipe_pool_destroy();
    ReleaseSceneFileList();
    if (dBgW::IsRegistered(&mCollision)) dBgW::Unregister(&mCollision);
    std::memset(s.scratchA, 0, sizeof s.scratchA);
    // The mesh no longer points at the file it gave back.
    Deallocate(const_cast<KclFile*>(mCollision.GetFileData()));
    mCollision.file = nullptr;
    UnloadLevelModules(w.current_level);
    if (w.current_level == 1) archive_slot_unload(7);
    level_player_words_clear();
    s.pauseState = 0;
    Text::ResetState();
    s.vsEndWord = 0;
    s.starSaveStep = 0;
    s.starSaveByte = 0;
    s.starSaveFlag2 = 0;
    s.starSaveFlag = 0;
    if (w.versus_mode == 1) {
        Sound::SetPlayerSetting(2, 2);
        Sound::SetPlayerSetting(3, 1);
    }
    return 1;
}

// ---- The fader-wipe pool ----

namespace {
// The array allocation's header: the element size and the count.
struct WipePoolHeader {
    u32 elementBytes;
    u32 count;
};
static_assert(sizeof(WipePoolHeader) == 8);
}  // namespace

void stage_wipe_pool_create(int list) {
    auto* header = static_cast<WipePoolHeader*>(
        Memory::AllocFromHeap(sizeof(WipePoolHeader) + kStageWipes * sizeof(FaderWipe), 4, nullptr));
    if (!header) return;
    *header = {sizeof(FaderWipe), kStageWipes};
    auto* wipes = reinterpret_cast<FaderWipe*>(header + 1);
    const u16* ids = game_wipe_mesh_file_ids(list);
    for (int i = 0; i < kStageWipes; ++i) {
        FaderWipe_Construct(&wipes[i]);
        if (ids) Model::LoadAndSetFile(reinterpret_cast<Model*>(wipes[i].model), ids[i], 0, 0);
    }
    game_fader_wipe_pool_word() = p32_narrow(wipes);
}

void stage_wipe_pool_destroy() {
    u32& word = game_fader_wipe_pool_word();
    auto* wipes = p32_widen<FaderWipe>(word);
    if (!wipes) return;
    auto* header = reinterpret_cast<WipePoolHeader*>(wipes) - 1;
    const u32 count = header->count <= kStageWipes ? header->count : kStageWipes;
    for (u32 i = count; i-- > 0;) slot_call<fader_slot::Destroy>(static_cast<Fader*>(&wipes[i]));
    Memory::FreeToHeap(header, nullptr);
    word = 0;
}

// The Stage's own teardown by its C entry, as the seat's slot 3 calls it.
s32 Stage_CleanupResources(Stage* stage) { return stage->CleanupResources(); }

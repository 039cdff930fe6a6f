/*
 * Runs three sorts of level object: item tags hidden in brick blocks, the cannon hatch and plain
 * static meshes. A tag attaches itself to a nearby brick on its first frame and waits for
 * item_tag_released_set; its next Behavior then runs the content routine and destroys the tag. The
 * hatch sinks and slides away after Open, or starts open from the save word, and then loses its
 * collision. The static meshes load by model index and have their collision switched by range. All
 * three note the files they took in filesHeld, and CleanupResources gives them back by those bits.
 */
#include "src/actors/common/item_tags.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound_game_services.h"
#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/level_common_seats.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/framework/brick_block.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/files/shared_file.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kAttachRange = 0x31FFF;  // within 50.0
constexpr u16 kNoSlot = 0xFFFF;
constexpr u32 kMarkerParam = 80, kSilverStarFlag = 0x10;
constexpr u16 kShellTimer = 180;
constexpr fx32 kMeshScale = 409;
constexpr fx32 kSinkStep = kOne, kSlideStep = 2 * kOne, kSlideFrom = 10 * kOne, kOpenAllAt = 200 * kOne;
constexpr u32 kOpenSound = 71;
constexpr int kListSteps = 4096;

// ---- The tags ----

// The content's height above the tag, by kind (the game data's four under
// item_tag.content_heights; none without them).
Vec3 content_point(const BrickBlock* t) {
    const fx32* heights = data_binding<const fx32>("item_tag.content_heights");
    const fx32 above = heights && t->kind < kItemTagKinds ? heights[t->kind] : 0;
    return {t->position.x, t->position.y + above, t->position.z};
}

dActor_c* spawn(BrickBlock* t, u16 id, u32 param) {
    const Vec3 at = content_point(t);
    fBase_c* made = Actor::Spawn(id, param, &at, t->rotation, t->area, kNoSlot);
    return made ? static_cast<dActor_c*>(made) : nullptr;
}

// The model a tag keeps loaded for what it lets out: the content class's own
// record (the shell's by parameter 0, as it is spawned).
SharedFilePtr* model_file(const BrickBlock* t) {
    // InitResources loads and CleanupResources releases through this same switch, so kind must not
    // change in between.
    switch (t->kind) {
        case kTagOneUp: return mushroom_model_file(kProfileOneUp, false);
        case kTagGiantMushroom: return mushroom_model_file(kProfileMegaMushroom, false);
        case kTagShell: return tarrak_shell_model_file(0);
        default: return nullptr;
    }
}

// The two shared block models a silver-star tag holds.
SharedFilePtr* shared_block(int which) { return shared_block_model_handle(which); }

const BgActorFiles* cannon_hatch_files() { return data_binding<const BgActorFiles>("cannon_hatch.files"); }

// The first brick block within reach.
daObjBlockL_c* brick_near(const BrickBlock* t) {
    // Takes the first match in list order, which need not be the nearest; the step limit ends the
    // walk if the list loops.
    int steps = 0;
    for (ActorListNode* n = actor_list_head(); n && steps < kListSteps; n = n->next.get(), ++steps) {
        dActor_c* a = n->owner.get();
        if (!a || a->profileId < kProfileBrickBlock || a->profileId > kProfileBlackBrickBlock) continue;
        // The limit is one step under 50.0 (0x32000), so this test means less than 50.0.
        if (Vec3::Dist(&a->position, &t->position) <= kAttachRange)
            return static_cast<daObjBlockL_c*>(static_cast<dBgActor_c*>(a));
    }
    return nullptr;
}

// ---- The hatch and the static mesh objects ----

void unregister(dBgActor_c* a) {
    if (dBgW::IsRegistered(&a->mesh)) dBgW::Unregister(&a->mesh);
}

bool take_model_and_mesh(dBgActor_c* a, const BgActorFiles* f, fx32 scale, u8* held) {
    if (!f || !f->model || !f->kcl) return false;
    // A model that does not load leaves bit 0 clear and the object still goes on; a missing
    // record, model entry or kcl refuses it.
    if (void* data = model_loadfile(f->model.get())) {
        model_setfile(reinterpret_cast<Model*>(a->model), data, 1, -1);
        *held |= 1;
    }
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
    return dBgActor_c_TakeMesh(a, f, scale, held);
}

void move_mesh(dBgActor_c* a) {
    dBgActor_c::UpdateModelMatrix(a);
    if (dBgW::IsRegistered(&a->mesh)) dBgActor_c::UpdateClsnTransform(a);
}

bool versus() { return game_level_words().versus_mode != 0; }

struct StaticMeshRow {
    u16 id;
    fx32 scale;
    fx32 keptWithin;
};
// The position in this table is also the index into static_mesh.files, so both must keep one
// order: id 298 is index 3 and uses the fourth record. A scale of 409 is about 0.1.
constexpr StaticMeshRow kStaticMesh[kStaticMeshIndexes] = {
    {61, kOne, 1536 * kOne},       {59, kMeshScale, 1536 * kOne}, {49, kOne, 2304 * kOne},
    {298, kMeshScale, 1536 * kOne}, {340, kMeshScale, 768 * kOne}, {341, kMeshScale, 768 * kOne},
};

// The static mesh objects' three-word records by model index (the game
// data's under static_mesh.files).
DataTable<const BgActorFiles> static_mesh_file_table() { return data_table<const BgActorFiles>("static_mesh.files"); }

const BgActorFiles* static_mesh_files(const WarpPipe* w) {
    const DataTable<const BgActorFiles> t = static_mesh_file_table();
    if (t.rows && w->modelIndex < t.count) return t.rows + w->modelIndex;
    std::fprintf(stderr, "[static mesh] actor %u: model index %u is past the %u records of the file table: not built\n",
                 unsigned(w->profileId), unsigned(w->modelIndex), unsigned(t.rows ? t.count : 0));
    return nullptr;
}

}  // namespace

// ---- BrickBlock ----

void item_tag_state_seat(StateTable<StateMemberFn>& table) {
    // A table that already has rows is left as it is, so repeated calls bind once.
    if (table.rows) return;
    item_tag_state_mount();
    state_table_bind(table, item_tag_state_cells());
}

s32 BrickBlock::InitResources() {
    // The low seven bits are the star number, with 0x7F read as 0; parameter 0x83 gives star 3.
    const u8 star = u8(param & 0x7F);
    starNumber = star == 0x7F ? 0 : star;
    // The offset from the first tag's profile id is the kind; an id just below the first wraps to
    // 255 and is refused.
    kind = u8(profileId - kProfileFirstTag);
    if (kind >= kItemTagKinds) return 0;
    slot = 0xFF;
    if (kind == kTagSilverStar) {
        for (int i = 0; i < 2; ++i)
            if (SharedFilePtr::Load(shared_block(i))) filesHeld |= u8(1 << i);
        // Comes after starNumber is set because Take is given it; the other kinds keep 0xFF in
        // slot.
        slot = u8(SlotTable12::Take(this, starNumber, 1));
    } else if (SharedFilePtr* f = model_file(this)) {
        if (SharedFilePtr::LoadBMD(f)) filesHeld |= 1;
    }
    return 1;
}

s32 BrickBlock::CleanupResources() {
    // The bits mean different files by kind, two shared blocks for a silver star and one model for
    // the rest, so this repeats the branch of InitResources.
    if (kind == kTagSilverStar) {
        for (int i = 0; i < 2; ++i)
            if (filesHeld & (1 << i)) SharedFilePtr::Release(shared_block(i));
    } else if (filesHeld & 1) {
        if (SharedFilePtr* f = model_file(this)) SharedFilePtr::Release(f);
    }
    filesHeld = 0;
    return 1;
}

s32 BrickBlock::Behavior() {
    if (!attached) {
        daObjBlockL_c* brick = brick_near(this);
        // A tag with no brick in reach has nothing to hold it, so it goes on its first frame.
        if (!brick) {
            MarkForDestruction();
            return 1;
        }
        brick->contents = this;
        attached = 1;
        return 1;
    }
    if (!released) return 1;
    // The kind's routine through its cell.
    BrickBlock_row::states::RunState(this);
    // Destroyed straight after the routine, so the content comes out once.
    MarkForDestruction();
    return 1;
}

// The argument, not the member of the same name, chooses the content.
s32 BrickBlock::Release(int kind) {
    switch (kind) {
        case kTagOneUp: spawn(this, kProfileOneUp, 0); break;
        case kTagGiantMushroom: spawn(this, kProfileMegaMushroom, 0); break;
        case kTagShell:
            if (dActor_c* shell = spawn(this, kProfileTarrakShell, 0)) shell_timer_set(shell, kShellTimer);
            break;
        case kTagSilverStar: {
            SlotTable12::Release(&slot);
            dActor_c* marker = spawn(this, kProfileStarMarker, kMarkerParam);
            // The star number shares the word with flag 0x10: star 3 is passed as 0x13.
            dActor_c* star = spawn(this, kProfileSilverStar, starNumber | kSilverStarFlag);
            // Marker and star are linked to each other only when both were spawned; one alone
            // stays unlinked.
            if (marker && star) {
                silver_star_link_marker(star, marker->serialId);
                dActor_c::LinkTarget(marker, star);
            }
            break;
        }
        default: break;
    }
    return 1;
}

void item_tag_released_set(dActor_c* tag) { static_cast<BrickBlock*>(tag)->released = 1; }
bool brick_block_tag_attached(const BrickBlock* t) { return t->attached && !t->released; }
u32 brick_block_tag_cell(const BrickBlock* t) { return t->kind; }


// ---- daObjCannonShutter_c ----

s32 daObjCannonShutter_c::InitResources() {
    if (!take_model_and_mesh(this, cannon_hatch_files(), kMeshScale, &filesHeld)) return 0;
    start = position;
    const u32* cannons = save_cannon_word();
    const int course = GetCourseOfLevel(game_current_level());
    // Only courses 0 to 31 have a bit in the word, and a larger shift would be undefined. Course 4
    // tests 0x10; a set bit starts the hatch open.
    if (cannons && course >= 0 && course < 32 && (*cannons & (1u << course))) open = 1;
    return 1;
}

s32 daObjCannonShutter_c::CleanupResources() {
    unregister(this);
    dBgActor_c_ReleaseFiles(cannon_hatch_files(), &filesHeld);
    return 1;
}

void daObjCannonShutter_c::Open() {
    Sound::PlayBank3(kOpenSound, &cameraPosition.x);
    moving = 1;
}

s32 daObjCannonShutter_c::Behavior() {
    // Once open, the hatch is no longer drawn, and its collision is present only while the closest
    // player is in giant form.
    if (open) {
        const Player* p = ClosestPlayer();
        if (p && p->mGiantForm) {
            // Closed over the cannon again, so that a giant cannot fall in.
            position = start;
            if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
            dBgActor_c::UpdateModelMatrix(this);
            dBgActor_c::UpdateClsnTransform(this);
        } else {
            unregister(this);
        }
        return 1;
    }
    if (moving) {
        const u16 yaw = rotation[1];
        // Phase 0 sinks 1.0 a frame; the distance test is strict, so the 11th frame passes 10.0
        // and starts phase 1. The hatch then slides 2.0 a frame along its yaw, about 101 frames to
        // pass 200.0.
        if (phase == 0) {
            position.y -= kSinkStep;
        } else {
            position.x += fx32((s64(kSlideStep) * sin_of(yaw)) >> 12);
            position.z += fx32((s64(kSlideStep) * cos_of(yaw)) >> 12);
        }
        if (Vec3::Dist(&position, &start) > kSlideFrom) phase = 1;
        // Passing the distance opens every hatch found by the search, this one included, so they
        // open together even if only one slid.
        if (Vec3::HorzDist(&position, &start) > kOpenAllAt)
            for (dActor_c* a = dActor_c::FindWithActorId(kProfileCannonHatch, nullptr); a;
                 a = dActor_c::FindWithActorId(kProfileCannonHatch, a))
                static_cast<daObjCannonShutter_c*>(static_cast<dBgActor_c*>(a))->open = 1;
    }
    dBgActor_c::UpdateModelMatrix(this);
    dBgActor_c::UpdateClsnByRangeIfShown(this, 0, 0);
    if (dBgW::IsRegistered(&mesh)) dBgActor_c::UpdateClsnTransform(this);
    return 1;
}

s32 daObjCannonShutter_c::Render() {
    if (open) return 1;
    // Skips the drawing only: Behavior makes no such exception, so the collision is handled as
    // usual.
    if (game_current_level() == 6 && game_current_act() == 1 && (param & 0xFF) == 1) return 1;
    if (filesHeld & 1) Model::Render(reinterpret_cast<Model*>(model), nullptr);
    return 1;
}

Model* model_member(daObjCannonShutter_c* self) { return reinterpret_cast<Model*>(self->model); }

// ---- The static mesh objects ----

u8 WarpPipe::IndexOf(u16 id) {
    for (u8 i = 0; i < kStaticMeshIndexes; ++i)
        if (kStaticMesh[i].id == id) return i;
    // This value stands for no match, and InitResources refuses the actor on it.
    return kStaticMeshIndexes;
}

s32 WarpPipe::InitResources() {
    modelIndex = IndexOf(profileId);
    if (modelIndex >= kStaticMeshIndexes) return 0;
    const BgActorFiles* f = static_mesh_files(this);
    if (!take_model_and_mesh(this, f, kStaticMesh[modelIndex].scale, &filesHeld)) return 0;
    // The high tower of level 7 stands once star 1 is collected, and never
    // while star 1 is the selected one.
    const s8 level = game_current_level();
    // The height test (3500.0) leaves lower actors with this id in place. At or above it, the
    // actor is kept only when the act is not 1 and star 1 is collected.
    if (profileId == 49 && level == 7 && position.y >= 0xDAC000 &&
        !(game_current_act() != 1 && SaveData::IsStarCollectedInLevel(level, 1)))
        return 0;
    return 1;
}

s32 WarpPipe::CleanupResources() {
    unregister(this);
    const DataTable<const BgActorFiles> t = static_mesh_file_table();
    dBgActor_c_ReleaseFiles(t.rows && modelIndex < t.count ? t.rows + modelIndex : nullptr, &filesHeld);
    return 1;
}

s32 WarpPipe::Behavior() {
    // In versus mode the mesh is kept registered at any distance; otherwise the range from the
    // table decides, such as 768.0 for index 4.
    if (versus()) {
        if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
        return 1;
    }
    const fx32 range = modelIndex < kStaticMeshIndexes ? kStaticMesh[modelIndex].keptWithin : 0;
    dBgActor_c::UpdateClsnByRangeIfShown(this, range, 0);
    return 1;
}

Model* model_member(WarpPipe* self) { return reinterpret_cast<Model*>(self->model); }

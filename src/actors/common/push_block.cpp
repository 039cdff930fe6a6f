// The pushable block: set-up, the push that never leaves its floor height, the
// secret it carries back home, its break by the giant character, drawing.
#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hal/sdat/sound.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/course_object_services.h"
#include "src/collision/bgw.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kFall = -8192, kMaxFall = -0x3C000, kCheckerSize = 0x96000, kProbeAbove = 20 * kOne;
constexpr fx32 kFastPush = 0x8000, kSlowPush = 0x4000, kAhead = 150 * kOne, kCullRange = 0x3E8000,
               kCullHeight = 0x96000, kHomeRange = 300 * kOne, kAboveHome = 150 * kOne;
constexpr u32 kPushSound = 151, kBreakEffect = 72, kBreakSound = 65;

// The block's file record, built from the game data's files and attribute
// table (its words point into the game data).
struct PushblockFiles {
    BgActorFiles record;
};
VX_IMAGE_BAND_OBJECT(PushblockFiles, vornax_band_pushblock_files, 16);

// The record: null when the game data has neither file. An attribute table
// that runs past its data is left out (the mesh takes the default attributes).
const BgActorFiles* pushblock_files() {
    SharedFilePtr* model = data_binding<SharedFilePtr>("pushblock.model_file");
    SharedFilePtr* kcl = data_binding<SharedFilePtr>("pushblock.collision_file");
    if (!model && !kcl) return nullptr;
    const DataTable<const u8> clps = data_table<const u8>("pushblock.collision_attributes");
    const ClpsTable* attributes = clps_table_within(clps.rows, clps.count);
    if (clps && !attributes) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[pushblock] the collision-attribute table runs past its data: left out\n");
        told = true;
    }
    vornax_band_pushblock_files.record = {model, kcl, attributes};
    return &vornax_band_pushblock_files.record;
}

}  // namespace

fx32 daObjPushblock_c::FloorAt(const Vec3& from) const {
    dBgCh_Gnd ground;
    dBgCh_Gnd::SetPos(&ground, &from, const_cast<daObjPushblock_c*>(this));
    return dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
}

s32 daObjPushblock_c::InitResources(daObjPushblock_c* b) {
    const BgActorFiles* files = pushblock_files();
    if (!files) return 0;
    if (SharedFilePtr* f = files->model.get()) {
        const u8 before = f->ref_count;
        void* data = SharedFilePtr::LoadBMD(f);
        if (f->ref_count > before) b->filesHeld |= 1;
        if (!data || !reinterpret_cast<Model*>(b->model)->Model::DoSetFile(data, 1, -1)) return 0;
    }
    dBgActor_c::UpdateModelMatrix(b);
    dBgActor_c::UpdateClsnTransform(b);
    if (!files->kcl || !dBgActor_c_TakeMesh(b, files, kOne, &b->filesHeld)) return 0;
    b->gravity = kFall;
    b->terminalVelocity = kMaxFall;
    dBgCh_Actr::Setup(&b->checker, b, kCheckerSize, kCheckerSize, 0, 0);
    b->floorY = b->FloorAt({b->position.x, b->position.y + kProbeAbove, b->position.z});
    b->homePos = b->position;
    return 1;
}

s32 daObjPushblock_c::CleanupResources(daObjPushblock_c* b) {
    if (dBgW::IsRegistered(&b->mesh)) dBgW::Unregister(&b->mesh);
    dBgActor_c_ReleaseFiles(pushblock_files(), &b->filesHeld);
    return 1;
}

s32 daObjPushblock_c::OnPushed(daObjPushblock_c* b, Player* pusher) {
    if (!pusher) return 0;
    b->motionAngle[1] = pusher->rotation[1];
    b->horzSpeed = pusher->param == 2 ? kFastPush : kSlowPush;
    return 0;
}

s32 daObjPushblock_c::Behavior(daObjPushblock_c* b) {
    if (megachar_probe(b, reinterpret_cast<void*>(uintptr_t(6144)), nullptr, nullptr,
                       reinterpret_cast<void*>(uintptr_t(kCheckerSize))))
        return 1;
    const Vec3 before = b->position;
    if (b->horzSpeed) {
        // The floor in front must be the block's own height: never off an
        // edge, never onto a step.
        const Vec3 offset{0, kAhead, kAhead};
        Vec3 front;
        Vec3::RotateYAdd(&front, &b->position, b->motionAngle[1], &offset);
        dBgCh_Gnd ground;
        dBgCh_Gnd::SetPos(&ground, &front, b);
        if (!dBgCh_Gnd::Check(&ground) || ground.height != b->floorY) b->horzSpeed = 0;
    }
    if (b->horzSpeed) {
        b->Move(nullptr);
        dBgCh_Actr::Check(&b->checker);
        dBgActor_c::UpdateModelMatrix(b);
        dBgActor_c::UpdateClsnTransform(b);
    }
    b->mesh.SetCullRange(kCullRange);
    b->mesh.SetCullHeightOffset(kCullHeight);
    if (!dBgW::IsRegistered(&b->mesh)) dBgW::Register(&b->mesh, b);
    dBgW_KcMbg::SetTransform(&b->mesh, &b->clsnMatrix, s16(b->rotation[1]));
    if (b->position.x != before.x || b->position.z != before.z)
        b->sound = Sound::PlayLoopingAt(b->sound, 3, kPushSound, &b->cameraPosition.x, 0);
    if (Vec3::HorzDist(&b->position, &b->homePos) > kHomeRange) {
        if (dActor_c* linked = b->linkedActor.get(); linked && linked->profileId == kProfileInvisibleSecret) {
            linked->position = {b->homePos.x, b->homePos.y + kAboveHome, b->homePos.z};
            static_cast<daSCoin_c*>(linked)->insideObject = 0;
        }
        b->linkedActor = nullptr;
    }
    b->horzSpeed = 0;
    return 1;
}

s32 daObjPushblock_c::Render(daObjPushblock_c* b) {
    auto* m = reinterpret_cast<Model*>(b->model);
    if (m->data.file) Model::Render(m, nullptr);
    return 1;
}

s32 daObjPushblock_c::Break(daObjPushblock_c* b) {
    dPa_c::Spawn(kBreakEffect, b->position.x, b->position.y + kAboveHome, b->position.z);
    Sound::Play(3, kBreakSound, &b->cameraPosition.x);
    b->MarkForDestruction();
    return 1;
}

s32 daObjPushblock_c::OnHitByMegaChar(daObjPushblock_c* b, Player* giant) {
    if (b->tumble) return 0;
    if (giant) giant->AwardChainBonus();
    dBgActor_c::KnockAwayByGiant(b, giant);
    return 0;
}

void pushable_block_link_secret(dActor_c* block, dActor_c* secret) {
    if (block && block->profileId == kProfilePushblock) static_cast<daObjPushblock_c*>(block)->linkedActor = secret;
}


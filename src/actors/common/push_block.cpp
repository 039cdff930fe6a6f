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
#include "src/actors/common/held_files.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bgw.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kOne = 4096;
// Fixed point, 4096 to 1.0: the fall is 2.0 a frame down to a limit of 60.0, and the probe starts
// 20.0 above the block.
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
    // One of the two files is enough to get a record here, but InitResources still refuses a block
    // without its collision file.
    SharedFilePtr* model = data_binding<SharedFilePtr>("pushblock.model_file");
    SharedFilePtr* kcl = data_binding<SharedFilePtr>("pushblock.collision_file");
    if (!model && !kcl) return nullptr;
    const DataTable<const u8> clps = data_table<const u8>("pushblock.collision_attributes");
    const ClpsTable* attributes = clps_table_within(clps.rows, clps.count);
    if (clps && !attributes) {
        // The flag limits the message to one line, since this function runs for each block's
        // set-up and clean-up.
        static bool told = false;
        if (!told) std::fprintf(stderr, "[pushblock] the collision-attribute table runs past its data: left out\n");
        told = true;
    }
    // Every block shares this one record and each call fills it again, so callers must not keep
    // changes of their own in it.
    vornax_band_pushblock_files.record = {model, kcl, attributes};
    return &vornax_band_pushblock_files.record;
}

}  // namespace

// With no ground below, the height asked from is returned, so the caller can't tell a miss from a
// floor at exactly that height.
fx32 daObjPushblock_c::FloorAt(const Vec3& from) const {
    dBgCh_Gnd ground;
    dBgCh_Gnd::SetPos(&ground, &from, const_cast<daObjPushblock_c*>(this));
    return dBgCh_Gnd::Check(&ground) ? ground.height : from.y;
}

s32 daObjPushblock_c::InitResources() {
    const BgActorFiles* files = pushblock_files();
    if (!files) return 0;
    if (SharedFilePtr* f = files->model.get()) {
        void* data = take_held_file(f, 1, &filesHeld, FileLoad::Model);
        if (!data || !reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1)) return 0;
    }
    // The collision transform has to be current before the mesh is taken with it.
    dBgActor_c::UpdateModelMatrix(this);
    dBgActor_c::UpdateClsnTransform(this);
    if (!files->kcl || !dBgActor_c_TakeMesh(this, files, kOne, &filesHeld)) return 0;
    gravity = kFall;
    terminalVelocity = kMaxFall;
    dBgCh_Actr::Setup(&checker, this, kCheckerSize, kCheckerSize, 0, 0);
    // This height is the level the block is bound to: Behavior lets a push through only where the
    // floor ahead equals it.
    floorY = FloorAt({position.x, position.y + kProbeAbove, position.z});
    homePos = position;
    return 1;
}

s32 daObjPushblock_c::CleanupResources() {
    // The mesh leaves the collision world before its file is released, otherwise the world would
    // keep a mesh whose data may be gone.
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    dBgActor_c_ReleaseFiles(pushblock_files(), &filesHeld);
    return 1;
}

// Only records the direction and speed; the next Behavior does the moving and then clears the
// speed, so the pusher has to call this every frame. Param 2 pushes at 8.0, others at 4.0.
s32 daObjPushblock_c::OnPushed(Player* pusher) {
    if (!pusher) return 0;
    motionAngle[1] = pusher->rotation[1];
    horzSpeed = pusher->param == 2 ? kFastPush : kSlowPush;
    return 0;
}

s32 daObjPushblock_c::Behavior() {
    if (megachar_probe(this, reinterpret_cast<void*>(uintptr_t(6144)), nullptr, nullptr,
                       reinterpret_cast<void*>(uintptr_t(kCheckerSize))))
        return 1;
    const Vec3 before = position;
    if (horzSpeed) {
        // The floor in front must be the block's own height: never off an
        // edge, never onto a step.
        const Vec3 offset{0, kAhead, kAhead};
        Vec3 front;
        // The probe starts 150.0 ahead in the push direction and 150.0 up, so it meets a higher
        // step as well as the floor.
        Vec3::RotateYAdd(&front, &position, motionAngle[1], &offset);
        dBgCh_Gnd ground;
        dBgCh_Gnd::SetPos(&ground, &front, this);
        // The comparison is exact: a floor that differs by even 1/4096 cancels the push.
        if (!dBgCh_Gnd::Check(&ground) || ground.height != floorY) horzSpeed = 0;
    }
    if (horzSpeed) {
        Move(nullptr);
        dBgCh_Actr::Check(&checker);
        // The matrices are rebuilt after the move because SetTransform below hands clsnMatrix to
        // the mesh; the old one would leave the collision behind the drawn block.
        dBgActor_c::UpdateModelMatrix(this);
        dBgActor_c::UpdateClsnTransform(this);
    }
    mesh.SetCullRange(kCullRange);
    mesh.SetCullHeightOffset(kCullHeight);
    if (!dBgW::IsRegistered(&mesh)) dBgW::Register(&mesh, this);
    dBgW_KcMbg::SetTransform(&mesh, &clsnMatrix, s16(rotation[1]));
    // Tests real movement rather than the push, so a block that is refused or stuck makes no
    // sound.
    if (position.x != before.x || position.z != before.z)
        sound = Sound::PlayLoopingAt(sound, 3, kPushSound, &cameraPosition.x, 0);
    // Beyond 300.0 from home, measured horizontally, a linked secret is put 150.0 above the
    // starting place and freed from the block. The link is then dropped whatever it was, so this
    // happens once.
    if (Vec3::HorzDist(&position, &homePos) > kHomeRange) {
        if (dActor_c* linked = linkedActor.get(); linked && linked->profileId == kProfileInvisibleSecret) {
            linked->position = {homePos.x, homePos.y + kAboveHome, homePos.z};
            static_cast<daSCoin_c*>(linked)->insideObject = 0;
        }
        linkedActor = nullptr;
    }
    horzSpeed = 0;
    return 1;
}

s32 daObjPushblock_c::Render() {
    auto* m = reinterpret_cast<Model*>(model);
    // InitResources accepts a block with no model file, so there may be nothing to draw.
    if (m->data.file) Model::Render(m, nullptr);
    return 1;
}

s32 daObjPushblock_c::Break() {
    dPa_c::Spawn(kBreakEffect, position.x, position.y + kAboveHome, position.z);
    Sound::Play(3, kBreakSound, &cameraPosition.x);
    MarkForDestruction();
    return 1;
}

s32 daObjPushblock_c::OnHitByMegaChar(Player* giant) {
    // A block already tumbling is ignored, so one hit does not award the chain bonus twice.
    if (tumble) return 0;
    if (giant) giant->AwardChainBonus();
    dBgActor_c::KnockAwayByGiant(this, giant);
    return 0;
}

void pushable_block_link_secret(dActor_c* block, dActor_c* secret) {
    // The profile test guards the cast, and other actors are ignored. A null secret simply clears
    // the link, which Behavior allows for.
    if (block && block->profileId == kProfilePushblock) static_cast<daObjPushblock_c*>(block)->linkedActor = secret;
}


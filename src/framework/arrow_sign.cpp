#include "src/framework/arrow_sign.h"

#include <cstdio>

#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "src/actors/common/shared_routines.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "hal/sdat/sound_game_services.h"

const ArrowSignFiles* arrow_sign_file_table() { return data_binding<const ArrowSignFiles>("arrow_sign.files"); }

namespace {

constexpr u16 kExplodingFizZot = 206;

// The row of the sign's variant; null (with one line) when there is no table.
const ArrowSignFiles* files_of(const ArrowSignRight* sign) {
    const ArrowSignFiles* rows = arrow_sign_file_table();
    if (!rows || sign->variant > 1) {
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "[arrow sign] no file table row for variant %u: the sign is not built\n",
                         unsigned(sign->variant));
            told = true;
        }
        return nullptr;
    }
    return rows + sign->variant;
}

}  // namespace

s32 ArrowSignRight::InitResources(ArrowSignRight* a) {
    if (a->profileId == 299) a->variant = 0;
    else if (a->profileId == 300) a->variant = 1;
    const ArrowSignFiles* f = files_of(a);
    if (!f) return 0;
    void* model_file = model_loadfile(f->model.get());
    model_setfile(model_member(a), model_file, 1, -1);
    a->filesHeld = 1;
    // The shadow takes the shared shadow file.
    a->shadow.InitCylinder();
    dBgActor_c::UpdateModelMatrix(a);
    dBgActor_c::UpdateClsnTransform(a);
    Mtx43::LoadRotationY(&a->shadowMatrix, a->rotation[1]);
    a->shadowMatrix.m[3][0] = a->position.x >> 3;
    a->shadowMatrix.m[3][1] = a->position.y >> 3;
    a->shadowMatrix.m[3][2] = a->position.z >> 3;
    return dBgActor_c_TakeMesh(a, f, 409, &a->filesHeld) ? 1 : 0;
}

s32 ArrowSignRight::Behavior(ArrowSignRight* a) {
    if (dBgActor_c::TumbleAfterMegaHit(a, -0x2000, 0, 0, 0x96000)) return 1;
    a->mesh.SetCullHeightOffset(0xC0000);
    a->mesh.SetCullRange(0xE0000);
    dBgActor_c::UpdateShadow(a, &a->shadow, &a->shadowMatrix, 0x10E000, 0x64000, 0x46000, 15);
    dBgActor_c::UpdateClsnByRangeIfShown(a, 0x600000, 0);
    return 1;
}

s32 ArrowSignRight::Render(ArrowSignRight* a) {
    Model* model = model_member(a);
    Model::Render(model, nullptr);
    return 1;
}

s32 ArrowSignRight::CleanupResources(ArrowSignRight* a) {
    if (dBgW::IsRegistered(&a->mesh)) dBgW::Unregister(&a->mesh);
    if (a->filesHeld) dBgActor_c_ReleaseFiles(files_of(a), &a->filesHeld);
    return 1;
}

// ---- The slots of the seat ----

// Only the exploding FizZot breaks a sign; any other attack leaves it standing.
s32 ArrowSignRight::OnAttacked1(ArrowSignRight* self, Player* attacker) {
    const auto* a = reinterpret_cast<const dActor_c*>(attacker);
    if (a && a->profileId == kExplodingFizZot) Break(self);
    return 0;
}
// The giant character counts the sign toward its chain bonus and knocks it
// over: it starts its tumble, turned away from the giant, and breaks apart
// when the countdown runs out. A sign already tumbling keeps its countdown.
s32 ArrowSignRight::OnHitByMegaChar(ArrowSignRight* self, Player* player) {
    if (self->tumble) return 0;
    if (player) player->AwardChainBonus();
    Sound::PlayBank3(30, &self->cameraPosition.x);
    self->tumble = 1;
    self->tumbleCountdown = kArrowSignTumbleFrames;
    if (player) {
        const auto* giant = reinterpret_cast<const dActor_c*>(player);
        self->motionAngle[1] = static_cast<u16>(Vec3_HorzAngle(&giant->position, &self->position));
    }
    return 0;
}
// The sign's own break: effect 14 and the dust burst 40.0 above it, sound 65,
// and it goes.
s32 ArrowSignRight::Break(ArrowSignRight* self) {
    Vec3 at = self->position;
    at.y += 40 * 4096;
    dPa_c::Spawn(14, at.x, at.y, at.z);
    SpawnDustBurst(&at);
    Sound::PlayBank3(65, &self->cameraPosition.x);
    self->MarkForDestruction();
    return 0;
}
// The shadow model, then the dBgActor_c members and base.
void ArrowSignRight::Destroy(ArrowSignRight* self) {
    self->shadow.Destroy();
    dBgActor_c_Destroy(self);
}
Model* model_member(ArrowSignRight* self) { return reinterpret_cast<Model*>(self->model); }

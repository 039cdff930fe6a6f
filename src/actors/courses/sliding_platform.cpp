// The sliding platform (SlidingPlatform, seven profiles): slides along one
// heading at 10.0 a frame for its profile's run length, pauses 15 frames,
// and slides back; what stands on it rides along.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "src/actors/common/mesh_rider.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/collision/bgw.h"

namespace {

constexpr fx32 kWhole = 4096;
constexpr fx32 kSlideSpeed = 10 * kWhole;
constexpr fx32 kSmallScale = 409;  // 0.1
constexpr u32 kFullSizeVariant = 6;

struct Profile {
    u16 id;
    u8 variant;
};
constexpr Profile kProfiles[kSlidingPlatformVariants] = {{138, 0}, {154, 1}, {155, 2},                 {124, 3},
                                                         {147, 4}, {146, 5}, {kProfileSlidingPlatformFrt, 6}};

u8 variant_of(u16 id) {
    for (const Profile& p : kProfiles)
        if (p.id == id) return p.variant;
    return 0;
}

u16 run_length(u32 variant) {
    const DataTable<const u16> t = data_table<const u16>("sliding_platform.run_lengths");
    return variant < t.count ? t[variant] : 0;
}

s16 heading_offset(u32 variant) {
    const DataTable<const s16> t = data_table<const s16>("sliding_platform.heading_offsets");
    return variant < t.count ? t[variant] : 0;
}

}  // namespace

const BgActorFiles* sliding_platform_files(u32 variant) { return bg_actor_variant_files<SlidingPlatform_row>(variant); }

s32 SlidingPlatform::InitResources(SlidingPlatform* p) {
    p->variant = variant_of(p->profileId);
    const BgActorFiles* files = sliding_platform_files(p->variant);
    if (!files) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "[sliding platform] this build's tables give no platform files: not built\n");
        told = true;
        return 0;
    }
    void* data = SharedFilePtr::LoadBMD(files->model.get());
    if (!data) return 0;
    p->filesHeld |= 1;
    reinterpret_cast<Model*>(p->model)->Model::DoSetFile(data, 1, -1);
    const u16 yaw = p->rotation[1];
    p->motionAngle[1] = u16(yaw + (p->rotation[0] != 0 ? p->rotation[0] : u16(heading_offset(p->variant))));
    p->runCounter = run_length(p->variant);
    p->spawnPosition = p->position;
    p->horzSpeed = kSlideSpeed;
    dBgActor_c::UpdateModelMatrix(p);
    dBgActor_c::UpdateClsnTransform(p);
    if (!dBgActor_c_TakeMesh(p, files, p->variant == kFullSizeVariant ? kWhole : kSmallScale, &p->filesHeld))
        return 0;
    p->mesh.SetCarryCallback(&MeshRider_CarryPoint);
    return 1;
}

s32 SlidingPlatform::CleanupResources(SlidingPlatform* p) {
    if (dBgW::IsRegistered(&p->mesh)) dBgW::Unregister(&p->mesh);
    dBgActor_c_ReleaseFiles(sliding_platform_files(p->variant), &p->filesHeld);
    return 1;
}

s32 SlidingPlatform::Behavior(SlidingPlatform* p) {
    // The base's byte timer counts the pause at each end.
    if (DecIfAbove0_Byte(&p->tumbleCountdown) == 0) {
        if (DecIfAbove0_Short(&p->runCounter) != 0) {
            p->Move(nullptr);
        } else {
            p->runCounter = run_length(p->variant);
            p->motionAngle[1] = u16(p->motionAngle[1] - 0x8000);
            p->tumbleCountdown = kSlidingPlatformPause;
        }
    }
    dBgActor_c::UpdateModelMatrix(p);
    if (dBgActor_c::UpdateClsnByRange(p, 0, 0)) dBgActor_c::UpdateClsnTransform(p);
    return 1;
}

s32 SlidingPlatform::Render(SlidingPlatform* p) {
    auto* m = reinterpret_cast<Model*>(p->model);
    if (m->data.file) Model::Render(m, nullptr);
    return 1;
}

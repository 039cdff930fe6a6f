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

// Ties an actor's profile to its variant, the index into the file sets and both data tables.
struct Profile {
    u16 id;
    u8 variant;
};
constexpr Profile kProfiles[kSlidingPlatformVariants] = {{138, 0}, {154, 1}, {155, 2},                 {124, 3},
                                                         {147, 4}, {146, 5}, {kProfileSlidingPlatformFrt, 6}};

u8 variant_of(u16 id) {
    for (const Profile& p : kProfiles)
        if (p.id == id) return p.variant;
    // An unlisted profile is treated as variant 0.
    return 0;
}

u16 run_length(u32 variant) {
    const DataTable<const u16> t = data_table<const u16>("sliding_platform.run_lengths");
    // A variant beyond the table gets a run of 0 frames, so the platform turns round at each end
    // without travelling.
    return variant < t.count ? t[variant] : 0;
}

s16 heading_offset(u32 variant) {
    const DataTable<const s16> t = data_table<const s16>("sliding_platform.heading_offsets");
    return variant < t.count ? t[variant] : 0;
}

}  // namespace

const BgActorFiles* sliding_platform_files(u32 variant) { return bg_actor_variant_files<SlidingPlatform_row>(variant); }

s32 SlidingPlatform::InitResources() {
    variant = variant_of(profileId);
    const BgActorFiles* files = sliding_platform_files(variant);
    if (!files) {
        // Shared by all platforms, so the message is printed once however many fail.
        static bool told = false;
        if (!told) std::fprintf(stderr, "[sliding platform] this build's tables give no platform files: not built\n");
        told = true;
        return 0;
    }
    void* data = SharedFilePtr::LoadBMD(files->model.get());
    if (!data) return 0;
    filesHeld |= 1;
    reinterpret_cast<Model*>(model)->Model::DoSetFile(data, 1, -1);
    const u16 yaw = rotation[1];
    // A nonzero pitch in the placement replaces the table's offset. For example, yaw 0x4000 with
    // pitch 0x2000 heads along 0x6000; the sum wraps at a full turn.
    motionAngle[1] = u16(yaw + (rotation[0] != 0 ? rotation[0] : u16(heading_offset(variant))));
    runCounter = run_length(variant);
    spawnPosition = position;
    horzSpeed = kSlideSpeed;
    dBgActor_c::UpdateModelMatrix(this);
    dBgActor_c::UpdateClsnTransform(this);
    // Variant 6 takes its collision mesh at full scale, the others at about a tenth. Both
    // transforms are brought up to date before the mesh is taken.
    if (!dBgActor_c_TakeMesh(this, files, variant == kFullSizeVariant ? kWhole : kSmallScale, &filesHeld))
        return 0;
    mesh.SetCarryCallback(&MeshRider_CarryPoint);
    return 1;
}

s32 SlidingPlatform::CleanupResources() {
    if (dBgW::IsRegistered(&mesh)) dBgW::Unregister(&mesh);
    // filesHeld tells which files were really taken, so this also serves a set-up that stopped
    // halfway.
    dBgActor_c_ReleaseFiles(sliding_platform_files(variant), &filesHeld);
    return 1;
}

s32 SlidingPlatform::Behavior() {
    // The base's byte timer counts the pause at each end.
    if (DecIfAbove0_Byte(&tumbleCountdown) == 0) {
        if (DecIfAbove0_Short(&runCounter) != 0) {
            Move(nullptr);
        } else {
            // The same length is loaded for the way back, so the run ends where it started.
            runCounter = run_length(variant);
            // Half a turn, wrapping in 16 bits: 0x4000 becomes 0xC000 and then 0x4000 again, so
            // the heading gathers no error.
            motionAngle[1] = u16(motionAngle[1] - 0x8000);
            tumbleCountdown = kSlidingPlatformPause;
        }
    }
    dBgActor_c::UpdateModelMatrix(this);
    // The collision transform is refreshed only when the range check asks for it, while the
    // model's matrix is rebuilt every frame, pauses included.
    if (dBgActor_c::UpdateClsnByRange(this, 0, 0)) dBgActor_c::UpdateClsnTransform(this);
    return 1;
}

s32 SlidingPlatform::Render() {
    auto* m = reinterpret_cast<Model*>(model);
    if (m->data.file) Model::Render(m, nullptr);
    return 1;
}

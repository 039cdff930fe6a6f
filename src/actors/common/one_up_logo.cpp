// The one-up logo: set-up with its frame, the hop and its one bounce, riding
// on an actor, drawing after its delay.
#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/common/held_files.h"
#include "src/actors/common/small_objects.h"
#include "src/particle/particle_manager.h"
#include "src/player/player_services.h"

namespace {

constexpr fx32 kRise = 0x14000, kBounce = 0xF000, kFall = -8192, kMaxFall = -0x32000;
constexpr u32 kVanishEffect = 210, kLastFrame = 7;

}  // namespace

u32 OneUpLogo::FrameOf(u32 param) {
    // Parameter 0 is not a chain count: it shows the first frame rather than
    // frame -1.
    if (param == 0) return 0;
    return param <= 8 ? param - 1 : kLastFrame;
}

s32 OneUpLogo::InitResources() {
    if (SharedFilePtr* f = data_binding<SharedFilePtr>("one_up_logo.model_file")) {
        void* data = take_held_file(f, 1, &filesHeld, FileLoad::Model);
        if (!data || !model.Model::DoSetFile(data, 1, -1)) return 0;
    }
    const u32 frame = FrameOf(param);
    if (SharedFilePtr* f = data_binding<SharedFilePtr>("one_up_logo.texture_file")) {
        void* data = take_held_file(f, 2, &filesHeld, FileLoad::Bytes);
        if (data && model.data.file) sequence.SetAnim(data, 0, 0, frame);
    }
    sequence.anim.frame = fx32(frame << 12);
    homePos = position;
    velocity.y = kRise;
    gravity = kFall;
    terminalVelocity = kMaxFall;
    return 1;
}

s32 OneUpLogo::CleanupResources() {
    if (filesHeld & 1)
        if (SharedFilePtr* f = data_binding<SharedFilePtr>("one_up_logo.model_file")) SharedFilePtr::Release(f);
    if (filesHeld & 2)
        if (SharedFilePtr* f = data_binding<SharedFilePtr>("one_up_logo.texture_file")) SharedFilePtr::Release(f);
    filesHeld = 0;
    return 1;
}

s32 OneUpLogo::Behavior() {
    if (showDelay) return 1;
    const fx32 vy = velocity.y + gravity;
    velocity.y = vy < terminalVelocity ? terminalVelocity : vy;
    position.y += velocity.y;
    if (position.y < homePos.y) {
        if (!bounced) {
            position.y = homePos.y;
            velocity.y = kBounce;
            bounced = 1;
        } else {
            dPa_c::Spawn(kVanishEffect, position.x, position.y, position.z);
            MarkForDestruction();
            return 1;
        }
    }
    Vec3 at = position;
    if (const dActor_c* ride = followId ? dActor_c::FindWithUniqueId(followId) : nullptr)
        at = {ride->position.x, ride->position.y + followOffset + (position.y - homePos.y), ride->position.z};
    Mtx43::LoadTranslation(&model.transform, at.x >> 3, at.y >> 3, at.z >> 3);
    return 1;
}

s32 OneUpLogo::Render() {
    if (showDelay) {
        --showDelay;
        return 1;
    }
    if (!model.data.file) return 1;
    if (sequence.file) TextureSequenceOps::Update(&sequence, &model.data);
    Model::Render(&model, nullptr);
    return 1;
}

// What the player that gave the life tells the logo it spawned: its delay is
// cleared, so it is drawn and hops from its next frame.
void one_up_logo_start(dActor_c* logo) {
    if (!logo || logo->profileId != kProfileOneUpLogo) return;
    static_cast<OneUpLogo*>(logo)->showDelay = 0;
}


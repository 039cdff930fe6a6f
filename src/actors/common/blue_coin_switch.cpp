/*
 * Turns a ground pound into a timed run of blue coins. The mesh's touch callback just sets
 * `pressed`, and Behavior does the rest frame by frame. It sinks the switch, and at the bottom
 * sets the event bit, starts the timer and takes the mesh out. From then on a nonzero timer keeps
 * run_timer being called, which ticks, lowers the music and destroys the actor once the music has
 * faded back.
 */
#include "src/actors/common/blue_coin_switch.h"

#include "hosting/models/model_entries.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/coin_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr fx32 kSink = 0x64000, kSinkStep = 0x14000, kMeshScale = 409, kRiderRange = 0x1F4000;
constexpr u16 kProfilePlayer = 191, kDefaultDuration = 250, kLastTicks = 45;
constexpr u32 kTickSound = 0x38, kLastTicksSound = 0x39;
constexpr s32 kLowVolume = 64, kFullVolume = 127;
constexpr fx32 kLowRate = 0xC999, kBackRate = 0x64CC, kAwayRate = 0x3F000;

Model* model_of(daObjBC_Switch_c* s) { return reinterpret_cast<Model*>(s->model); }

void unregister(daObjBC_Switch_c* s) {
    if (dBgW::IsRegistered(&s->mesh)) dBgW::Unregister(&s->mesh);
}

void update_matrix(daObjBC_Switch_c* s) {
    Matrix4x3& m = s->ModelMatrix();
    Mtx43::LoadRotationY(&m, s->rotation[1]);
    m.m[3][0] = s->position.x >> 3;
    m.m[3][1] = s->position.y >> 3;
    m.m[3][2] = s->position.z >> 3;
}

// The pressed switch's time: the tick, the lowered music, the end step.
void run_timer(daObjBC_Switch_c* s) {
    const u16 left = DecIfAbove0_Short(&s->timer);
    if (left > 0) {
        // On the one frame at 45 the handle is dropped, so the other tick sound starts afresh at
        // 44.
        if (left == kLastTicks)
            switch_tick_sound_drop(s);
        else
            switch_tick_sound(s, left < kLastTicks ? kLastTicksSound : kTickSound);
        Sound::SetMusicFadeTarget(kLowVolume, kLowRate);
        // With 1 set, the next call counts down to 0 and takes the ending below.
        if (!dActor_c::FindWithActorId(kProfileBlueCoinActor, nullptr)) s->timer = 1;
        return;
    }
    // Behavior skips this function when the timer is 0, so it is held at 1 until the fade reports
    // that it is done.
    s->timer = 1;
    if (Sound::SetMusicFadeTarget(kFullVolume, kBackRate)) dActor_c::DestroyForLevelPart(s);
}

}  // namespace

// A byte of 30 gives 300 frames; the largest, 254, gives 2540.
u16 daObjBC_Switch_c::DurationOf(u8 byte) { return byte == 0 || byte == 0xFF ? kDefaultDuration : u16(byte * 10); }

s32 daObjBC_Switch_c::InitResources() {
    const BgActorFiles* f = data_binding<const BgActorFiles>("blue_coin_switch.files");
    if (!f) return 0;
    if (void* data = model_loadfile(f->model.get())) {
        model_setfile(model_of(this), data, 1, -1);
        filesHeld |= 1;
    }
    eventBit = u8(param & 0xF);
    update_matrix(this);
    u8 held = filesHeld;
    const bool meshed = dBgActor_c_TakeMesh(this, f, kMeshScale, &held);
    // Stored before the failure return, so that CleanupResources knows which files were taken.
    filesHeld = held;
    if (!meshed) return 0;
    mesh.SetTouchCallback(&OnRider);
    pressed = 0;
    sunkY = position.y - kSink;
    homeArea = area;
    duration = DurationOf(u8(param >> 8));
    return 1;
}

s32 daObjBC_Switch_c::CleanupResources() {
    unregister(this);
    dBgActor_c_ReleaseFiles(data_binding<const BgActorFiles>("blue_coin_switch.files"), &filesHeld);
    return 1;
}

void daObjBC_Switch_c::OnRider(dBgW*, dActor_c* owner, dActor_c* toucher) {
    if (!owner || !toucher || toucher->profileId != kProfilePlayer) return;
    if (Player_IsGroundPounding(static_cast<const Player*>(toucher))) static_cast<daObjBC_Switch_c*>(owner)->pressed = 1;
}

s32 daObjBC_Switch_c::Behavior() {
    if (pressed) {
        // This overwrites the area, which is why InitResources saved it in homeArea.
        area = s8(-1);
        if (!IsAreaShowing(homeArea)) Sound::SetMusicFadeTarget(kFullVolume, kAwayRate);
        // 100.0 at 20.0 a frame takes five frames. Once the height is exactly sunkY this block is
        // closed, so the event bit and the timer are set once; Render also stops drawing there.
        if (position.y > sunkY) {
            position.y -= kSinkStep;
            if (position.y <= sunkY) {
                position.y = sunkY;
                SetEventBit(eventBit);
                timer = duration;
                unregister(this);
                SpawnSmokePuffAtActor(this);
            }
        }
        if (timer) run_timer(this);
    }
    update_matrix(this);
    if (dBgActor_c::UpdateClsnByRange(this, kRiderRange, 0)) dBgActor_c::UpdateClsnTransform(this);
    return 1;
}

s32 daObjBC_Switch_c::Render() {
    if ((filesHeld & 1) && position.y > sunkY) Model::Render(model_of(this), nullptr);
    return 1;
}

// During the final fade this still answers 1, as the timer is held there.
u16 blue_coin_switch_frames_left(dActor_c* blue_switch) {
    return blue_switch && blue_switch->profileId == kProfileBlueCoinSwitch
               ? static_cast<daObjBC_Switch_c*>(blue_switch)->timer
               : 0;
}

Model* model_member(daObjBC_Switch_c* self) { return model_of(self); }

#include "src/actors/common/number.h"

#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/spawn_services.h"
#include "src/actors/common/star_services.h"
#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"

namespace {

constexpr fx32 kHopSpeed = 0x14000, kSecondHopSpeed = 0xF000;  // 20.0 and 15.0
constexpr fx32 kHopGravity = -0x2000, kHopTerminal = -0x32000;
constexpr u32 kVanishEffect = 210;
constexpr u16 kStarCollectTimer = 100;

// A star in its raise row with its timer at 100: a collection is being shown.
bool star_being_collected() {
    if (!PowerStar::Frozen()) return false;
    for (u16 id : {kProfileStar, kProfileSilverStarActor})
        for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a)) {
            const PowerStar* s = static_cast<const PowerStar*>(a);
            if (s->state == kStarRaise && s->frameCount == kStarCollectTimer) return true;
        }
    return false;
}

}  // namespace

SharedFilePtr* number_style_file(bool second_style) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("number.style_files");
    return files ? &files[second_style ? 1 : 0] : nullptr;
}

SharedFilePtr* number_digit_file(bool second_style) {
    SharedFilePtr* files = data_binding<SharedFilePtr>("number.digit_files");
    return files ? &files[second_style ? 1 : 0] : nullptr;
}

u32 Number::DigitFrame(u32 param) { return ((param & 15) % 10) << 12; }

// The number holds a reference on each of its style's two files exactly while
// its model (the model file) and its digit sequence (the texture list) hold
// the file: a reference a set-up did not keep is given back at once.
s32 Number::InitResources() {
    const bool second = (param & kNumberSecondStyle) != 0;
    SharedFilePtr* list_file = number_digit_file(second);
    void* list = list_file ? BMD::RelocateTextureList(list_file) : nullptr;
    SharedFilePtr* model_file = number_style_file(second);
    void* data = model_file ? SharedFilePtr::LoadBMD(model_file) : nullptr;
    if (!data || !model.Model::DoSetFile(data, 0, -1)) {
        model.data.file = nullptr;
        if (data) SharedFilePtr::Release(model_file);
        if (list) SharedFilePtr::Release(list_file);
        return 0;
    }
    if (list) {
        BTP::BindToModel(data, list);
        // The digit is a frame of the sequence; a list (a file a mod may
        // replace) without that frame leaves the model's own pictures.
        const u32 digit = DigitFrame(param) >> 12;
        const u32 frames = btp_is_checked(list) ? *static_cast<const u16*>(list) : 0;
        if (digit < frames) {
            digits.SetAnim(list, 0, 0x1000, digit);
        } else {
            std::fprintf(stderr, "[number] the digit list of file id %#x has %u frame(s), none for digit %u\n",
                         list_file->file_id, frames, digit);
            SharedFilePtr::Release(list_file);
        }
    }
    startPos = position;
    linkId = 0;
    linkOffset = 0;
    delay = 0;
    phase = 0;
    velocity.y = kHopSpeed;
    gravity = kHopGravity;
    terminalVelocity = kHopTerminal;
    return 1;
}

s32 Number::CleanupResources() {
    const bool second = (param & kNumberSecondStyle) != 0;
    if (digits.file.get())
        if (SharedFilePtr* f = number_digit_file(second)) SharedFilePtr::Release(f);
    if (model.data.file.get())
        if (SharedFilePtr* f = number_style_file(second)) SharedFilePtr::Release(f);
    digits.file = nullptr;
    return 1;
}

s32 Number::Behavior() {
    if (delay) return 1;
    velocity.y += gravity;
    if (velocity.y < terminalVelocity) velocity.y = terminalVelocity;
    position.y += velocity.y;
    if (position.y < startPos.y) {
        if (phase == 0) {
            position.y = startPos.y;
            velocity.y = kSecondHopSpeed;
            phase = 1;
        } else {
            dPa_c::SpawnOrMove(0, kVanishEffect, position.x, position.y, position.z, nullptr, nullptr);
            MarkForDestruction();
        }
    }
    UpdateMatrix();
    return 1;
}

void Number::UpdateMatrix() {
    Vec3 at = position;
    if (linkId)
        if (const dActor_c* rider = dActor_c::FindWithUniqueId(linkId)) {
            at.x = rider->position.x;
            at.z = rider->position.z;
            at.y = linkOffset + rider->position.y + (position.y - startPos.y);
        }
    Matrix4x3& m = model.transform;
    m = {};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 0x1000;
    m.m[3][0] = at.x >> 3;
    m.m[3][1] = at.y >> 3;
    m.m[3][2] = at.z >> 3;
}

s32 Number::Render() {
    if (star_being_collected()) {
        MarkForDestruction();
        return 1;
    }
    if (delay) {
        --delay;
        return 1;
    }
    if (digits.file.get()) TextureSequenceOps::Update(&digits, &model.data);
    static const fx32 kWhole[3] = {0x1000, 0x1000, 0x1000};
    Model::Render(&model, kWhole);
    return 1;
}

// The NUMBER's profile id, as its spawners check it.
constexpr u16 kProfileNumber = 330;

// The NUMBER's link to the actor it rides on.
void number_link_actor(dActor_c* number, u32 serial_id, fx32 height) {
    if (!number || number->profileId != kProfileNumber) return;
    Number* n = static_cast<Number*>(number);
    n->linkId = serial_id;
    n->linkOffset = height;
}

// The NUMBER's link to the player it rides on.
void number_link_player(dActor_c* number, Player* player) {
    if (!number || number->profileId != kProfileNumber || !player) return;
    static_cast<Number*>(number)->linkId = player->serialId;
}

// What the NUMBER's spawner gives it: the frames it waits before it shows and
// hops.
void number_display_set(dActor_c* number, u32 value) {
    if (!number || number->profileId != kProfileNumber) return;
    static_cast<Number*>(number)->delay = static_cast<u16>(value);
}

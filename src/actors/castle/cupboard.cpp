// The recreation room's cupboard: the touch from the front, the question and
// the way to the minigame menu.
#include "src/actors/castle/cupboard.h"

#include "hosting/message/message_services.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/castle_services.h"
#include "src/actors/castle/wall_sign.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player.h"

namespace {

// Lets a player who touches the cupboard from the front answer a question that can lead to the
// minigame menu. Behavior looks for a touch on the cylinders and stores the player in reader; from
// then on Ask runs each frame until it clears reader again.
constexpr fx32 kCylRadius = 0x6E000, kCylHeight = 0x8C000;
constexpr u32 kCylFlags = 0x4800002, kTalkTouch = 0x8000000;
constexpr fx32 kOffsets[kCupboardCylinders] = {0xC8000, 0x64000, 0, -0x64000, -0xC8000};
constexpr u16 kTurn = 0x800;
constexpr u32 kYesSound = 152, kNoSound = 151, kMessageBox = 661;

fx32 mul(fx32 a, fx32 b) { return fx32((s64(a) * b + 0x800) >> 12); }

}  // namespace

s32 RecRoomCupboard::InitResources() {
    static const Vec3 none{};
    for (dCcAcPos_c& cyl : cylinders) dCcAcPos_c::InitWithOwner(&cyl, this, &none, kCylRadius, kCylHeight, kCylFlags, 0);
    PlaceCylinders();
    return 1;
}

void RecRoomCupboard::PlaceCylinders() {
    // The cylinders line up across the cupboard, a quarter turn from its yaw. Centres 100 units
    // apart with a radius of 110 leave no gap.
    const u16 side = u16(rotation[1] + 0x4000);
    for (u32 k = 0; k < kCupboardCylinders; ++k) {
        cylinders[k].position = {position.x + mul(sin_of(side), kOffsets[k]), position.y,
                                 position.z + mul(cos_of(side), kOffsets[k])};
    }
}

void RecRoomCupboard::Ask(Player* r) {
    const s32 hold = r->GetHoldKind();
    if (hold == 1) return;
    if (hold == 0) {
        // The question starts only once the player has turned to face the cupboard, 0x800 a frame.
        if (!StepAngleToward(&r->rotation[1], u16(rotation[1] - 0x8000), kTurn)) return;
        message = kCupboardMessage;
        Sound::DuckBgm();
        r->StartGrab(this, u32(kCupboardMessage), nullptr, 1, 0);
        return;
    }
    auto done = [&] {
        reader = nullptr;
        answered = 0;
    };
    // Another message is not this cupboard's question, so the reader is let go.
    if (message != kCupboardMessage) {
        done();
        return;
    }
    const TextBoxView box = text_box_view();
    if (box.answer == 1) {
        // The answer stays readable over several frames; answered limits the sound, and the box
        // for answer 2, to one time.
        if (!answered) {
            Sound::PlayBank2(kYesSound);
            answered = 1;
        }
        if (Player_IsInTalkEndIdle(r)) {
            Sound::RestoreBgmVolume();
            done();
        }
    } else if (box.answer == 2) {
        if (!answered) {
            Sound::PlayBank2(kNoSound);
            answered = 1;
            StartMessageBox(u16(kMessageBox));
        }
    } else if (!box.open) {
        // Reached once the box is closed and the answer is neither 1 nor 2.
        OpenMinigameMenu(1);
        done();
    }
}

s32 RecRoomCupboard::Behavior() {
    if (Player* r = reader.get()) {
        Ask(r);
    } else {
        for (dCcAcPos_c& cyl : cylinders) {
            // Only the first touched cylinder is considered, even if its owner is then turned
            // down.
            if (!(cyl.hitFlags & kTalkTouch)) continue;
            auto* p = static_cast<Player*>(dActor_c::FindWithUniqueId(cyl.hitOwnerId));
            if (p && p->profileId == kPlayerProfile && in_front_of(position, rotation[1], p->position) &&
                p->CanGrab(this, false))
                reader = p;
            break;
        }
    }
    PlaceCylinders();
    for (dCcAcPos_c& cyl : cylinders) {
        // Hits are cleared after they were read above, and the cylinders registered again at their
        // new places.
        dCc_c::ClearHits(&cyl);
        dCc_c::Register(&cyl);
    }
    return 1;
}


// What the probes read and drive of the sign post: its state (1 while read)
// and read step, its parameter word; the touch that asks for a read (the read
// bit 0x8000000 with the player as toucher) and the state tick that takes it.
#include "diag/probes/probe_services.h"

#include "src/actors/common/sign_post.h"
#include "src/player/player.h"

namespace {

constexpr u32 kReadTouch = 0x8000000;

SignPost* as_sign(fBase_c* a) {
    return a && a->profileId == kProfileSignPost && a->seat != 0 ? static_cast<SignPost*>(a) : nullptr;
}

}  // namespace

bool sign_view(const fBase_c* actor, TalkPartnerView* out) {
    const SignPost* s = as_sign(const_cast<fBase_c*>(actor));
    if (!s) return false;
    *out = TalkPartnerView{s32(s->state), s->readStep, s->param};
    return true;
}

void sign_arm_talk(fBase_c* actor, Player* player) {
    SignPost* s = as_sign(actor);
    if (!s || !player) return;
    s->cylinder.hitFlags |= kReadTouch;
    s->cylinder.hitOwnerId = player->serialId;
}

s32 sign_talk_step(fBase_c* actor) {
    SignPost* s = as_sign(actor);
    if (!s) return 0;
    SignPost_row::states::TickState(s);
    return s32(s->state);
}

// The reproduction of Dinnet's egg and cap handling.
#include "src/player/player_dinnet_probes.h"

#include <cstdio>
#include <cstdlib>

#include "hosting/entries/special_entries.h"
#include "platform/env.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr u32 kOnTongue = 0x20000, kInMouth = 0x40000;
constexpr int kTraceEvery = 15;

// A number of any C base (null when unset or not a number).
bool number(const char* name, long* out) {
    // Base 0 reads "0x10" as 16 and "010" as 8, and text after the digits is ignored. On false,
    // *out is not written, which is how the defaults in Switches survive an unset variable.
    const char* v = env_get(name);
    if (!v || !*v) return false;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 0);
    if (end == v) return false;
    *out = n;
    return true;
}

struct Switches {
    bool egg = false, cap = false, swallow = false;
    long first = -1, window = 1, klass = 0, cap_frame = 0, cap_char = 0;
};
const Switches& sw() {
    // The environment is read on the first call and kept, so a variable changed later has no
    // effect.
    static const Switches s = [] {
        Switches w;
        w.egg = number("VORNAX_DINNET_EGG_REPRO", &w.first) && w.first >= 0;
        // A window below 1 becomes 1, so that the arming frame itself always falls inside the
        // window.
        if (!number("VORNAX_DINNET_EGG_WIN", &w.window) || w.window < 1) w.window = 1;
        number("VORNAX_DINNET_EGG_CLASS", &w.klass);
        const char* swallow = env_get("VORNAX_DINNET_SWALLOW");
        w.swallow = swallow && *swallow && *swallow != '0';
        w.cap = number("VORNAX_DINNET_CAP", &w.cap_frame);
        number("VORNAX_DINNET_CAP_CHAR", &w.cap_char);
        return w;
    }();
    return s;
}

struct AnimView {
    const void* model = nullptr;
    u32 count = 0;
    s32 frame = 0, speed = 0;
};
AnimView view(const ModelAnim* m) {
    if (!m) return {};
    // The frame is shifted down by 12 bits to print whole frames; the speed is printed as stored.
    return {m, m->anim.count_mode, m->anim.frame >> 12, m->anim.speed};
}

void egg_window(Player* p, int frame) {
    const Switches& s = sw();
    // The target is kept by its unique id: an actor gone since is not read.
    static u32 target_id;
    static int last_step = -1, last_noctl = -1;
    // The target is looked up once, on the window's first frame. If no actor of the class exists
    // then, the id stays 0 and the rest of the window only traces and handles what is already
    // carried.
    if (frame == s.first) {
        dActor_c* armed = dActor_c::FindWithActorId(u16(s.klass), nullptr);
        target_id = armed ? armed->serialId : 0;
        std::fprintf(stderr, "[eggrepro] arm f%d p=%p enemy=%p uid=%u (class %u)\n", frame, static_cast<void*>(p),
                     static_cast<void*>(armed), unsigned(target_id), unsigned(s.klass));
    }
    dActor_c* target = target_id ? dActor_c::FindWithUniqueId(target_id) : nullptr;
    dActor_c* carried = p->mCarriedPlayer.get();
    // The hit is written again on each frame of the window until something is carried, as if the
    // attack cylinder had touched the target.
    if (!carried && target) p->mAttackCyl.hitOwnerId = target->serialId;
    // Moves the carried actor from tongue to mouth by swapping the two flags, for example 0x20001
    // to 0x40001. With the tongue bit gone, the following frames do not repeat it.
    if (s.swallow && carried && (carried->actorFlags & kOnTongue)) {
        carried->actorFlags = (carried->actorFlags & ~kOnTongue) | kInMouth;
        std::fprintf(stderr, "[eggrepro] f%d mouth-transfer on %p (b0 now 0x%x)\n", frame, static_cast<void*>(carried),
                     unsigned(carried->actorFlags));
    }
    // A line is printed when the step or the control flag changes and otherwise on every fifteenth
    // frame, which keeps the trace short without missing a transition.
    if (p->mStep == last_step && p->mIsNoControl == last_noctl && frame % kTraceEvery != 0) return;
    last_step = p->mStep;
    last_noctl = p->mIsNoControl;
    const ModelAnim* body = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    const ModelAnim* head = static_cast<const ModelAnim*>(p->mHeadModels[kDinnet].get());
    const AnimView b = view(body), h = view(head);
    std::fprintf(stderr,
                 "[eggstate] f%d step=%d f714=%d held=%p enemyb0=0x%x noctl=%d animId=%u | bodyModel=%p num=0x%x cur=%d spd=%d | m160=%p num=0x%x cur=%d spd=%d same=%d\n",
                 frame, int(p->mStep), int(p->mDinnetVariant), static_cast<void*>(carried),
                 carried ? unsigned(carried->actorFlags) : 0u, int(p->mIsNoControl),
                 unsigned(p->mAnimRow >= 0 ? p->mAnimRow / 4 : 0), b.model, unsigned(b.count), b.frame, b.speed, h.model,
                 unsigned(h.count), h.frame, h.speed, int(b.model && b.model == h.model));
}

}  // namespace

void dinnet_egg_cap_probes(int frame) {
    const Switches& s = sw();
    if (!s.egg && !s.cap) return;
    auto* p = static_cast<Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p) return;
    static bool capped;
    // The latch holds the cap to one change even if the same frame number comes in twice.
    if (s.cap && !capped && frame == s.cap_frame) {
        capped = true;
        std::fprintf(stderr, "[caprepro] f%d held=%p -> SetNewHatCharacter(%u, 0, 0)\n", frame,
                     static_cast<void*>(p->mHeldObj.get()), unsigned(s.cap_char));
        // The held object is printed before and after this call, so the two lines show whether the
        // change of character made the player let go of it.
        Player_BeginCharacterChange(p, u32(s.cap_char), 0, 0);
        std::fprintf(stderr, "[capheld] after cap: held=%d\n", p->mHeldObj.get() ? 1 : 0);
        std::fprintf(stderr, "[capchar] mCharacter=%u mHatCharacter=%u\n", unsigned(p->mCharacter),
                     unsigned(p->mHatCharacter));
    }
    // The window is half open: a first frame of 100 with 3 frames covers 100, 101 and 102. It runs
    // after the cap, so on a shared frame its trace shows the player after the change.
    if (s.egg && frame >= s.first && frame < s.first + s.window) egg_window(p, frame);
}

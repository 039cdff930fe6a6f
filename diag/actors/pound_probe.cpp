#include "diag/actors/pound_probe.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diag/actors/actor_audits.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr long kDefaultFrame = 240;
constexpr u32 kDefaultSlot = 21;

const PoundProbeSetting& setting() {
    static const PoundProbeSetting s = [] {
        const char* text = env_get("VORNAX_POUND_PROBE");
        return pound_probe_parse(text);
    }();
    return s;
}

bool g_disarmed = false;
long g_calls = 0;

// The scratch background-check record: zeroed and built afresh for each
// dispatch, as the player's collision code would report a contact.
constexpr u32 kScratchBytes = 512;
static_assert(sizeof(dBgCh_Actr) <= kScratchBytes);
alignas(16) unsigned char g_scratch[kScratchBytes];

dBgCh_Actr* fresh_scratch() {
    std::memset(g_scratch, 0, sizeof g_scratch);
    return new (g_scratch) dBgCh_Actr();
}

void contact_of(dBgPi* contact, fBase_c* actor, s32 uid) {
    contact->owner = static_cast<dActor_c*>(actor);
    contact->ownerId = static_cast<u32>(uid);
}

// The player's own dispatches of a floor and a wall contact read the
// player's checker: the scratch's contact takes its place for the call.
void dispatch_through_player(Player* player, dBgPi dBgCh_SphCrr::*which, const dBgPi& contact,
                             void (*dispatch)(Player*)) {
    dBgPi& slot = player->mWallCheck.sphere.*which;
    const dBgPi kept = slot;
    slot = contact;
    dispatch(player);
    slot = kept;
}

void returned(s32 result) {
    std::fprintf(stderr, "[pound] RETURNED %d -- the caller's frame survived the dispatch\n", result);
    std::fflush(stderr);
}

}  // namespace

PoundProbeSetting pound_probe_parse(const char* text) {
    PoundProbeSetting s{false, 0, kDefaultFrame, kDefaultSlot};
    if (!text) return s;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text, &end, 0);
    if (end == text) return s;
    s.armed = true;
    s.class_id = static_cast<u32>(id);
    if (*end == ':') {
        const char* at = end + 1;
        const long frame = std::strtol(at, &end, 0);
        if (end != at) s.frame = frame;
        if (*end == ':') {
            at = end + 1;
            const unsigned long slot = std::strtoul(at, &end, 0);
            if (end != at) s.slot = static_cast<u32>(slot);
        }
    }
    return s;
}

void pound_probe() {
    const PoundProbeSetting& s = setting();
    if (!s.armed || g_disarmed) return;
    if (++g_calls != s.frame) return;
    g_disarmed = true;
    fBase_c* actor = actor_list_find_class_count(static_cast<u16>(s.class_id)).actor;
    fBase_c* player = actor_list_find_class_count(kPlayerClassId).actor;
    const char* name = actor_class_name(s.class_id);
    if (!actor || !player) {
        std::fprintf(stderr, "[pound] frame %ld: class %u %s, player %s -- nothing to hit\n", g_calls, s.class_id,
                     actor ? "up" : "ABSENT", player ? "up" : "ABSENT");
        std::fflush(stderr);
        return;
    }
    if (s.slot == slot::OnTurnIntoEgg::index) {
        std::fprintf(stderr,
                     "[pound] frame %ld: class %u %s actor %p, player %p -- dispatching slot 19 (OnTurnIntoEgg)\n",
                     g_calls, s.class_id, name, static_cast<void*>(actor), static_cast<void*>(player));
        std::fflush(stderr);
        const u8 before = actor->shouldBeKilled;
        const s32 result = slot_call<slot::OnTurnIntoEgg>(static_cast<dActor_c*>(actor), reinterpret_cast<Player*>(player));
        std::fprintf(stderr, "[pound] RETURNED %d -- frame survived; shouldBeKilled %u -> %u\n", result, before,
                     actor->shouldBeKilled);
        std::fflush(stderr);
        return;
    }
    const s32 uid = actor_unique_id_of(actor);
    if (uid < 0) {
        std::fprintf(stderr, "[pound] class %u actor %p has no unique id\n", s.class_id, static_cast<void*>(actor));
        std::fflush(stderr);
        return;
    }
    Player* hitter = reinterpret_cast<Player*>(player);
    dBgCh_Actr* scratch = fresh_scratch();
    const u32 id = static_cast<u32>(uid);
    if (s.slot == slot::OnHitFromUnderneath::index) {
        scratch->sphere.query |= kSphCeiling;
        dBgPi* ceiling = BgCheck_CeilingInfo(scratch);
        if (!ceiling || !scratch->HitCeiling()) {
            std::fprintf(stderr, "[pound] scratch collider will not report a ceiling (res %p, flags %02x)\n",
                         static_cast<void*>(ceiling), scratch->sphere.query);
            std::fflush(stderr);
            return;
        }
        contact_of(ceiling, actor, uid);
        if (ceiling->ownerId != id) {
            std::fprintf(stderr, "[pound] ceiling ClsnID readback %u != uid %u -- the rig would dispatch on the wrong actor\n",
                         ceiling->ownerId, id);
            std::fflush(stderr);
            return;
        }
        std::fprintf(stderr,
                     "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 28 "
                     "(OnHitFromUnderneath) through func_ov002_020eeca8\n",
                     g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
        std::fflush(stderr);
        returned(BgCh_Actr_GetHitActor(scratch, hitter));
        return;
    }
    if (s.slot == slot::OnPushed::index) {
        scratch->sphere.query |= kSphWall;
        if (!scratch->HasContactFlag8()) {
            std::fprintf(stderr, "[pound] scratch collider will not report a wall (res %p, flags %02x)\n",
                         static_cast<void*>(BgCheck_WallInfo(scratch)), scratch->sphere.query);
            std::fflush(stderr);
            return;
        }
        contact_of(BgCheck_WallInfo(scratch), actor, uid);
        std::fprintf(stderr,
                     "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 25 through "
                     "func_ov002_020eee3c\n",
                     g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
        std::fflush(stderr);
        dispatch_through_player(hitter, &dBgCh_SphCrr::wall, *BgCheck_WallInfo(scratch), &Player::PushWallActor);
        returned(1);
        return;
    }
    scratch->sphere.query |= kSphFloor;
    if (!scratch->HasFloorContact()) {
        std::fprintf(stderr, "[pound] scratch collider will not report ground (res %p)\n",
                     static_cast<void*>(BgCheck_FloorInfo(scratch)));
        std::fflush(stderr);
        return;
    }
    contact_of(BgCheck_FloorInfo(scratch), actor, uid);
    std::fprintf(stderr,
                 "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 21 through "
                 "func_ov002_020ef2a4\n",
                 g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
    std::fflush(stderr);
    dispatch_through_player(hitter, &dBgCh_SphCrr::floor, *BgCheck_FloorInfo(scratch), &Player::PoundActorBelow);
    returned(1);
}

// A block is watched after a slot-28 dispatch by its state word, which is the
// block class's own and not built: nothing is watched yet.
void pound_watch() {}

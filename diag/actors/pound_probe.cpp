#include "diag/actors/pound_probe.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "diag/actors/actor_audits.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"
#include "src/framework/actor.h"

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
    // The contact dispatches of the player's collision code are not hosted
    // yet: the rig says so rather than dispatching on a record it cannot make.
    std::fprintf(stderr,
                 "[pound] frame %ld: class %u %s actor %p uid %d, player %p -- slot %u needs the player's contact "
                 "dispatch, which this build does not host; nothing dispatched\n",
                 g_calls, s.class_id, name, static_cast<void*>(actor), uid, static_cast<void*>(player), s.slot);
    std::fflush(stderr);
}

// A block is watched only after a slot-28 dispatch, which waits for the
// player's contact dispatch: nothing is watched yet.
void pound_watch() {}

/*
 * Forces one reaction on one live actor at a chosen call and reports what happened to standard
 * error. The probe counts its calls up to the chosen one, disarms itself, looks up the actor and
 * the player, and then either calls the egg reaction directly or builds a scratch collision
 * contact naming the actor and runs the ceiling, wall or floor dispatch on it. A hit from below on
 * an item block also leaves the block's unique id and a frame count in file-level state, which the
 * watch function uses up over its later calls.
 */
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
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "src/collision/bg_check.h"
#include "src/framework/actor.h"
#include "src/framework/actor_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

// The star's word at +0x438 (its collector).
u32 star_collector_word(const fBase_c* actor) {
    // The word takes four bytes from 0x438, so the type must reach at least 0x43C. The caller must
    // have checked that the actor is a star, since nothing here does.
    static_assert(sizeof(PowerStar) >= 0x43C, "the star holds the word");
    u32 word;
    std::memcpy(&word, reinterpret_cast<const u8*>(actor) + 0x438, sizeof word);
    return word;
}

constexpr long kDefaultFrame = 240;
constexpr u32 kDefaultSlot = 21;

const PoundProbeSetting& setting() {
    static const PoundProbeSetting s = [] {
        const char* text = env_get("VORNAX_POUND_PROBE");
        return pound_probe_parse(text);
    }();
    return s;
}

// Set on the chosen call before anything can fail, so the probe acts at most once per run. The
// call counter below advances only while the probe is armed and this is still false.
bool g_disarmed = false;
long g_calls = 0;

// The block watched after a hit from below: by its unique id (it may be
// deleted while it is watched), its frames left and the state last seen.
constexpr int kWatchFrames = 90;
// -1 means that no block is watched; the unique ids stored here are 0 or above.
s32 g_watched_uid = -1;
int g_watch_left = 0;
s32 g_watched_state = 0;

// The item blocks are the blocks a hit from below bumps: only they have the
// block's state, hitter and bump words the block lines print.
bool is_item_block(const fBase_c* actor) {
    // A range test: it holds only while the item block profiles are numbered consecutively between
    // these two.
    return actor->profileId >= kProfileQuestionBlock && actor->profileId <= kProfileCapBlockGarro;
}

QuestionBlock* watched_block() {
    if (g_watched_uid < 0) return nullptr;
    // Looked up again on each call rather than kept as a pointer, which would dangle once the
    // block is deleted. The class is checked again too, so the cast is made only on an item block.
    fBase_c* actor = dActor_c::FindWithUniqueId(static_cast<u32>(g_watched_uid));
    return actor && is_item_block(actor) ? static_cast<QuestionBlock*>(static_cast<dActor_c*>(actor)) : nullptr;
}

// The block's gate before a bump (the level, the closest player and its
// in-water byte), with the closest-player cache as it stood before the gate
// filled it.
void print_gate(QuestionBlock* block, const Player* hitter) {
    // Must be read before CanBeHit and ClosestPlayer run, because they may fill the cache and the
    // line would then no longer show its earlier state.
    const Player* cached = closest_player_cache().closest;
    const int open = block->CanBeHit() ? 1 : 0;
    const Player* closest = block->ClosestPlayer();
    std::fprintf(stderr,
                 "[pound]   gate   func_ov102_02149078 -> %d | level %d | cache %p | ClosestPlayer(this) %p +0x706 %u | player %p +0x706 %u\n",
                 open, game_current_level(), static_cast<const void*>(cached), static_cast<const void*>(closest),
                 closest ? closest->mInWater : 0u, static_cast<const void*>(hitter), hitter ? hitter->mInWater : 0u);
    std::fflush(stderr);
}

// The scratch background-check record: zeroed and built afresh for each
// dispatch, as the player's collision code would report a contact.
constexpr u32 kScratchBytes = 512;
static_assert(sizeof(dBgCh_Actr) <= kScratchBytes);
// Static storage for the record that is constructed in place; the assertion above fails the build
// if the type outgrows it.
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
                             void (Player::*dispatch)()) {
    dBgPi& slot = player->mWallCheck.sphere.*which;
    // The player's own contact is copied out first and put back after the call, so the made-up
    // contact lasts only for this one dispatch.
    const dBgPi kept = slot;
    slot = contact;
    (player->*dispatch)();
    slot = kept;
}

// Since the line announcing a dispatch is flushed before the call, a log that ends there without
// this line shows that the call did not come back.
void returned(s32 result) {
    std::fprintf(stderr, "[pound] RETURNED %d -- the caller's frame survived the dispatch\n", result);
    std::fflush(stderr);
}

}  // namespace

// Each number that is missing keeps its default, and the next one is still read. "0x10:300:28"
// gives class 16, call 300, slot 28; "16::25" gives class 16, slot 25 and the default call 240,
// because strtol finds no digits and leaves the end on the second colon.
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
    // The first call counts as 1, so a frame setting of 0 or below never matches and the probe
    // stays silent.
    if (++g_calls != s.frame) return;
    g_disarmed = true;
    fBase_c* actor = actor_list_find_class_count(static_cast<u16>(s.class_id)).actor;
    fBase_c* player = actor_list_find_class_count(kPlayerClassId).actor;
    const char* name = actor_class_name(s.class_id);
    // The probe is already disarmed here, so an actor that appears after the chosen call is not
    // tried again.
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
        // Taken before the dispatch, which may change the byte; the line after the call prints
        // both values.
        const u8 before = actor->shouldBeKilled;
        // A star keeps its collector at +0x438: the word the eater's dispatch must fill.
        const bool star = actor->profileId == kProfileStar;
        const u32 collector_before = star ? star_collector_word(actor) : 0;
        const s32 result = slot_call<slot::OnTurnIntoEgg>(static_cast<dActor_c*>(actor), reinterpret_cast<Player*>(player));
        std::fprintf(stderr, "[pound] RETURNED %d -- frame survived; shouldBeKilled %u -> %u\n", result, before,
                     actor->shouldBeKilled);
        if (star)
            std::fprintf(stderr, "[pound] POWER_STAR +0x438 %08x -> %08x (player is %p; a module code address there is the dropped-argument bug)\n",
                         collector_before, star_collector_word(actor), static_cast<void*>(player));
        std::fflush(stderr);
        return;
    }
    // The contact names its actor by pointer and by unique id, so an actor without an id cannot be
    // put into one.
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
        // The ceiling bit is set first, then the record is asked through its own accessors whether
        // it reports a ceiling. If it does not, the dispatch would have no contact to act on, so
        // the probe stops with a message.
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
                     "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 28 (OnHitFromUnderneath) through func_ov002_020eeca8\n",
                     g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
        std::fflush(stderr);
        QuestionBlock* block =
            is_item_block(actor) ? static_cast<QuestionBlock*>(static_cast<dActor_c*>(actor)) : nullptr;
        if (block) {
            pound_block_print("before", block);
            print_gate(block, hitter);
        }
        // Unlike the wall and floor cases, this dispatch takes the scratch record itself, so the
        // player's checker is left alone and a real result is printed.
        returned(BgCh_Actr_GetHitActor(scratch, hitter));
        if (block) {
            pound_block_print("after", block);
            g_watched_uid = uid;
            g_watch_left = kWatchFrames;
            // The watch starts from the state after the hit, so it reports only later changes; the
            // hit's own change shows between the "before" and "after" lines.
            g_watched_state = block->stateIndex;
        }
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
                     "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 25 through func_ov002_020eee3c\n",
                     g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
        std::fflush(stderr);
        dispatch_through_player(hitter, &dBgCh_SphCrr::wall, *BgCheck_WallInfo(scratch), &Player::PushWallActor);
        // PushWallActor returns nothing, so the 1 is a fixed value that only marks the return.
        returned(1);
        return;
    }
    // Every slot without a branch above ends up here, so the floor contact is also what an
    // unlisted slot number gets.
    scratch->sphere.query |= kSphFloor;
    if (!scratch->HasFloorContact()) {
        std::fprintf(stderr, "[pound] scratch collider will not report ground (res %p)\n",
                     static_cast<void*>(BgCheck_FloorInfo(scratch)));
        std::fflush(stderr);
        return;
    }
    contact_of(BgCheck_FloorInfo(scratch), actor, uid);
    std::fprintf(stderr,
                 "[pound] frame %ld: class %u %s actor %p uid %u, player %p -- dispatching slot 21 through func_ov002_020ef2a4\n",
                 g_calls, s.class_id, name, static_cast<void*>(actor), id, static_cast<void*>(player));
    std::fflush(stderr);
    dispatch_through_player(hitter, &dBgCh_SphCrr::floor, *BgCheck_FloorInfo(scratch), &Player::PoundActorBelow);
    returned(1);
}

void pound_block_print(const char* label, const QuestionBlock* block) {
    if (!block) return;
    std::fprintf(stderr, "[pound]   %-6s block state %d  ch %u  recoil %08x/%08x\n", label, block->stateIndex,
                 block->hitterByte, static_cast<u32>(block->velocity.y), static_cast<u32>(block->gravity));
    std::fflush(stderr);
}

// Expects one call per frame. With 90 frames set, the first call leaves 89 and the ninetieth
// prints the final state and clears the id; calls after that return at once.
void pound_watch() {
    if (g_watch_left <= 0) return;
    const QuestionBlock* block = watched_block();
    if (!block) {
        std::fprintf(stderr, "[pound]   watch  block gone (%d frames left)\n", g_watch_left);
        std::fflush(stderr);
        g_watch_left = 0;
        g_watched_uid = -1;
        return;
    }
    --g_watch_left;
    // Compares with the last state printed, so a state that lasts several frames gives one line,
    // and a change that comes and goes between two calls is not seen.
    if (block->stateIndex != g_watched_state) {
        g_watched_state = block->stateIndex;
        std::fprintf(stderr, "[pound]   watch  block state -> %d (%d frames left)\n", g_watched_state, g_watch_left);
    }
    if (g_watch_left == 0) {
        std::fprintf(stderr, "[pound]   watch  FINAL block state %d\n", block->stateIndex);
        g_watched_uid = -1;
    }
    std::fflush(stderr);
}

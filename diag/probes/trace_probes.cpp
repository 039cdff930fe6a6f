/*
 * Prints the state of a star and of a rabbit key on standard error, together with the player's and
 * the game's words around them. Each probe finds its actor anew on every call and remembers in
 * function statics whether it has seen one, which lets it tell an actor that has gone from one
 * that never came. The star's lines all go through star_line, alive or gone, so their columns
 * match.
 */
#include "diag/probes/trace_probes.h"

#include <cstdio>
#include <cstring>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "platform/env.h"
#include "src/framework/soft_reset.h"
#include "src/message/text_box.h"
#include "src/message/text_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "diag/actors/actor_audits.h"

namespace {

// The number of STAR-GONE lines that follow a star's end, beside the single notice.
constexpr int kGoneFrames = 599;
// The key's line is repeated after this many frames even if nothing changed.
constexpr int kKeyEvery = 60;

// The local player's stick: its magnitude and x from the controller record.
void stick(s32* magnitude, s32* x) {
    *magnitude = *x = 0;
    const int slot = GetLocalPlayerIndex();
    // A slot outside 0 to 3 reads record 0: both -1 and 4 do. With no record at all, both outputs
    // keep the zeros set above.
    const u8* r = PlayerTable_GameRecord(slot >= 0 && slot <= 3 ? slot : 0);
    if (!r) return;
    s16 m, nx;
    // The two halfwords at offsets 8 and 10 are copied out as signed values, so a stick pushed the
    // negative way stays negative when widened.
    std::memcpy(&m, r + 8, 2);
    std::memcpy(&nx, r + 10, 2);
    *magnitude = m;
    *x = nx;
}

bool message_active() { return (text_flags_word() & 0x80000000u) != 0; }

// With no player, its columns hold 99, -99 or 0 in place of values, so the line keeps its shape
// and can still be printed.
void star_line(int frame, const char* what, const StarTraceView& s, const Player* p) {
    const ProbeGameWords w = probe_game_words();
    s32 mag, nx;
    stick(&mag, &nx);
    // The choice column is bits 10 and 11 of a2: 0x0C00 gives 3. The message id is shown only
    // while a message is active, and is -1 otherwise.
    std::fprintf(stderr,
                 "[star] f%d %s sub49b=%d choice=%u a2=%04x x43c=%d x440=%d x490=%u x49d=%u | pl step6e3=%u kind70a=%u msg688=%d noctl709=%u talk=%d plb0=%08x | b454=%08x b464=%08x | pause(f20c=%u f294=%u f2c4=%u) stick(mag=%d nx=%d) | d660=%u d654=%u d67c=%u d664=%u d684=%u msgid=%d\n",
                 frame, what, s.sub49b, (s.a2 >> 10) & 3u, s.a2, s.x43c, s.x440, s.x490, s.x49d, p ? p->mStep : 99u,
                 p ? p->mSpecialKind : 99u, p ? p->mEventMessage : -99, p ? p->mIsNoControl : 99u,
                 p ? p->GetHoldKind() : -99, p ? p->actorFlags : 0u, w.b454, w.b464, w.pause[0], w.pause[1],
                 w.pause[2], mag, nx, w.d660, w.d654, w.d67c, w.d664, w.d684, message_active() ? text_state().id : -1);
}

}  // namespace

void probe_trace_star(int frame) {
    if (!probe_switch("VORNAX_TRACE_STAR")) return;
    // Until a star has been seen, its absence prints nothing.
    static bool seen = false;
    static int gone_lines = -1;  // -1 while the star lives
    fBase_c* star = actor_list_find_class_count(kPowerStarClass).actor;
    const Player* player = static_cast<const Player*>(actor_list_find_class_count(kPlayerClass).actor);
    StarTraceView s{};
    if (star && star_trace_view(star, &s)) {
        seen = true;
        // A star that appears after another has gone resets the count, so its own end gets a
        // notice and a full run of lines.
        gone_lines = -1;
        star_line(frame, "star", s, player);
        return;
    }
    if (!seen) return;
    // The notice is printed on the first frame without a star, and the first STAR-GONE line
    // follows in the same call.
    if (gone_lines < 0) {
        std::fprintf(stderr, "[star] f%d the PowerStar is gone (killed or destroyed)\n", frame);
        gone_lines = 0;
    }
    if (gone_lines >= kGoneFrames) return;
    ++gone_lines;
    // The view is zeroed, and three fields are set to -1 to stand apart from a real zero.
    StarTraceView none{};
    none.sub49b = -1;
    none.x43c = none.x440 = -1;
    star_line(frame, "STAR-GONE", none, player);
}

void probe_trace_rabbit_key(int frame) {
    if (!probe_switch("VORNAX_TRACE_RABBITKEY")) return;
    // Read once, on the first call that gets past the switch; a later change to the variable has
    // no effect.
    static const bool every = env_get("VORNAX_RKEY_EVERY") != nullptr;
    static bool seen = false, gone_told = false, printed = false;
    static RabbitKeyView last{};
    static u32 last_noctl = 0;
    static int last_frame = 0;
    fBase_c* key_actor = actor_list_find_class_count(kRabbitKeyClass).actor;
    RabbitKeyView k{};
    if (!key_actor || !rabbit_key_view(key_actor, &k)) {
        // The notice is given once a run: gone_told is not reset, even if another key appears and
        // goes.
        if (seen && !gone_told) {
            gone_told = true;
            std::fprintf(stderr,
                         "  [rkey] f%d KEY DESTROYED: no RABBIT_KEY on the live-actor list -- the caught state reached func_ov085_0212cd0c -> MarkForDestruction\n",
                         frame);
        }
        return;
    }
    seen = true;
    const Player* p = static_cast<const Player*>(actor_list_find_class_count(kPlayerClass).actor);
    const u32 noctl = p ? p->mIsNoControl : 0;
    // The comparison is with the last printed line, not the last frame. With nothing changed, a
    // line at frame 100 is followed by the next at 160.
    const bool unchanged = printed && k.step == last.step && k.w198 == last.w198 && k.w19c == last.w19c &&
                           noctl == last_noctl && frame - last_frame < kKeyEvery;
    // A frame is skipped only if all four conditions hold, so step 0 and an active message both
    // print on every frame.
    if (!every && k.step != 0 && !message_active() && unchanged) return;
    // These are updated only when a line is printed; updating them on skipped frames would keep
    // pushing the 60-frame repeat away.
    printed = true;
    last = k;
    last_noctl = noctl;
    last_frame = frame;
    const auto* key = static_cast<const dActor_c*>(key_actor);
    const ProbeGameWords w = probe_game_words();
    std::fprintf(stderr,
                 "  [rkey] f%d step=%d +198=%d +19c=0x%x d684=%d d660=%d noctl=%d kind=%d cd100=%d ky=%d kvy=%d b454=%08x b464=%08x kf800=%d d6bc=%d kx=%d px=%d ticked=%d e430=%d b490=%x b49c=%x\n",
                 frame, k.step, k.w198, k.w19c, static_cast<s32>(w.d684), static_cast<s32>(w.d660), noctl,
                 p ? p->mSpecialKind : 0, w.cd100, probe_units(key->position.y), probe_units(key->velocity.y), w.b454,
                 w.b464, k.f800, static_cast<s32>(w.d6bc), probe_units(key->position.x),
                 p ? probe_units(p->position.x) : 0, k.ticked, static_cast<s32>(w.e430), k.b490, k.b49c);
}

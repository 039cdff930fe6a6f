/*
 * Watches and nudges a versus match from per-frame calls, each behind its own environment switch.
 * The tracing probes gather what they would print, compare it or a hash of it with what they last
 * printed, and stay quiet while it is the same. The acting ones drop the held star, move the
 * second player or collect star markers through the game's own calls and fields. Actors are
 * reached by walking the live list, where the callback's result says whether to go on, and
 * match-wide values come from vs_probe_state.
 */
#include "diag/probes/versus_probes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/actors/actor_diag_services.h"
#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "hal/sdat/sound_game_services.h"
#include "platform/env.h"
#include "hosting/init/init_services.h"
#include "qvo/io/io.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "diag/actors/actor_audits.h"
#include "src/versus/versus_services.h"

namespace {

// Sizes the per-slot statics and bounds the index into the star counts.
constexpr int kTableSlots = 4;
// Addresses in the console's memory map: engine A's display control, then each engine's sprite
// list and sprite tiles. The two lists lie 0x400 bytes apart, which is 128 entries of 8 bytes.
constexpr u32 kDispCntA = 0x04000000, kOamA = 0x07000000, kOamB = 0x07000400, kTilesA = 0x06400000,
              kTilesB = 0x06600000;

// A slot without a player gives null, which the callers test.
Player* slot_player(int slot) { return static_cast<Player*>(game_player_actor(slot)); }
// The result is negative while the match still runs.
bool match_over(const VsProbeState& vs) { return vs.result >= 0; }

// One piece is cut at 255 characters, the buffer less its terminator; the whole text may grow
// beyond that through repeated calls.
void append(std::string& text, const char* format, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    text += buf;
}

// Order counts as well as content. From 0, "AB" gives 65 * 31 + 66 = 2081 and "BA" gives 2111.
// Overflow wraps, as the type is unsigned.
u32 hash31(u32 hash, const std::string& text) {
    for (unsigned char c : text) hash = hash * 31u + c;
    return hash;
}

// Null when the range has no memory behind it, so callers can skip an engine instead of reading an
// unmapped address.
const u16* oam(u32 base) {
    return io_span_is_backed(base, 128 * 8) ? reinterpret_cast<const u16*>(std::uintptr_t{base}) : nullptr;
}

}  // namespace

void probe_vs_king_drop(int frame) {
    if (!probe_frame_listed(env_get("VORNAX_VS_KING_DROP"), frame)) return;
    const VsProbeState vs = vs_probe_state();
    // Nothing is dropped outside a match with a king target, or after its end.
    if (vs_king_target() <= 0 || match_over(vs)) return;
    Player* holder = nullptr;
    probe_each_actor([&](fBase_c* a) {
        if (a->profileId != kPlayerClass) return true;
        Player* p = static_cast<Player*>(a);
        // The number must be below the table's size before it indexes the star counts. The walk
        // stops at the first player who holds a star.
        if (p->mPlayerNo < 16 && p->mPlayerNo < kTableSlots && vs.stars[p->mPlayerNo] > 0) holder = p;
        return holder == nullptr;
    });
    if (!holder) {
        std::fprintf(stderr, "  [kingdrop] f%d no holder to drop\n", frame);
        return;
    }
    const s32 result = holder->DropVsStar();
    std::fprintf(stderr,
                 "  [kingdrop] f%d holder P%u dropped the one star (ROM func_ov002_020d94cc -> %d); it re-enters the field as a fresh 0xb2 for anyone to re-grab\n",
                 frame, holder->mPlayerNo, result);
}

// Prints a line for a slot when something that bears on whether its player can be hurt changes. A
// value starting with "e" prints on every frame instead.
void probe_vs_mercy(int frame) {
    const char* value = env_get("VORNAX_VS_MERCY");
    if (!value) return;
    static u64 last[kTableSlots];
    static bool seen[kTableSlots];
    for (int slot = 0; slot < kTableSlots; ++slot) {
        Player* p = slot_player(slot);
        if (!p) continue;
        const bool can = p->CanBeHurt();
        // Bit 2 of the body cylinder's kind: 4 gives 1 and 3 gives 0.
        const u32 cflag4 = (p->mBodyCyl.kind >> 2) & 1;
        // Reduced to zero or one, so a timer counting down does not print a line for each tick.
        const u32 inv = p->mInvincibleTimer != 0;
        const u32 anim = static_cast<u32>(p->mAnimRow) >> 2;
        // Packs the compared fields side by side in one word, the animation's 16 bits at 34 and
        // the hurt answer just above at 50. Step, state and animation position are printed but not
        // packed, so a change in those alone gives no line. A field added here needs bits that no
        // other uses.
        const u64 signature = u64(p->mIsNoControl) | u64(p->mCharacter) << 8 | u64(p->mBodyCylOn) << 16 |
                              u64(cflag4) << 24 | u64(inv) << 25 | u64(p->mHurtReact) << 26 | u64(anim & 0xFFFF) << 34 |
                              u64(can) << 50;
        if (seen[slot] && last[slot] == signature && value[0] != 'e') continue;
        seen[slot] = true;
        last[slot] = signature;
        u32 length = 0, current = 0;
        // Fetched only for a line that will be printed; both values stay 0 if the call does not
        // set them.
        probe_body_anim(p, &length, &current);
        std::fprintf(stderr,
                     "[mercy] f%d p%d canhurt=%d noctl=%u kind=%u bodyclsn=%u cflag4=%u inv=%u takingdmg=%u anim=%u step=%u state=%08x animlen=%u animcur=%u\n",
                     frame, slot, can ? 1 : 0, p->mIsNoControl, p->mCharacter, p->mBodyCylOn, cflag4, inv,
                     p->mHurtReact, anim, p->mStep, probe_state_word(p), length, current);
    }
}

void probe_vs_overlap(int frame) {
    const char* text = env_get("VORNAX_VS_OVERLAP_AT");
    static bool done = false;
    if (!text || done) return;
    char* end = nullptr;
    // The text is a frame, then optionally a colon and a distance: "300:80" means 80 units at
    // frame 300, and "300" alone takes 40.
    const long at = std::strtol(text, &end, 10);
    // In whole units; held where its 12-bit shift still fits a position word.
    const long distance = std::clamp(end && *end == ':' ? std::strtol(end + 1, nullptr, 10) : 40L, -0x7FFFFL, 0x7FFFFL);
    // Text with no number reads as 0 and switches the probe off. Later frames pass too, so the
    // move waits until both players exist.
    if (at < 1 || frame < at) return;
    Player* first = slot_player(0);
    Player* second = slot_player(1);
    if (!first || !second) return;
    // Set only once both players were found, which makes the move happen once a run.
    done = true;
    second->position = first->position;
    // The distance goes into the position's 12-bit fraction form: 80 units add 327680 to x.
    second->position.x += static_cast<s32>(distance << 12);
    std::fprintf(stderr, "  [vsfix] f%d slot1 placed at slot0 + %d units on x (VORNAX_VS_OVERLAP_AT)\n", frame,
                 static_cast<int>(distance));
}

// Returns the king target on every path, whether or not this is the frame on which it acts.
int probe_vs_breakall(int frame) {
    // Read once and kept. Unset gives -1, which the test below takes as off; otherwise the probe
    // acts on exactly that frame.
    static const long at = [] {
        const char* t = env_get("VORNAX_VS_BREAKALL");
        return t ? std::strtol(t, nullptr, 10) : -1L;
    }();
    const int king = vs_king_target();
    if (at < 0 || frame != at) return king;
    // This first walk only lists the stars and markers, so the lines show them as they were before
    // the second walk collects any.
    probe_each_actor([&](fBase_c* a) {
        StarView s{};
        MarkerView m{};
        if (a->profileId == kPowerStarClass && star_view(a, &s))
            std::fprintf(stderr, "[breakall] f%d star %p uid=%08x marker-uid=%08x idx=%u st=%d a2=%04x\n", frame,
                         static_cast<void*>(a), s.uid, s.markerUid, s.index, s.state, s.a2);
        else if (a->profileId == kStarMarkerClass && marker_view(a, &m))
            std::fprintf(stderr, "[breakall] f%d marker %p uid=%08x state=%d flags=%02x countdown=%u\n", frame,
                         static_cast<void*>(a), m.uid, m.state, m.flags, m.countdown);
        return true;
    });
    const VsProbeState vs = vs_probe_state();
    const bool king_only = king > 0 && vs.order;
    // The order has five places, so an index of 5 or more falls back to the first. The value
    // matters only when king_only is set.
    const u8 current = king_only ? vs.order[vs.orderIndex < 5 ? vs.orderIndex : 0] : 0;
    probe_each_actor([&](fBase_c* a) {
        MarkerView m{};
        // A marker in state 0 is left alone.
        if (a->profileId != kStarMarkerClass || !marker_view(a, &m) || m.state == 0) return true;
        // With a king target, only the marker whose star is current in the order is collected; the
        // others are passed over.
        if (king_only && m.starId != current) return true;
        std::fprintf(stderr, "[breakall] f%d breaking marker %p (uid %08x)%s\n", frame, static_cast<void*>(a), m.uid,
                     king_only ? " [king: active marker only]" : "");
        star_marker_collect(a);
        return true;
    });
    return king;
}

void probe_vs_score(int frame) {
    if (!probe_switch("VORNAX_VS_SCORE")) return;
    std::string text;
    int listed = 0;
    probe_each_actor([&](fBase_c* a) {
        StarView s{};
        if (a->profileId != kPowerStarClass || !star_view(a, &s)) return true;
        append(text, " [%p kind=%d st=%d idx=%u a2=%04x]", static_cast<void*>(a), s.kind, s.state, s.index, s.a2);
        ++listed;
        // The listing stops at 16 stars or once the text passes 400 characters, so stars beyond
        // that affect neither the count nor the hash.
        return listed < 16 && text.size() <= 400;
    });
    // Length and count go into the starting value: 2 stars in 100 characters start from 100 + 2 *
    // 7919 = 15938. The text holds each actor's address, so a star replaced by one elsewhere in
    // memory also changes the hash.
    const u32 hash = hash31(u32(text.size()) + 7919u * u32(listed), text);
    const s32 total = NumVsStarsObtained();
    static bool seen = false;
    static s32 last_total;
    static u32 last_hash;
    // Either a new total or a new hash is enough for a line.
    if (seen && total == last_total && hash == last_hash) return;
    seen = true;
    last_total = total;
    last_hash = hash;
    const VsProbeState vs = vs_probe_state();
    std::fprintf(stderr, "[vsscore] f%d mode=%u stars=%d,%d,%d,%d sum=%d | %d PowerStar(s):%s\n", frame, vs.mode,
                 vs.stars[0], vs.stars[1], vs.stars[2], vs.stars[3], total, listed, listed ? text.c_str() : " none");
}

// Shares its switch with probe_vs_score.
void probe_vs_timer(int frame) {
    if (!probe_switch("VORNAX_VS_SCORE")) return;
    fBase_c* hud = actor_list_find_class_count(kHudClass).actor;
    const VsProbeState vs = vs_probe_state();
    // With no HUD actor the clock reads as -1, so its coming and going also count as changes.
    const s32 clock = hud ? vs.hudClock : -1;
    static bool seen = false;
    static s32 last;
    // An unchanged clock is still printed on frames divisible by 600. The other values in the line
    // do not bring one about by themselves.
    if (seen && clock == last && frame % 600 != 0) return;
    seen = true;
    last = clock;
    std::fprintf(stderr, "[vstimer] f%d hud=%p clock=%d sub=%u timeup=%u wireless_state=%d countdown=%u\n", frame,
                 static_cast<void*>(hud), clock, vs.subSecond, vs.timeUp, vs.wirelessState, vs.countdown);
}

void probe_vs_hud(int frame) {
    if (!probe_switch("VORNAX_VS_HUD")) return;
    static bool listed = false;
    if (!listed) {
        // The class list is printed on the first call only.
        listed = true;
        std::string classes;
        int count = 0;
        probe_each_actor([&](fBase_c* a) {
            ++count;
            // The text stops growing near 1400 characters, but the count above goes on to the end
            // of the list.
            if (classes.size() < 1400) append(classes, " %03x", a->profileId);
            return true;
        });
        std::fprintf(stderr, "[vshud] f%d the live list holds %d actor(s), classes:%s\n", frame, count,
                     count ? classes.c_str() : " (none)");
    }
    const u16* a = oam(kOamA);
    if (!a) return;
    u32 zero = 0, parked = 0, placed = 0;
    for (int i = 0; i < 128; ++i) {
        const u16* e = a + 4 * i;
        // Only the first three halfwords of an entry are tested; the fourth is not part of the
        // sprite's own attributes.
        if (!e[0] && !e[1] && !e[2])
            ++zero;
        else if ((e[0] & 0xFF) == 0xC0)
            ++parked;
        else
            ++placed;
    }
    const u32 dispcnt = static_cast<u32>(io_read(kDispCntA, 4));
    const VsProbeState vs = vs_probe_state();
    struct Seen {
        u32 dispcnt, zero, parked, placed;
        u8 mask, mask2;
        bool valid;
    };
    // Starts with valid false, so the first call prints whatever it finds.
    static Seen last{};
    const Seen now{dispcnt, zero, parked, placed, vs.objMask, vs.objMask2, true};
    // Only the counts of engine A's entries are compared, along with its display control and the
    // two masks. A sprite that merely moves, or a change in engine B's list, prints nothing by
    // itself.
    if (last.valid && std::memcmp(&last, &now, sizeof now) == 0) return;
    last = now;
    // Bit 12 of the display control switches sprites on, and bit 4 of the mask is the matching
    // request; printing both shows when they disagree.
    std::fprintf(stderr,
                 "[vshud] f%d DISPCNT_A %08x OBJ %s | mask d45c=%02x (engine A, OBJ %s) d454=%02x | engine A OAM: %u all-zero, %u parked, %u PLACED\n",
                 frame, dispcnt, (dispcnt >> 12) & 1 ? "ON" : "OFF", vs.objMask,
                 (vs.objMask >> 4) & 1 ? "asked for" : "NOT asked for", vs.objMask2, zero, parked, placed);
    const struct {
        const char* name;
        u32 oam, tiles;
    } engines[] = {{"A", kOamA, kTilesA}, {"B", kOamB, kTilesB}};
    for (const auto& eng : engines) {
        const u16* list = oam(eng.oam);
        if (!list) continue;
        for (int i = 0; i < 128; ++i) {
            const u16* e = list + 4 * i;
            // The same tests as in the count above, so the entries listed for engine A are the
            // ones counted as placed.
            if ((!e[0] && !e[1] && !e[2]) || (e[0] & 0xFF) == 0xC0) continue;
            const u32 tile = e[2] & 0x3FF;
            u32 nonzero = 0;
            // The tile number counts in steps of 32 bytes: tile 5 on engine A is at 0x064000A0.
            const u32 at = eng.tiles + tile * 32;
            if (io_span_is_backed(at, 128)) {
                const u8* bytes = reinterpret_cast<const u8*>(std::uintptr_t{at});
                // Looks at 128 bytes, four such steps, whatever the sprite's size. With no memory
                // behind the range the count stays 0 and the line carries the same mark as blank
                // tiles.
                for (int k = 0; k < 128; ++k) nonzero += bytes[k] != 0;
            }
            // The columns are bit fields of the three halfwords. For example, a2 = 0x1405 gives
            // tile 5, priority 1 and palette 1.
            std::fprintf(stderr,
                         "  [vshud]   %s OAM[%3d] a0=%04x a1=%04x a2=%04x | y=%3u x=%3u tile=%3u pal=%u prio=%u mode=%u shape=%u size=%u dis=%u  tiledata %u/128 %s\n",
                         eng.name, i, e[0], e[1], e[2], e[0] & 0xFFu, e[1] & 0x1FFu, tile, (e[2] >> 12) & 15u,
                         (e[2] >> 10) & 3u, (e[0] >> 10) & 3u, (e[0] >> 14) & 3u, (e[1] >> 14) & 3u, (e[0] >> 9) & 1u,
                         nonzero, nonzero ? "" : "<-- NO TILES ON THIS ENGINE");
        }
    }
}

void probe_vs_stars(int frame) {
    if (!probe_switch("VORNAX_VS_STARS")) return;
    std::string text;
    probe_each_actor([&](fBase_c* a) {
        StarView s{};
        MarkerView m{};
        if ((a->profileId == kPowerStarClass || a->profileId == kSilverStarClass) && star_view(a, &s))
            append(text, " STAR{p=%p uid=%08x cls=%03x kind=%d st=%d st444=%d idx=%u a2=%04x mk=%08x}",
                   static_cast<void*>(a), s.uid, a->profileId, s.kind, s.state, s.state444, s.index, s.a2, s.markerUid);
        else if (a->profileId == kStarMarkerClass && marker_view(a, &m))
            append(text, " MARK{p=%p uid=%08x par=%08x mState=%u mStarID=%u mFlags=%02x timer=%u spawnedID=%08x ec=%08x}",
                   static_cast<void*>(a), m.uid, m.parent, m.state, m.starId, m.flags, m.timer, m.spawnedId, m.ec);
        // The walk ends once the text reaches 1100 characters, so later actors are neither shown
        // nor hashed.
        return text.size() < 1100;
    });
    const VsProbeState vs = vs_probe_state();
    u32 order = 0;
    // Packs the five places into one hex digit each, the first highest: 1, 2, 3, 4, 5 gives
    // 0x12345. Without an order the value is 0.
    for (int i = 0; i < 5; ++i) order = order << 4 | (vs.order ? vs.order[i] & 15u : 0u);
    // The order and the text's length set the starting value, so a new order prints a line even if
    // every star and marker is unchanged.
    const u32 hash = hash31(order - u32(text.size()) * 1640531535u, text);
    static bool seen = false;
    static u32 last;
    // Scores, sum and order index are printed but not hashed; a change in those alone waits for
    // the next line.
    if (seen && hash == last) return;
    seen = true;
    last = hash;
    const s32 total = NumVsStarsObtained();
    std::fprintf(stderr, "[vsstar] f%d mode=%u ordptr=%p ordidx=%u order=%05x scores=%d,%d,%d,%d sum=%d |%s\n", frame,
                 vs.mode, static_cast<const void*>(vs.order), vs.orderIndex, order, vs.stars[0], vs.stars[1],
                 vs.stars[2], vs.stars[3], total, text.empty() ? " (no stars, no markers)" : text.c_str());
}

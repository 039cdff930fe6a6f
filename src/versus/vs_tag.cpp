// The tag mode: its switches, the tag table, the seeding, the conversion on
// contact, the minimap's hiding of the taggers and the frame-260 self-tests.
#include "src/versus/vs_tag.h"

#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "src/actors/common/spawn_services.h"
#include "src/game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "src/versus/versus_services.h"
#include "hosting/entries/entries_services.h"

// Runs the tag mode: one slot is seeded as the tagger, and a survivor hit by a tagger is converted
// until none are left or time runs out. The switches are parsed once by VsTag_Arm, which most
// queries call first, and stay in host memory. Who is tagged and whether seeding has happened live
// in the band table, which can be saved and loaded. VsTag_Seed fills the first flag,
// VsTag_OnTagged adds more, and the match rules read VsTag_SurvivorsAlive and finally call
// VsTag_Reset.
VX_IMAGE_BAND_OBJECT(VsTagTable, vx_vs_tag_table, 80);

VsTagTable& vs_tag_table() { return vx_vs_tag_table; }

namespace {

constexpr int kSelfTestFrame = 260;
constexpr u32 kTagTouch = 1024;
constexpr int kProbeEvery = 60;

struct TagSwitches {
    bool done;
    bool armed;
    int seedSlot;
    int timerFrames;
    // Kept apart from the seconds, so that a variable set to 0 can be told from one that is not
    // set.
    bool timeSet;
    long timeSeconds;
};
TagSwitches g_switches;
bool g_quiet;

void* body(int slot) { return game_player_actor(slot); }

// Maps a player back to its slot by comparing pointers, or gives -1. The null test comes first
// because an empty slot's body is null too and would match.
int slot_of(const Player* player) {
    if (!player) return -1;
    for (int i = 0; i < kTagSlots; ++i)
        if (body(i) == player) return i;
    return -1;
}

// Gives -1 for a negative slot or one without a body, which the self-tests treat as a failure.
int character_of(int slot) {
    const void* p = slot >= 0 ? body(slot) : nullptr;
    return p ? static_cast<const Player*>(p)->CurrentCharacter() : -1;
}

// A slot outside the table reads as not tagged, so the -1 from slot_of can be passed straight in.
int tagged_of(int slot) { return slot >= 0 && slot < kTagSlots ? vs_tag_table().tagged[slot] : 0; }

// The do/while wrapper makes the macro a single statement, so it can stand in an unbraced if.
#define TAG_LOG(...)                                     \
    do {                                                 \
        if (!g_quiet) std::fprintf(stderr, __VA_ARGS__); \
    } while (0)

}  // namespace

// Parses the switches on the first call and returns at once afterwards.
void VsTag_Arm() {
    TagSwitches& s = g_switches;
    if (s.done) return;
    s = {};
    s.done = true;
    // The first call also empties the table, so it has to come before flags are set or loaded.
    vs_tag_table() = {};
    const char* on = env_get("VORNAX_VS_GARRO_INFECTION");
    // Unset, empty and exactly "0" mean off; any other text, even "00", means on.
    s.armed = on && on[0] != '\0' && std::strcmp(on, "0") != 0;
    if (switch_present("VORNAX_VS_GARRO_SEED")) {
        const long seed = switch_number("VORNAX_VS_GARRO_SEED", 0);
        if (seed < 0 || seed >= kTagSlots) {
            std::fprintf(stderr, "[garro] VORNAX_VS_GARRO_SEED %ld out of 0..%d, using slot 0\n", seed, kTagSlots - 1);
        } else {
            // Reached only for a slot within the table; a rejected value leaves the 0 set by the
            // reset above.
            s.seedSlot = static_cast<int>(seed);
        }
    }
    s.timeSet = switch_present("VORNAX_VS_GARRO_TIME");
    s.timeSeconds = switch_number("VORNAX_VS_GARRO_TIME", 0);
    // Clamped so that a huge value cannot wrap into a short timer.
    if (s.timeSeconds > 0) s.timerFrames = static_cast<int>(s.timeSeconds > (1L << 24) ? (1L << 24) * 60 : s.timeSeconds * 60);
    if (s.armed)
        std::fprintf(stderr, "[garro] Garro Infection ARMED: tagger seed = slot %d, timer = %s\n", s.seedSlot,
                     s.timerFrames > 0 ? "override" : "ROM match clock");
}

bool VsTag_IsArmed() {
    VsTag_Arm();
    return g_switches.armed;
}
bool VsTag_DrawsCountdown() {
    return game_level_words().versus_mode == 1 && VsTag_IsArmed() && hud_process_present();
}
// Read from the table and not from a host latch, so loading an earlier table also brings back the
// unseeded state.
bool VsTag_IsSeeded() { return vs_tag_table().seeded != 0; }
int VsTag_TimerFrames() {
    VsTag_Arm();
    return g_switches.timerFrames;
}
int VsTag_SeedSlot() {
    VsTag_Arm();
    return g_switches.seedSlot;
}
bool VsTag_TimeSet() {
    VsTag_Arm();
    return g_switches.timeSet;
}
long VsTag_TimeSeconds() {
    VsTag_Arm();
    return g_switches.timeSeconds;
}

// With the mode off this is false whatever flags the table holds.
bool VsTag_IsTagged(const Player* player) {
    if (!VsTag_IsArmed()) return false;
    return tagged_of(slot_of(player)) != 0;
}

// Counts slots that have a body and no tag: four bodies with one tagged give 3. Gives -1 when the
// mode is off, because 0 is what the match rules take as a win for the taggers.
int VsTag_SurvivorsAlive() {
    if (!VsTag_IsArmed()) return -1;
    int alive = 0;
    for (int i = 0; i < kTagSlots; ++i) alive += body(i) && !tagged_of(i);
    return alive;
}

int VsTag_PlayersInArena() {
    int bodies = 0;
    for (int i = 0; i < kTagSlots; ++i) bodies += body(i) != nullptr;
    return bodies;
}

// May be called repeatedly: outside versus mode, with the mode off or once seeded it does nothing.
void VsTag_Seed(int frame) {
    if (game_level_words().versus_mode != 1 || !VsTag_IsArmed() || VsTag_IsSeeded()) return;
    vs_tag_table().seeded = 1;
    int slot = VsTag_SeedSlot();
    if (!body(slot)) {
        // Falls back to the lowest slot that has a body: with seed slot 3 and bodies in 0 and 1,
        // slot 0 becomes the tagger.
        int first = -1;
        for (int i = 0; i < kTagSlots && first < 0; ++i)
            if (body(i)) first = i;
        if (first < 0) {
            TAG_LOG("[garro] seed: no player bodies in the arena, nothing seeded\n");
            return;
        }
        TAG_LOG("[garro] seed slot %d had no body; the tagger falls to slot %d\n", slot, first);
        slot = first;
    }
    TAG_LOG("[garro] SEED f%d: slot %d starts as Garro (the tagger); local player is slot %d\n", frame, slot,
            GetLocalPlayerIndex());
    VsTag_TagSlot(slot);
}

// The one place that sets a tagged flag for a conversion. A slot already tagged returns early, so
// its character is swapped once; a slot without a body is still flagged but has nothing to swap.
void tag_convert_slot(int slot) {
    if (slot < 0 || slot >= kTagSlots || vs_tag_table().tagged[slot]) return;
    vs_tag_table().tagged[slot] = 1;
    if (void* p = body(slot)) player_swap_character(p, kGarro);
}

// Tests neither the mode nor the seeding, so the caller has to; VsTag_Seed does so before calling
// it.
void VsTag_TagSlot(int slot) { tag_convert_slot(slot); }

// Contact can report the same player again, so a tagged slot is ignored and the conversion is
// logged once. The survivor count is taken after the conversion.
void VsTag_OnTagged(Player* player) {
    if (!VsTag_IsArmed()) return;
    const int slot = slot_of(player);
    if (slot < 0 || tagged_of(slot)) return;
    tag_convert_slot(slot);
    TAG_LOG("[garro] TAG: slot %d converted to Garro (survivors left = %d)\n", slot, VsTag_SurvivorsAlive());
}

// Clears the flags and the seeded mark but not the switches, so the next match is seeded again
// with the same settings.
void VsTag_Reset() { vs_tag_table() = {}; }

void VsTag_SaveTable(u8 flags[kTagTableBytes], s32* seeded) {
    std::memcpy(flags, vs_tag_table().tagged, kTagTableBytes);
    if (seeded) *seeded = vs_tag_table().seeded;
}

// Restores the flags without calling player_swap_character, so each player's character has to be
// restored separately to agree with them.
void VsTag_LoadTable(const u8 flags[kTagTableBytes], s32 seeded) {
    std::memcpy(vs_tag_table().tagged, flags, kTagTableBytes);
    vs_tag_table().seeded = seeded;
}

void VsTag_MinimapProbe() {
    if (!VsTag_IsArmed()) return;
    MapPlayerMarkers& markers = map_player_markers();
    // Done before the probe test below, so taggers are hidden with the probe off or in quiet mode
    // as well.
    for (int i = 0; i < kTagSlots; ++i)
        if (tagged_of(i)) markers.layer[i] = -1;
    static const bool probe = switch_nonzero_on("VORNAX_VS_GARRO_PROBE");
    static unsigned calls;
    // The counter moves only when the probe is on and not quiet, so the line comes on the first
    // such call and then on every 60th.
    if (!probe || g_quiet || calls++ % kProbeEvery != 0) return;
    std::fprintf(stderr, "[garro] MINIMAP curmap=%d", hud_words().currentLayer);
    for (int i = 0; i < kTagSlots; ++i)
        if (body(i)) std::fprintf(stderr, " s%d[%s mapID=%d]", i, tagged_of(i) ? "GARRO" : "surv", markers.layer[i]);
    std::fputc('\n', stderr);
}

// Stages a hit by writing the hitter's id and the flags into the victim's body cylinder, running
// Player_UpdateHeldObject once and putting the five fields back. What the update changes
// elsewhere, such as a conversion, stays.
s32 VsTag_HitAs(Player* victim, Player* hitter, u32 flags) {
    if (!victim || !hitter) return 0;
    const P32<Player> carrier = victim->mCarrier;
    const u8 cyl_on = victim->mBodyCylOn, no_control = victim->mIsNoControl;
    const u32 owner = victim->mBodyCyl.hitOwnerId, hit_flags = victim->mBodyCyl.hitFlags;
    // These three values replace whatever the victim was doing, so the result depends on the
    // staged hit and not on being carried or out of control.
    victim->mCarrier = nullptr;
    victim->mBodyCylOn = 1;
    victim->mIsNoControl = 0;
    victim->mBodyCyl.hitOwnerId = hitter->serialId;
    victim->mBodyCyl.hitFlags = flags;
    const s32 rc = Player_UpdateHeldObject(victim);
    // An early return added above this point would leave the staged hit in the player.
    victim->mCarrier = carrier;
    victim->mBodyCylOn = cyl_on;
    victim->mIsNoControl = no_control;
    victim->mBodyCyl.hitOwnerId = owner;
    victim->mBodyCyl.hitFlags = hit_flags;
    return rc;
}

namespace {

Player* player_at(int slot) { return slot >= 0 ? static_cast<Player*>(body(slot)) : nullptr; }

int first_tagged() {
    for (int i = 0; i < kTagSlots; ++i)
        if (body(i) && tagged_of(i)) return i;
    return -1;
}

// One hit of the self-test: the verdict and its line's figures.
struct HitCheck {
    int rc, char_before, char_after, team_before, team_after;
};
// The character and tag are read in the initialiser, before the hit is staged, so the pair shows
// what the hit changed.
HitCheck hit_check(int victim, int hitter, u32 flags) {
    HitCheck h{0, character_of(victim), 0, tagged_of(victim), 0};
    h.rc = VsTag_HitAs(player_at(victim), player_at(hitter), flags);
    h.char_after = character_of(victim);
    h.team_after = tagged_of(victim);
    return h;
}

void tag_all(int frame) {
    if (!VsTag_IsArmed() || !VsTag_IsSeeded()) return;
    // Chosen once before the loop. With slot 2 tagged and bodies in 0 to 3, slot 2 hits 0, 1 and
    // 3; asking again after each hit would switch to slot 0.
    const int tagger = first_tagged();
    if (tagger >= 0)
        for (int i = 0; i < kTagSlots; ++i)
            if (i != tagger && body(i) && !tagged_of(i)) VsTag_HitAs(player_at(i), player_at(tagger), kTagTouch);
    TAG_LOG("[garro] TAGALL f%d: survivors_alive now %d\n", frame, VsTag_SurvivorsAlive());
}

void hit_test(int frame) {
    const bool armed = VsTag_IsArmed();
    const int tagger = first_tagged();
    int surv[kTagSlots];
    int n = 0;
    // Lists the survivors before any hit; the checks below index this list even after one of them
    // has been converted.
    for (int i = 0; i < kTagSlots; ++i)
        if (body(i) && !tagged_of(i)) surv[n++] = i;
    TAG_LOG("[garro] HITTEST f%d: garro=%d survivors=%d\n", frame, tagger, n);
    const auto verdict = [](bool pass, const HitCheck& h) { return pass && h.char_after >= 0 ? "PASS" : "FAIL"; };
    // Runs first because check A converts surv[0], and this one needs two survivors.
    if (n >= 2) {
        const HitCheck h = hit_check(surv[1], surv[0], 0);
        const bool pass = h.rc == 1 && h.char_after == h.char_before && h.team_after == h.team_before;
        TAG_LOG("[garro] HITTEST C SURV-SURV (mode %s): surv %d -> surv %d | rc=%d char %d->%d team %d->%d | %s\n",
                armed ? "ON" : "off", surv[0], surv[1], h.rc, h.char_before, h.char_after, h.team_before, h.team_after,
                verdict(pass, h));
    }
    if (armed && tagger >= 0 && n >= 1) {
        const HitCheck h = hit_check(surv[0], tagger, kTagTouch);
        const bool pass = h.rc == 1 && h.char_after == kGarro && h.team_after != 0;
        TAG_LOG("[garro] HITTEST A TAG: garro %d -> surv %d | rc=%d char %d->%d team %d->%d | %s\n", tagger, surv[0],
                h.rc, h.char_before, h.char_after, h.team_before, h.team_after, verdict(pass, h));
    }
    // Uses surv[1] as the hitter, since surv[0] was the target of check A. A tagger must not react
    // to a survivor, hence the expected rc of 0.
    if (armed && tagger >= 0 && n >= 2) {
        const HitCheck h = hit_check(tagger, surv[1], kTagTouch);
        const bool pass = h.rc == 0 && h.char_after == h.char_before && h.team_after == h.team_before;
        TAG_LOG("[garro] HITTEST B IMMUNE: surv %d -> garro %d | rc=%d char %d->%d team %d->%d | %s\n", surv[1],
                tagger, h.rc, h.char_before, h.char_after, h.team_before, h.team_after, verdict(pass, h));
    }
}

}  // namespace

void VsTag_SelfTests(int frame) {
    static const bool tagall = switch_nonzero_on("VORNAX_VS_GARRO_TAGALL");
    static const bool hittest = switch_nonzero_on("VORNAX_VS_GARRO_HITTEST");
    if (frame != kSelfTestFrame) return;
    // With both switches on this runs first, so hit_test works with the survivors it leaves.
    if (tagall) tag_all(frame);
    if (hittest) hit_test(frame);
}

// Mutes TAG_LOG and the minimap probe line; the lines VsTag_Arm prints directly are not affected.
void VsTag_SetQuiet(bool quiet) { g_quiet = quiet; }
bool VsTag_IsQuiet() { return g_quiet; }

// The tag mode's switches as the hosting layer's entries read them
// (hosting/entries/entries_services.h).
const VsInfectionSwitches& vs_infection_switches() {
    // Copied on the first call, which also arms the switches; they do not change afterwards, so
    // the copy stays correct.
    static const VsInfectionSwitches s = {VsTag_IsArmed(), VsTag_TimeSet(), VsTag_TimeSeconds()};
    return s;
}

// The match end step, the input freeze and the match state's snapshot words.
#include "src/versus/vs_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/cartridge/sys_lib.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/common/spawn_services.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/actor_list_view.h"
#include "src/framework/fbase.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/versus/versus_services.h"
#include "src/versus/vs_rules_internal.h"
#include "src/versus/vs_tag.h"

// Decides when a versus match ends, records the result and closes it. VsRules_MatchEndStep drives
// the rest: it runs king_frame, then check_end until an end condition holds, then waits out the
// grace window and hands over to close_match. The match state sits in the image band, so a
// snapshot carries it, while the settings and log latches are host memory and are not rewound. The
// pivot is endFrame: below zero the match is open, from zero up it is over. The step has to run
// once a frame, because the king tick counts calls.
VX_IMAGE_BAND_OBJECT(VsMatchState, vx_vs_match_state, 176);

// Zero is a real value for both fields: endFrame 0 would read as a match that ended on frame 0,
// and kingHolder 0 names slot 0. Both therefore start at -1.
VX_IMAGE_BAND_START(vs_match_state_start) {
    vx_vs_match_state.endFrame = -1;
    vx_vs_match_state.kingHolder = -1;
}

// The Stage's end-of-match guard word (data_0209f204) and its sub-counter, in
// the console image beside the match state.
struct VsStageGuard {
    // Reported in the TIME UP log line through the accessors below; no end condition here tests
    // it.
    u32 word;
    u32 sub_counter;
};
VX_IMAGE_BAND_OBJECT(VsStageGuard, vx_vs_stage_guard, 16);

VsMatchState& vs_match_state() { return vx_vs_match_state; }

namespace {

constexpr u16 kResultsScene = 7;
constexpr int kKingSecond = 60;
constexpr int kStarListNodes = 4096;
constexpr u8 kStarGone = 9;

// Clamps to 0 through 2^30 before narrowing, so a huge value cannot wrap into a negative int; -5
// becomes 0.
int non_negative(long v) { return static_cast<int>(std::clamp<long>(v, 0, 1L << 30)); }

// Looks at the first character alone: "0" and "01" both switch it off, while an unset variable or
// any other start leaves it on.
bool begins_with_zero_off(const char* name) {
    const char* v = env_get(name);
    return !(v && v[0] == '0');
}

VsSettings read_settings() {
    VsSettings s;
    s.matchEnd = begins_with_zero_off("VORNAX_VS_MATCH_END");
    s.endScene = switch_nonzero_on("VORNAX_VS_END_SCENE");
    s.exitOnEnd = switch_default_on("VORNAX_VS_EXIT_ON_END");
    // At 60 frames a second the default grace of 240 frames lasts four seconds.
    s.grace = non_negative(switch_number("VORNAX_VS_END_GRACE", 240));
    // A target of 0 turns its condition off, and a negative value is clamped to that same 0.
    s.starTarget = non_negative(switch_number("VORNAX_VS_STAR_TARGET", 0));
    s.kingTarget = non_negative(switch_number("VORNAX_VS_KING_TARGET", 0));
    s.kingProbe = switch_nonzero_on("VORNAX_VS_KING_PROBE");
    s.endBanner = switch_default_on("VORNAX_VS_END_BANNER");
    s.endFreeze = switch_default_on("VORNAX_VS_END_FREEZE");
    const char* form = env_get("VORNAX_VS_BANNER");
    // The text is copied, so the setting does not depend on the environment's pointer later, and a
    // null is replaced before it can reach the std::string.
    s.bannerForm = form ? form : "";
    const long players = switch_number("VORNAX_VS_PLAYERS", 4);
    // Accepts 5 to 16 and falls back to 4 otherwise: 12 stays 12, while 2 and 17 both give 4. The
    // upper bound matters because the score arrays hold kVsMaxPlayers entries.
    s.players = players >= 5 && players <= kVsMaxPlayers ? static_cast<int>(players) : 4;
    return s;
}

// Host log latches: the first step's line, what the king trace last showed,
// the pending scene id last reported in the grace window.
struct StepLatches {
    bool announced;
    // Start values that no real reading has, so the first trace line is printed. The holder needs
    // -2 because -1 already means that nobody holds the star.
    int probeStars = -1, probeHolder = -2, probePoints = -1;
    u16 lastPending;
    bool resultsRequested;  // the results scene was asked for this match
};
StepLatches g_latches;

bool versus_mode() { return game_level_words().versus_mode == 1; }
u8 star_byte(int slot) { return static_cast<u8>(VsRules_PlayerStarByte(slot)); }

// Counts power and silver stars for the king trace. A star is left out when its record can be read
// and shows kStarGone; one without a readable record still counts.
int count_live_stars() {
    // Static to keep 4096 entries off the stack, which also means the function cannot be entered
    // twice at once.
    static ActorListEntry nodes[kStarListNodes];
    const int n = actor_list_nodes(nodes, kStarListNodes);
    int stars = 0;
    for (int i = 0; i < n; ++i) {
        fBase_c* owner = nodes[i].owner;
        if (!owner || (owner->profileId != kProfilePowerStar && owner->profileId != kProfileSilverStar)) continue;
        StarRecord r{};
        if (star_record(static_cast<dActor_c*>(owner), &r) && r.state && *r.state == kStarGone) continue;
        ++stars;
    }
    return stars;
}

// Runs one frame of the king mode. It comes before check_end in the step, so a point scored on
// this frame can end the match on this frame.
void king_frame(VsMatchState& m, const VsSettings& s, int frame) {
    const int players = std::min(s.players, kVsMaxPlayers);
    // The latch is part of the snapshot, so a rollback to before the first king frame repeats this
    // reset. Leaving versus mode clears it for the next match.
    if (!m.kingStarted) {
        m.kingStarted = 1;
        std::memset(m.kingPoints, 0, sizeof m.kingPoints);
        m.kingTick = 0;
        m.kingHolder = -1;
        // Star counts left from before would otherwise name a holder on the first frame.
        u8* stars = game_vs_star_counts();
        if (stars) std::memset(stars, 0, kVsPlayers);
        std::fprintf(stderr,
                     "[vs] KING OF THE STAR: one star all match, the holder scores +1/sec, first to %d wins (VORNAX_VS_KING_TARGET)\n",
                     s.kingTarget);
    }
    // Points stop at the end frame, so kingPoints still agree with the finalScores copied from
    // them.
    if (m.endFrame >= 0) return;
    int holder = -1;
    for (int i = 0; i < players && holder < 0; ++i)
        if (star_byte(i) > 0) holder = i;
    // A new holder starts a whole second of its own: a point is scored for
    // each 60 frames one player holds the star, none for part of a second
    // that another held.
    if (holder != m.kingHolder) {
        // The frame that brings a new holder only restarts the tick. A star taken on frame 100
        // gives tick 0, frames 101 to 160 count it up to 60, and the point falls on frame 160.
        m.kingHolder = holder;
        m.kingTick = 0;
    } else if (++m.kingTick >= kKingSecond) {
        m.kingTick = 0;
        // With no holder the tick still wraps at 60 but nobody scores; the test also keeps -1 from
        // being used as an index.
        if (holder >= 0) ++m.kingPoints[holder];
    }
    if (!s.kingProbe) return;
    // This walks the actor list, so it is done only with the probe switched on.
    const int live = count_live_stars();
    int total = 0;
    for (int i = 0; i < kVsMaxPlayers; ++i) total += m.kingPoints[i];
    StepLatches& l = g_latches;
    if (live == l.probeStars && holder == l.probeHolder && total == l.probePoints) return;
    l.probeStars = live;
    l.probeHolder = holder;
    l.probePoints = total;
    std::fprintf(stderr, "[king] f%d stars=%d holder=%d points=%d,%d,%d,%d\n", frame, live, holder, m.kingPoints[0],
                 m.kingPoints[1], m.kingPoints[2], m.kingPoints[3]);
}

// Needs the finished flag as well as a zero timer, so a timer that merely reads 0 does not end the
// match.
bool time_is_up() {
    const HudWords& h = hud_words();
    return h.countdownFinished && h.countdownTimer == 0;
}

// The lowest slot wins when several reach the target on the same frame: values 2,5,6 with target 5
// give slot 1.
int first_at_least(const s32* values, int players, int target) {
    for (int i = 0; i < players; ++i)
        if (values[i] >= target) return i;
    return -1;
}

// Gives 0 for no result, 1 when no survivor is left and 2 when the survivors outlast the clock.
// Before seeding it stays 0, because nobody has been made the tagger yet.
int tag_result(int frame, bool time_up) {
    if (!VsTag_IsArmed() || !VsTag_IsSeeded()) return 0;
    // Tested before the clock, so a last survivor converted on the final frame still counts for
    // the taggers.
    if (VsTag_SurvivorsAlive() == 0) return 1;
    const int timer = VsTag_TimerFrames();
    // A timer override replaces the match clock in this test: 60 seconds are 3600 frames, so the
    // survivors win from frame 3840 on.
    if (timer > 0) return frame >= timer + 240 ? 2 : 0;
    return time_up ? 2 : 0;
}

// Asks for the results scene only with a non-zero wireless state and the end scene switch on. The
// other paths just log, and the match still closes through the grace window.
void request_results() {
    const VsSettings& s = vs_settings();
    StepLatches& l = g_latches;
    if (wm_state_word() != 0) {
        if (s.endScene) {
            Scene::StartSceneFade(kResultsScene, 0, 0);
            l.resultsRequested = true;
            fader_words().current = 0;
            std::fprintf(stderr,
                         "  [vs] Scene::StartSceneFade(7, 0, 0): the VS RESULTS screen requested, pending scene id now %u\n",
                         static_cast<unsigned>(scene_pending_id()));
        } else {
            std::fprintf(stderr,
                         "  [vs] the results-screen request is NOT made (VORNAX_VS_END_SCENE is off, which is the default): the port cannot tear the Stage down, so asking would abort the process. Pending scene id left at %u.\n",
                         static_cast<unsigned>(scene_pending_id()));
        }
    } else {
        std::fprintf(stderr,
                     "  [vs] wireless session state is 0, so the ROM would take the VE_Init arm here, not the results screen. That arm is not hosted; nothing requested.\n");
    }
    // Outside the branches, so the music is stopped whether or not a scene was requested.
    Sound::StopMusic(60);
}

// Evaluates every end condition; on an end records it and prints one line.
void check_end(VsMatchState& m, const VsSettings& s, int frame) {
    const int players = s.players;
    s32 stars[kVsMaxPlayers];
    // Fills all 16 entries, not just the active players, because the whole array may be copied
    // into finalScores. Slots beyond the star bytes read as 0.
    for (int i = 0; i < kVsMaxPlayers; ++i) stars[i] = star_byte(i);
    const bool time_up = time_is_up();
    const int star_hit = s.starTarget > 0 ? first_at_least(stars, players, s.starTarget) : -1;
    const int king_hit = s.kingTarget > 0 ? first_at_least(m.kingPoints, players, s.kingTarget) : -1;
    const int tag = tag_result(frame, time_up);
    if (!time_up && star_hit < 0 && king_hit < 0 && tag == 0) return;

    // Setting this closes the match: from the next step on, check_end is no longer called and the
    // grace window is measured from here.
    m.endFrame = frame;
    m.infectionResult = tag;
    m.starTargetHit = star_hit >= 0;
    m.kingTargetHit = king_hit >= 0;
    // With a king target set, the points are the final scores even when the clock or the tag mode
    // ended the match.
    const s32* scores = s.kingTarget > 0 ? m.kingPoints : stars;
    std::copy(scores, scores + kVsMaxPlayers, m.finalScores);
    m.starsTaken = NumVsStarsObtained();
    // Taken before request_results, so a pending id changed by that request is reported as a
    // change in the grace window.
    g_latches.lastPending = scene_pending_id();
    const int wireless = static_cast<int>(wm_state_word());
    const s32* f = m.finalScores;
    if (tag) {
        std::fprintf(stderr, "[vs] f%d GARRO INFECTION OVER: %s (survivors alive=%d, players=%d)\n", frame,
                     tag == 1 ? "all survivors infected, the GARROS win" : "the clock ran out, the SURVIVORS win",
                     VsTag_SurvivorsAlive(), VsTag_PlayersInArena());
    } else if (king_hit >= 0) {
        std::fprintf(stderr, "[vs] f%d KING TARGET REACHED: player %d has %d point(s), the target is %d (points %d,%d,%d,%d)\n",
                     frame, king_hit, m.kingPoints[king_hit], s.kingTarget, m.kingPoints[0], m.kingPoints[1],
                     m.kingPoints[2], m.kingPoints[3]);
    } else if (star_hit >= 0) {
        std::fprintf(stderr,
                     "[vs] f%d TARGET REACHED: player %d has %d star(s), the target is %d (wireless state=%d, scores %d,%d,%d,%d, stars taken %d)\n",
                     frame, star_hit, stars[star_hit], s.starTarget, wireless, f[0], f[1], f[2], f[3], m.starsTaken);
    } else {
        std::fprintf(stderr,
                     "[vs] f%d TIME UP: the match clock reached zero and Stage::Behavior's own end-of-match guard is open (data_0209f204=%u, sub-counter=%u, wireless state=%d, scores %d,%d,%d,%d, stars taken %d)\n",
                     frame, static_cast<unsigned>(vs_stage_guard_word()),
                     static_cast<unsigned>(vs_stage_guard_sub_counter()), wireless, f[0], f[1], f[2], f[3],
                     m.starsTaken);
    }
    request_results();
}

// Several results can be recorded on one frame. The order here matches the log branches in
// check_end, so both lines name the same reason.
const char* win_kind(const VsMatchState& m) {
    if (m.infectionResult == 1) return "garro-all-infected";
    if (m.infectionResult == 2) return "survivor-timeout";
    if (m.kingTargetHit) return "king-target";
    if (m.starTargetHit) return "star-target";
    return "time-up";
}

// After the grace window: the result line, and the end when asked for.
int close_match(VsMatchState& m, const VsSettings& s, int frame) {
    // Makes the step return early from now on, so the result line is printed once even when the
    // process is not asked to exit.
    m.closing = 1;
    const int players = std::max(s.players, 4);
    // A tie for the highest score gives -1, and the line then carries no winner name.
    const int winner = vs_winner(m.finalScores, players);
    char scores[96] = "";
    std::size_t used = 0;
    for (int i = 0; i < players && used < sizeof scores - 1; ++i) {
        const int n = std::snprintf(scores + used, sizeof scores - used, i ? ",%d" : "%d", m.finalScores[i]);
        if (n < 0) break;
        // snprintf returns the length it wanted, not what fitted. The clamp keeps the offset
        // within the buffer, and the loop stops once it is full.
        used = std::min(used + static_cast<std::size_t>(n), sizeof scores - 1);
    }
    const u16 pending = scene_pending_id();
    const char* results = pending == kResultsScene ? "REQUESTED-BUT-UNSERVICED" : pending == kNoScene ? "none" : "other";
    const char* name = winner >= 0 ? VsRules_PlayerName(winner) : nullptr;
    std::fprintf(stderr,
                 "[vs] MATCH OVER f%d win=%s scores=%s players=%d total=%d pending_scene=%u results_screen=%s winner=%d%s%s\n",
                 frame, win_kind(m), scores, s.players, m.starsTaken, static_cast<unsigned>(pending), results, winner,
                 name ? " winner_name=" : "", name ? name : "");
    if (!s.exitOnEnd) return 0;
    std::fprintf(stderr,
                 "  [vs] closing: the winner has been on screen for the whole grace window, so the match ends the way the owner asked -- out through the window's own WM_QUIT path, exit code 0. VORNAX_VS_EXIT_ON_END=0 opts out.\n");
    return 1;
}

}  // namespace

u32 vs_stage_guard_word() { return vx_vs_stage_guard.word; }
u32 vs_stage_guard_sub_counter() { return vx_vs_stage_guard.sub_counter; }

// The environment is read on the first call; changing a switch later has no effect.
const VsSettings& vs_settings() {
    static const VsSettings s = read_settings();
    return s;
}

int VsRules_PlayerCount() { return vs_settings().players; }
bool VsRules_IsMatchOver() { return vs_match_state().endFrame >= 0; }

// Gives 0 for a slot outside the star bytes or when there are none, so callers may loop over more
// slots than kVsPlayers.
int VsRules_PlayerStarByte(int slot) {
    if (slot < 0 || slot >= kVsPlayers) return 0;
    const u8* stars = game_vs_star_counts();
    return stars ? stars[slot] : 0;
}

// Returns -1 for no players as well as for a tie. Scores 3,5,5,1 find slot 1 first, then slot 2
// matches its 5 and the result is -1; 3,5,2,1 give slot 1.
int vs_winner(const s32* scores, int players) {
    players = std::clamp(players, 0, kVsMaxPlayers);
    if (players == 0) return -1;
    int best = 0;
    for (int i = 1; i < players; ++i)
        if (scores[i] > scores[best]) best = i;
    for (int i = 0; i < players; ++i)
        if (i != best && scores[i] == scores[best]) return -1;
    return best;
}

// Returns 1 only from close_match, when the process should end. An open match, the grace window
// and a closed match all return 0.
int VsRules_MatchEndStep(int frame) {
    VsMatchState& m = vs_match_state();
    if (!versus_mode()) {
        // Leaving versus mode clears an ended match and the tag table, so the next match starts
        // open and can be seeded again.
        if (m.endFrame >= 0) {
            m.endFrame = -1;
            m.closing = m.starTargetHit = m.kingTargetHit = m.infectionResult = 0;
            VsTag_Reset();
            g_latches.resultsRequested = false;
        }
        m.kingStarted = 0;
        return 0;
    }
    const VsSettings& s = vs_settings();
    if (!g_latches.announced) {
        g_latches.announced = true;
        if (s.starTarget > 0)
            std::fprintf(stderr,
                         "[vs] win condition: FIRST TO %d STAR(S). The ROM's own condition -- most stars when the clock runs out -- still stands underneath and whichever happens first ends the match (VORNAX_VS_STAR_TARGET)\n",
                         s.starTarget);
    }
    // With match end off the king mode does not run either, so no points are scored.
    if (!s.matchEnd) return 0;
    if (s.kingTarget >= 1) king_frame(m, s, frame);
    if (m.endFrame < 0) {
        check_end(m, s, frame);
        return 0;
    }
    if (m.closing) return 0;
    // For an end on frame 3600 and a grace of 240, steps up to frame 3839 wait here and frame 3840
    // closes. A grace of 0 closes on the next step.
    if (frame - m.endFrame < s.grace) {
        const u16 pending = scene_pending_id();
        if (pending != g_latches.lastPending) {
            g_latches.lastPending = pending;
            std::fprintf(stderr, "  [vs] f%d pending scene id is now %u%s\n", frame, static_cast<unsigned>(pending),
                         pending == kNoScene ? " (the nothing-pending sentinel)" : "");
        }
        return 0;
    }
    return close_match(m, s, frame);
}

void VsRules_EndFreeze() {
    // The mode is tested as well because endFrame stays set until the next step sees versus mode
    // off; without it, input could be cleared outside a match.
    if (!vs_settings().endFreeze || !VsRules_IsMatchOver() || !versus_mode()) return;
    for (int slot = 0; slot < VsRules_PlayerCount(); ++slot) {
        auto* r = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(slot));
        if (!r) continue;
        // The record is changed in place, so the freeze has to be applied again whenever new input
        // is written to it.
        r->held = r->pressed = 0;
        r->stickMagnitude = r->stickX = r->stickY = 0;
        r->stickAngle = 0;
        r->touchActive = 0;
    }
}

void VsRules_SaveState(s32 words[kVsStateWords]) { std::memcpy(words, &vs_match_state(), sizeof(VsMatchState)); }
// A snapshot from before the end puts endFrame back to -1, so the end conditions are evaluated
// again. The log latches keep their present values.
void VsRules_LoadState(const s32 words[kVsStateWords]) { std::memcpy(&vs_match_state(), words, sizeof(VsMatchState)); }
int VsRules_StateWords() { return kVsStateWords; }

// The king-of-the-star target (VORNAX_VS_KING_TARGET, 0 when unset or negative), as the level boot
// and the hit-cylinder pass read it.
int vs_king_target() { return vs_settings().kingTarget; }

// The name a slot's tag shows (render/twod): its parsed name, empty when it has none. The star
// count beside it is the slot's star byte (VsRules_PlayerStarByte).
const char* player_name(int slot) {
    const char* name = VsRules_PlayerName(slot);
    return name ? name : "";
}

// Whether a versus match is on, for the name tags (render/twod).
bool versus_match_running() { return game_level_words().versus_mode == 1; }

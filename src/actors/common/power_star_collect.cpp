// The power star's collection: the touch test, the pick-up with its
// bookkeeping (save data, the star band, the course's coin record), the held
// star and its jingle, the presentation of the silver and versus counts, the
// steps after it (message box, milestone message, music) and the silver star
// pulled into a player who rides a shell. Rows 5, 6, 7, 10, 11 and 13.

#include "hal/sdat/sound_game_services.h"
#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/star_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/process_create.h"
#include "src/pause/pause_services.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_entries.h"
#include "src/player/player_event_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/versus/vs_rules.h"

VX_IMAGE_BAND_OBJECT(StarCollectWords, vornax_band_star_collect_words, 32);

StarCollectWords& star_collect_words() { return vornax_band_star_collect_words; }

namespace {

constexpr u32 kCollectingBit = 30, kPlainPickupBit = 29;
constexpr u32 kTouchCollect = 0x400000, kTouchPlain = 0x8000;
constexpr u32 kCollectSound = 45, kAfterMessageSound = 87, kAfterMusicSound = 92;
constexpr s32 kMusicFirstStar = 390, kMusicSpecialCourse = 391;
constexpr s32 kFullHealth = 0x880;
constexpr fx32 kOne = 0x1000, kGiantScale = 0x3000;
constexpr fx32 kHeldAbove = 0x1E000, kCarriedAbove = 0xC8000, kPulledAbove = 0x104000;
constexpr fx32 kDropSpeedUp = 0x20000, kDropSpeed = 0xC000;
constexpr fx32 kFadeRate = 0x7F000, kFadeBackRate = 0xCB33;
constexpr u8 kFadeFrames = 120;
constexpr u16 kProfileSoundObject = 359;
constexpr u32 kJingleParam = 4;
constexpr s32 kJingleVolume = 20;
constexpr s32 kSilverJingleBase = 25, kVsJingle = 79, kCourseJingle = 34;
constexpr u16 kMessageAfterStar = 661;
constexpr u16 kMessageWait = 0x800;
constexpr u16 kAfterChoiceShift = 10, kAfterChoiceMask = 0xC00;
constexpr u8 kPickupKindMusic = 17;
constexpr u16 kPullSpin = 0x800, kPullShown = 30, kPullGone = 100;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u8 kSilverFull = 5;

bool versus() { return game_level_words().versus_mode != 0; }
bool silver(const PowerStar* s) { return s->profileId == kProfileSilverStarActor; }

// Collect switches the cylinder off through this; StepPickedUp has to switch it on again when the
// player loses the star, or nobody could touch it.
void drop_hits(PowerStar* s) {
    s->SetCylinderOn(false);
    dCc_c::ClearHits(&s->cylinder);
}

bool collect_anim_done(PowerStar* s) { return s->modelNormal.anim.IsAtEnd(); }
void advance_collect_anim(PowerStar* s) { s->modelNormal.anim.Advance(); }

void follow_collector(PowerStar* s, const Player* p) {
    s->position = p->position;
    s->motionAngle[1] = p->motionAngle[1];
}

// The kind-9 star's music: held down for 120 frames, then brought halfway back.
void kind9_music(PowerStar* s) {
    if (s->kind != 9) return;
    // StateRaise has already added one to the counter, so a count that starts at 0 leaves 119
    // frames of fading here. It then stays at 120, which keeps the byte from wrapping.
    if (s->musicFadeCount < kFadeFrames) {
        Sound::SetMusicFadeTarget(0, kFadeRate);
        ++s->musicFadeCount;
    } else {
        Sound::SetMusicFadeTarget(64, kFadeBackRate);
    }
}

void forget_effects(PowerStar* s) { s->glowFx = s->sparkleFx = 0; }

// Undoes the freeze in the three places where Collect sets it: the collector's flag, the star's
// own flag and the run mask. Leaving out the mask would keep the other actors stopped.
void clear_all_freeze(PowerStar* s) {
    if (Player* p = s->collector.get()) p->actorFlags &= ~kStarFreeze;
    s->actorFlags &= ~kStarFreeze;
    PowerStar::ClearFreeze();
}

void end_star(PowerStar* s) {
    if (versus()) s->MarkForDestruction();
    else dActor_c::DestroyForLevelPart(s);
}

}  // namespace

s8* star_band_byte(const Player* p) {
    if (!p || p->mPlayerNo >= kStarBandPlayers) return nullptr;
    u8* band = game_vs_star_counts();
    return band ? reinterpret_cast<s8*>(band + p->mPlayerNo) : nullptr;
}

s8 star_band_count(const Player* p) {
    const s8* b = star_band_byte(p);
    return b ? *b : 0;
}

void star_band_add(const Player* p, int delta) {
    if (star_band_byte(p)) AddVsStarCount(p->mPlayerNo, delta);
}

bool PowerStar::IsSpecialCourse() const {
    const int c = GetCourseOfLevel(game_current_level());
    return (c >= 15 && c <= 20) || c == 29;
}

// The order of the tests decides: star 8 gives 3 even in a match or as a silver star, and star 0
// gives 1 only after the versus, silver and marker cases are ruled out. What remains, such as star
// 3 of an ordinary course, gives 0.
u8 PowerStar::PickupKind() const {
    if (starId == 8) return 3;
    if (versus() || silver(this) || homeState == kStarWaitMarker) return 2;
    if (starId == 0 || IsSpecialCourse()) return 1;
    return 0;
}

// Two kinds of touch get through. The collect bit must start a collection, and a refused one
// returns here with the star left in row 10; the plain bit skips Collect and goes straight on to
// the marker step for kind 6.
void PowerStar::CheckTouched() {
    const u32 hits = cylinder.hitFlags;
    dActor_c* toucher = cylinder.hitOwnerId ? dActor_c::FindWithUniqueId(cylinder.hitOwnerId) : nullptr;
    if (!toucher) return;
    Player* p = static_cast<Player*>(toucher);
    const bool blocked = p->mCollecting != 0 || TestGlobalFlagBit(kCollectingBit) != 0;
    if (hits & kTouchCollect) {
        if (blocked || !Collect(p)) return;
    } else if (!(hits & kTouchPlain) || blocked) {
        return;
    }
    if (kind == 6)
        if (dActor_c* marker = LiveMarker()) star_marker_collect(marker);
}

// The star enters row 10 before the player is asked, so a refusal at StartPickupState leaves it
// there and StateCollectPending calls this again on its next run. What comes before that call must
// therefore bear repeating; the count, the save data and the freeze come after it so that they
// happen once per collection.
s32 PowerStar::Collect(Player* p) {
    dActor_c* marker = LiveMarker();
    state = kStarCollectPending;
    if (marker) dActor_c::LinkTarget(marker, nullptr);
    collector = p;
    // The pulled silver star skips the pick-up pose, the freeze and the event bits, so the player
    // keeps moving. Its count is not added here but on frame 30 of StateSilverPull.
    if (silver(this) && p->IsInStateKeepingTarget()) {
        state = kStarSilverPull;
        starFlags &= u16(~kStarCollectedBefore);
        frameCount = 0;
        forget_effects(this);
        Sound::PlayBank2(kCollectSound);
        drop_hits(this);
        if (SpawnJingle(kJingleVolume)) jingleMode = 1;
        return 1;
    }
    const u8 k = PickupKind();
    s32 music = -1;
    // Star 8 has kind 3 yet gets music only on a special course; on an ordinary one the value
    // stays -1.
    if (k != 0 && !versus() && !silver(this) && homeState != kStarWaitMarker)
        music = starId == 0 ? kMusicFirstStar : IsSpecialCourse() ? kMusicSpecialCourse : -1;
    if (!p->StartPickupState(k, music, false)) return 0;
    // This also stands for "star 0 or a special course" further down, where it decides whether the
    // coin record is looked at.
    const bool ducked = music != -1;
    if (ducked) Sound::DuckBgm();
    // A match counts the star at once. A silver star outside a match is counted later, by
    // present_count or StateSilverPull.
    if (versus()) star_band_add(p, 1);
    else SetEventBit(kCollectingBit);
    if (k == 0) SetEventBit(kPlainPickupBit);
    StarCollectWords& w = star_collect_words();
    if (!versus() && !silver(this) && starId < 8 && homeState != kStarWaitMarker) {
        w.lastStarId = starId;
        // The save must be asked before the next line marks the star, or newStar would come out 0
        // every time.
        w.newStar = SaveData::IsStarCollectedHere(starId) ? 0 : 1;
        SaveData::SetStarCollectedHere(starId);
        if (ducked) {
            if ((starFlags & kStarRedCoin) && marker) Actor_SetLevelFlagBit(marker);
            const int course = GetCourseOfLevel(game_current_level());
            s32 total = 0;
            // The loop stops at the smaller of the two limits and passes over a player without a
            // coin word. Two players with 40 and 35 coins give a total of 75.
            for (int i = 0; i < game_player_count() && i < kPlayerRecords; ++i)
                if (const s32* coins = player_coin_count(i)) total += u16(*coins);
            if (course >= 0 && course <= 14 && SaveData::GetCoinRecord(course) < total) {
                const s32* own = player_coin_count(p->mPlayerNo);
                RaisePendingCoinRecord(course, own ? u8(*own) : 0);
            }
        }
    }
    if (homeState == kStarWaitMarker) vs_star_order_advance();
    Sound::PlayBank2(kCollectSound);
    state = kStarPickedUp;
    collector = p;
    if (!versus()) {
        // The collector gets the same flag as the star, because the run mask lets just the actors
        // that carry it go on; without it the player would stop in the middle of the pick-up.
        p->actorFlags |= kStarFreeze;
        SetFreeze();
    }
    drop_hits(this);
    if (!silver(this) && k != 0) p->Heal(kFullHealth);
    StopMotion(this);
    // Cleared so that present_course_star cannot take up a choice left from an earlier star.
    w.afterStarEvent = 0;
    return 1;
}

// Keeps the highest value: with 50 pending, 40 changes nothing and 60 replaces it. The range test
// guards the array index.
void RaisePendingCoinRecord(int course, u8 coins) {
    if (course < 0 || course >= kCoinRecordCourses) return;
    u8& pending = star_collect_words().pendingCoinRecord[course];
    if (coins > pending) pending = coins;
}

bool PowerStar::SpawnJingle(s32 volume) {
    if (jingleId != 0) return false;
    fBase_c* made = Actor::Spawn(kProfileSoundObject, kJingleParam, &position, rotation, area, kNoSlot);
    if (!made) return false;
    dActor_c* jingle = static_cast<dActor_c*>(made);
    jingleId = jingle->serialId;
    s32 music = versus() ? kVsJingle : kCourseJingle;
    // Outside a match the count does not yet include this star, so the third silver star finds 2
    // and plays tune 27. The collector must be set before this runs.
    if (silver(this)) music = star_band_count(collector.get()) + kSilverJingleBase;
    jingleSound = music;
    sound_object_set_music(jingle, music, volume);
    return true;
}

// The jingle is looked up by its id, so one that has already gone is simply not found. The id is
// cleared either way, which lets SpawnJingle make a new one; with mode 0 it is kept.
void PowerStar::ReleaseJingle() {
    if (jingleMode == 0 || jingleId == 0) return;
    if (dActor_c* jingle = dActor_c::FindWithUniqueId(jingleId)) {
        if (jingleMode == 1) sound_object_stop(jingle);
        else if (jingleMode == 2) jingle->MarkForDestruction();
    }
    jingleId = 0;
}

// Callers may ask on every frame: until the animation stands at its end this returns 0 and changes
// nothing.
s32 PowerStar::FinishCollect() {
    if (!collect_anim_done(this)) return 0;
    ReleaseJingle();
    starFlags &= u16(~kStarVisible);
    SlotTable12::Release(&trackSlot);
    end_star(this);
    clear_all_freeze(this);
    ClearEventBit(kCollectingBit);
    ClearEventBit(kPlainPickupBit);
    return 1;
}

void PowerStar::EndCollectWithStar() {
    const u32 row = state;
    // These are the rows reached after Collect has set the freeze and the bits. Row 10 has not set
    // them yet, row 13 does without them, and a match raises neither bit.
    if (versus() || (row != kStarPickedUp && row != kStarRaise && row != kStarPresent && row != kStarAfterCollect))
        return;
    clear_all_freeze(this);
    ClearEventBit(kCollectingBit);
    ClearEventBit(kPlainPickupBit);
}

void PowerStar::StepPickedUp() {
    Player* p = collector.get();
    if (!p) return;
    const u8 k = PickupKind();
    if (p->IsSpecialStateKind(k)) {
        if (k == 1 || k == 2) {
            SpawnJingle(kJingleVolume);
            jingleMode = 1;
        } else if (k == 0) {
            // Kind 0 gets a sound object at volume 0 that is later removed outright, while kinds 1
            // and 2 are audible and are stopped. Kind 3 gets none.
            SpawnJingle(0);
            jingleMode = 2;
        }
        state = kStarRaise;
        starFlags = u16((starFlags & ~kStarCollectedBefore) | kStarVisible);
        frameCount = 0;
        spawnPos = p->position;
        position = p->position;
        position.y += kHeldAbove;
        motionAngle[1] = p->motionAngle[1];
        rotation[0] = 0;
        const fx32 scale = p->mGiantForm ? kGiantScale : kOne;
        classVector = {scale, scale, scale};
        StopMotion(this);
        StartHeldLook(p->mInWater != 0);
        starFlags |= kStarCarried;
        UpdateShadow();
        if (kind == 9) Sound::SetMusicFadeTarget(0, kFadeRate);
    } else if (player_in_star_carry_state(p)) {
        position = p->position;
        position.y += kCarriedAbove;
    } else {
        // Takes back the star that Collect counted. In a byte, 255 acts as -1: 3 + 255 = 258,
        // whose low byte is 2. The test for 0 keeps the count from going below zero.
        if (versus() && star_band_count(p) != 0) star_band_add(p, 255);
        state = kStarLoose;
        velocity.y = kDropSpeedUp;
        horzSpeed = kDropSpeed;
        SetFallParams();
        SetCylinderOn(true);
    }
    forget_effects(this);
}

s32 PowerStar::StatePickedUp() {
    StepPickedUp();
    // The band has one byte for each of players 0-3: a collector of a higher
    // number has none to cap.
    if (vs_king_target() > 0 && state == kStarRaise)
        if (s8* band = star_band_byte(collector.get()); band && *band > 1) *band = 1;
    return 1;
}

// Lasts one frame. It clears frameCount and afterStep, which the presentation counts from.
s32 PowerStar::StateRaise() {
    if (Player* p = collector.get()) follow_collector(this, p);
    frameCount = 0;
    afterStep = 0;
    state = kStarPresent;
    advance_collect_anim(this);
    UpdateSparkles();
    if (kind == 9) Sound::SetMusicFadeTarget(0, kFadeRate);
    ++musicFadeCount;
    return 1;
}

namespace {

void show_count(PowerStar* s, u32 n) {
    dActor_c::SpawnNumber(s, s->GetNumberPoint(), n, silver(s), n, s->collector.get());
}

void present_count(PowerStar* s, Player* p) {
    const s8 count = star_band_count(p);
    // The fifth silver star does not wait: with 4 counted, it adds one, shows 5 and finishes on
    // frame 1. Any other count waits for frame 5, so 2 becomes 3 there.
    if (s->frameCount == 1 && !versus() && count == kSilverFull - 1) {
        star_band_add(p, 1);
        show_count(s, kSilverFull);
        s->FinishCollect();
    } else if (s->frameCount == 5) {
        // A count of 5 is already full, so nothing more is added or shown.
        if (count == kSilverFull && !versus()) return;
        // In a match Collect has added the star already, so it is just shown.
        if (!versus()) star_band_add(p, 1);
        show_count(s, u8(star_band_count(p)));
        s->FinishCollect();
    }
}

// A course star: the after-star choice taken once, then the wait for the
// collector to leave its pick-up pose. False when the star stays put.
void present_course_star(PowerStar* s, Player* p) {
    if (s->kind != 9 && s->starId != 0 && !s->IsSpecialCourse()) {
        // FinishCollect is asked again on each frame until the animation ends. Other ordinary
        // course stars stay in this row.
        if (s->homeState == kStarWaitMarker || s->starId == 8) s->FinishCollect();
        return;
    }
    const u8 pose = s->kind == 9 ? kPickupKindMusic : 1;
    // The choice is kept in bits 10-11 of starFlags, choice 2 as 0x800. Once they are set the
    // block is skipped, so the sound plays once; a value of 0 or 3 is not taken and is looked at
    // again next frame.
    if (!(s->starFlags & kAfterChoiceMask)) {
        const u8 choice = star_collect_words().afterStarEvent & 3;
        if (choice == 1 || choice == 2) {
            s->starFlags |= u16(choice << kAfterChoiceShift);
            Sound::PlayBank2(choice == 1 ? kAfterMessageSound : kAfterMusicSound);
        }
    }
    s->frameCount = 10;
    if (!p->IsSpecialStateKind(pose)) {
        s->frameCount = 0;
        s->afterStep = 2;
        s->state = kStarAfterCollect;
        // Just the collector's flag is cleared here; the star's flag and the run mask wait for
        // FinishCollect.
        p->actorFlags &= ~kStarFreeze;
        EndTarkoScript();
    }
}

}  // namespace

s32 PowerStar::StatePresent() {
    Player* p = collector.get();
    if (!p) return 1;
    follow_collector(this, p);
    kind9_music(this);
    // Counts just the frames on which the animation stands at its end, so frames 1 and 5 in
    // present_count are measured from there and not from the start of the row.
    if (collect_anim_done(this)) ++frameCount;
    if (versus() || silver(this)) present_count(this, p);
    else present_course_star(this, p);
    advance_collect_anim(this);
    UpdateSparkles();
    return 1;
}

s32 PowerStar::StateCollectPending() {
    if (Player* p = collector.get()) Collect(p);
    return 1;
}

// Runs as steps: 2 waits for the player's hold to end and acts on the choice, 3 waits for the
// message box, 4 asks for the milestone, 5 waits for its box and 6 finishes. Choice 2 goes from
// step 2 straight to 4.
s32 PowerStar::StateAfterCollect() {
    Player* p = collector.get();
    if (!p) return 1;
    kind9_music(this);
    motionAngle[1] = p->motionAngle[1];
    switch (afterStep) {
    case 2: {
        if (p->GetHoldKind() != -1) break;
        const u16 choice = u16((starFlags & kAfterChoiceMask) >> kAfterChoiceShift);
        if (choice == 1) {
            StartMessageBox(kMessageAfterStar);
            afterStep = 3;
            p->mStateFlags |= kMessageWait;
        } else if (choice == 2) {
            afterStep = 4;
            Sound::RestoreBgmVolume();
        }
        break;
    }
    case 3:
        if (!text_box_open()) afterStep = 4;
        break;
    case 4:
        // Both results leave step 4, so the milestone is asked for once.
        afterStep = p->ShowStarMilestone() ? 5 : 6;
        break;
    case 5:
        if (!text_box_open()) {
            Sound::RestoreBgmVolume();
            afterStep = 6;
        }
        break;
    case 6:
        p->mStateFlags &= u16(~kMessageWait);
        starFlags &= u16(~kStarVisible);
        // The step stays at 6, so this is asked again next frame if the animation has not ended.
        FinishCollect();
        break;
    default:
        break;
    }
    return 1;
}

s32 PowerStar::StateSilverPull() {
    Player* p = collector.get();
    // A full turn is 0x10000, so the star spins once in 32 frames and the u16 wraps without a
    // jump.
    rotation[1] = u16(rotation[1] + kPullSpin);
    ++frameCount;
    if (frameCount < kPullShown) {
        if (p) {
            position = p->position;
            position.y += kPulledAbove;
        }
        // The equality makes this happen on one frame only, so the star is counted once. With a
        // king target set, a player who already has a star gets no second one.
        UpdateSparkles();
    } else if (frameCount == kPullShown) {
        if (vs_king_target() <= 0 || star_band_count(p) < 1) star_band_add(p, 1);
        const u8 n = u8(star_band_count(p));
        dActor_c::SpawnNumber(this, GetNumberPoint(), n, true, n, p);
        SlotTable12::Release(&trackSlot);
    }
    if (frameCount >= kPullShown) starFlags &= u16(~kStarVisible);
    // The star is hidden from frame 30 but stays until frame 100, which leaves its tune 70 more
    // frames.
    if (frameCount == kPullGone) {
        ReleaseJingle();
        end_star(this);
    }
    return 1;
}

// A star a player dropped follows that player; a star handed to a player is
// collected by it at once.
void star_link_player(dActor_c* star, Player* p) {
    // Both star profiles share the PowerStar class, so this test is what makes the cast below
    // valid.
    if (!star || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return;
    static_cast<PowerStar*>(star)->collector = p;
}

void star_hand_to_player(dActor_c* star, Player* p) {
    if (!star || !p || (star->profileId != kProfileStar && star->profileId != kProfileSilverStarActor)) return;
    // The result can be ignored: if the player refuses, the star waits in row 10 and asks again.
    static_cast<PowerStar*>(star)->Collect(p);
}

// The HUD's set-up values and its frame: the versus countdown, the power
// meter, the counters' slides and the touch buttons.
#include "src/hud/hud.h"

#include <cstring>

#include "hosting/message/message_services.h"
#include "hosting/p32.h"
#include "qvo/backup/backup_services.h"
#include "render/twod/twod_services.h"
#include "src/fader/fader.h"
#include "src/framework/process_list.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player_services.h"
#include "src/stage/stage_services.h"
#include "src/twod/twod_game_services.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/stage/stage_words.h"
#include "src/twod/twod_game.h"

namespace {

// Keeps the HUD's positions, counters and states and moves them a step a call; the drawing
// routines only read the results. InitResources picks the starting state from versus mode, the
// save bit and the entry mode. Behavior then runs either the countdown or the power meter followed
// by the counters' slide. Meter and slide are two state machines that wait on each other through
// the shared slideState and meterHoldTimer, so a change to one must be checked against the other.
// UpdateTouchButtons stands apart: it turns touch records into key bits and a button state per
// player.
constexpr s16 kLivesOn = 16, kLivesOff = -58, kStarsOn = 240;
constexpr u16 kSoundCount = 40, kSoundGo = 41, kSoundMeter = 13, kSoundLifeLost = 64;

// Compares before subtracting because the timer is unsigned: 2 less a step of 3 becomes 0, not
// 65535.
void dec(u16& timer, u32 step) { timer = timer > step ? static_cast<u16>(timer - step) : 0; }

// The shown health is the high byte of the 16-bit value, so 0x0880 counts as 8. Without a health
// record it is 0.
u8 health_of_local() {
    const s16* h = game_player_health(hud_local_slot());
    return h ? static_cast<u8>(static_cast<u16>(*h) >> 8) : 0;
}

// The slide in of state 3 and 6: whether both groups arrived.
bool slide_in(HudProcess* hud, bool stars_slide) {
    // Arrival is tested before the move, so it is reported one call after the edge is passed. From
    // -58 the lives reach 18 after 19 calls, and the 20th snaps them back to 16 and answers true.
    const bool lives = hud->livesX >= kLivesOn;
    hud->livesX = hud->livesX < kLivesOn ? static_cast<s16>(hud->livesX + 4) : kLivesOn;
    bool stars = true;
    if (stars_slide) {
        // Same overshoot and snap in the other direction: 297 runs down to 237, then the next call
        // sets 240. When the stars do not slide they count as arrived and keep their place.
        if (hud->starsX > kStarsOn) {
            hud->starsX = static_cast<s16>(hud->starsX - 4);
            stars = false;
        } else {
            hud->starsX = kStarsOn;
        }
    }
    return lives && stars;
}

}  // namespace

// One more digit is 9 pixels more, so the edge moves with it. DrawStars puts the icon 16 left of
// the leftmost digit, which gives x 272 in all three cases, past the 256-pixel screen.
s16 hud_stars_off_edge(u32 stars) { return stars >= 100 ? 315 : stars >= 10 ? 306 : 297; }

bool hud_paused() {
    const HudView v = hud_view();
    return v.pause[0] || v.pause[1] || v.pause[2];
}
bool hud_save_bit() {
    const u8* record = reinterpret_cast<const u8*>(data_0209caa0());
    return record && (record[8] & 0x80);
}
bool hud_versus() { return game_level_words().versus_mode == 1; }
// The mask keeps the slot within 0 to 3 for the per-player lookups.
int hud_local_slot() { return stage_words().localPlayer & 3; }
u32 hud_frame_step() { return game_frame_step_word(); }
// With no current fader the answer is true, so the HUD is not held back waiting for one.
bool hud_fader_at_start() {
    Fader* f = p32_widen<Fader>(fader_words().current);
    return !f || FaderOps::IsAtStart(f);
}
// The result indexes the five-column file tables of Hud_LoadGraphics as well as the localised
// sprites, so it must stay within 0 to 4; other language numbers fall to 4.
u32 hud_language_set() {
    switch (GetLanguage()) {
        case 5: return 0;
        case 4: return 1;
        case 3: return 2;
        case 2: return 3;
        default: return 4;
    }
}
// In versus the counter shows the local player's silver stars. The slide's edge and DrawStars both
// take the count from here, so they agree on the number of digits.
u32 hud_star_count() {
    if (hud_versus()) {
        const u8* s = player_silver_stars(hud_local_slot());
        return s ? *s : 0;
    }
    return NumStars();
}

namespace Hud {

void InitResources(HudProcess* hud) {
    HudWords& w = hud_words();
    hud->countdownY = 10;
    hud->countdownValue = 30;
    // 180 frame steps make one count, so the 30 counts last 5400 steps.
    w.countdownTimer = 180;
    w.countdownFinished = 0;
    w.timerRunning = 0;
    // Starting the shown health at the real one keeps the meter from counting up or down on the
    // first frames.
    w.displayedHealth = health_of_local();
    // At full health the meter waits above the screen in state 0. Otherwise it starts in view at
    // 24, where state 1 leaves it, since that state only moves a meter lower than 25.
    if (w.displayedHealth >= 8) {
        hud->meterState = 0;
        hud->meterY = -24;
    } else {
        hud->meterState = 1;
        hud->meterY = 24;
    }
    hud->slideAgain = 0;
    const s16 off = hud_stars_off_edge(hud_star_count());
    const u8 entry = game_entry_mode();
    if (hud_versus()) {
        // Both counters start at rest, because in versus Behavior returns after the countdown and
        // never reaches the slides.
        w.slideState = 0;
        hud->livesX = kLivesOn;
        hud->starsX = kStarsOn;
    } else if (!hud_save_bit()) {
        // Behavior does nothing until the save bit is set, so this slide in waits for it.
        // slideAgain makes the stars come in too, whatever the entry mode is by then.
        w.slideState = 6;
        hud->livesX = kLivesOff;
        hud->slideAgain = 1;
        hud->starsX = off;
    } else if (entry == 2) {
        // Behavior's switch has no case for state 1: the lives stay out until the power meter
        // fills and full_end moves the slide to 3.
        w.slideState = 1;
        hud->livesX = kLivesOff;
        hud->starsX = kStarsOn;
    } else if (entry == 1) {
        w.slideState = 2;
        hud->livesX = kLivesOff;
        hud->starsX = off;
    } else {
        w.slideState = 0;
        hud->livesX = kLivesOn;
        hud->starsX = kStarsOn;
    }
}

void Behavior(HudProcess* hud) {
    if (!hud_fader_at_start()) return;
    // Outside versus neither the meter nor the slides move before the save bit is set.
    if (!hud_versus() && !hud_save_bit()) return;
    if (hud_versus()) {
        StepCountdown(hud);
        return;
    }
    // The meter goes first, so a slide state it sets is acted on by the switch in the same call.
    StepPowerMeter(hud);
    HudWords& w = hud_words();
    const bool entry1 = game_entry_mode() == 1;
    switch (w.slideState) {
        case 2: w.slideState = 3; break;
        case 3:
            // State 4 has no case here. It is the resting point that meter state 2 waits for
            // before a life is taken.
            if (slide_in(hud, entry1)) w.slideState = 4;
            break;
        case 5: {
            // The meter sets this timer to 60 when it takes the life, so the lowered count stays
            // in view that long before it slides out. Meter state 4 waits on the same timer, and
            // both leave together.
            if (hud->meterHoldTimer != 0) break;
            bool lives = false, stars = true;
            // From 16 the lives go down to -60, the first step below -56, and only the call after
            // that reports them gone.
            if (hud->livesX >= -56)
                hud->livesX = static_cast<s16>(hud->livesX - 4);
            else
                lives = true;
            if (entry1) {
                // The edge is worked out again on each call because the star count may have
                // changed its number of digits.
                if (hud->starsX <= hud_stars_off_edge(hud_star_count())) {
                    hud->starsX = static_cast<s16>(hud->starsX + 4);
                    stars = false;
                }
            }
            if (lives && stars) w.slideState = 6;
            break;
        }
        case 6:
            // slideAgain brings the stars in for the first slide after the save bit; later slides
            // move them only in entry mode 1.
            if (slide_in(hud, entry1 || hud->slideAgain)) {
                w.slideState = 0;
                hud->slideAgain = 0;
            }
            break;
        default: break;
    }
}

void StepCountdown(HudProcess* hud) {
    HudWords& w = hud_words();
    if (hud_view().bannerId != 0 || hud_paused()) return;
    // Runs before the finished test, so the 60 set at the end still counts down afterwards.
    dec(w.countdownTimer, hud_frame_step());
    if (w.countdownFinished) return;
    if (w.countdownTimer == 0) {
        w.countdownTimer = 180;
        const u16 was = hud->countdownValue;
        hud->countdownValue = static_cast<u16>(was - 1);
        // Sounds when the count becomes 3, 2 or 1. The step from 1 to 0 is left out because it has
        // a sound of its own below.
        if (hud->countdownValue <= 3 && was != 1) Sound::PlayBank2(kSoundCount);
        if (hud->countdownValue == 0) {
            // From here the early return above stops further counts, so the unsigned value cannot
            // wrap below 0.
            w.countdownFinished = 1;
            w.countdownTimer = 60;
            Sound::PlayBank2(kSoundGo);
            game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) & ~0x04));
        }
    }
    // For the last three counts the number drops from 10 in steps of 4 to 50, then settles at 56.
    if (hud->countdownValue <= 3) hud->countdownY = hud->countdownY < 48 ? static_cast<u16>(hud->countdownY + 4) : 56;
}

// The states: 0 hidden, 1 in view and following the health, 2 waiting for the lives to slide in, 3
// holding before a life is taken, 4 and 5 leaving upwards, 6 hidden while flag 29 is set. A pause
// freezes both timers as well as the state.
void StepPowerMeter(HudProcess* hud) {
    if (hud_paused()) return;
    HudWords& w = hud_words();
    const HudView v = hud_view();
    const u32 step = hud_frame_step();
    dec(hud->meterHoldTimer, step);
    dec(hud->meterStepTimer, step);
    const bool flag29 = TestGlobalFlagBit(29) != 0;
    // State 5 leaves just as 4 does but ends in 6 instead of 0, so the meter cannot reappear while
    // the flag is set. A hold still running is waited out first.
    if (flag29 && hud->meterState >= 1 && hud->meterState <= 4) hud->meterState = 5;
    const u8 h = health_of_local();
    // A reference to the shared word DrawPowerMeter reads: the shown health trails the real one by
    // single steps.
    u8& d = w.displayedHealth;
    auto full_end = [&] {
        // Slide state 1 means the lives are still waiting off screen: they are sent in and the
        // meter stays. Otherwise the full meter holds for 60 steps and leaves.
        if (w.slideState == 1) {
            w.slideState = 3;
            hud->meterState = 2;
        } else {
            hud->meterHoldTimer = 60;
            hud->meterState = 4;
        }
    };
    switch (hud->meterState) {
        case 0:
            if (v.meterForcing) {
                hud->meterState = 1;
                hud->meterY = 57;
            } else if (h < d) {
                // Damage brings the meter in at 57 with one segment gone at once. From 8 to 5 it
                // shows 7 now, then 6 and 5 at 30-step intervals, and stays at 57 for 90 steps
                // before rising.
                hud->meterY = 57;
                --d;
                hud->meterHoldTimer = 90;
                hud->meterStepTimer = 30;
                hud->meterState = 1;
            }
            break;
        case 1:
            // After the hold it rises by 4 a call, 57 to 25 in eight calls.
            if (hud->meterHoldTimer == 0 && hud->meterY > 25) {
                hud->meterY = static_cast<s16>(hud->meterY - 4);
                if (hud->meterY < 25) hud->meterY = 25;
            }
            if (hud->meterStepTimer != 0) break;
            // Refilling adds a segment with a sound every 16 steps. The last one has its own
            // branch, so that reaching 8 can start the exit in the same call.
            if (d + 1 < h) {
                ++d;
                Sound::PlayBank2(kSoundMeter);
                hud->meterStepTimer = 16;
            } else if (d + 1 == h) {
                d = h;
                Sound::PlayBank2(kSoundMeter);
                if (h == 8 && !v.meterForcing) full_end();
            } else if (d > h) {
                --d;
                hud->meterStepTimer = 30;
            } else if (d == 8 && h == 8 && !v.meterForcing && !v.fullMeterTest) {
                // Covers a meter that is already full with nothing left to add, such as one shown
                // only because it was forced.
                full_end();
            }
            break;
        case 2:
            if (w.slideState == 4) {
                hud->meterState = 3;
                hud->meterHoldTimer = 60;
            }
            break;
        case 3:
            if (hud->meterHoldTimer != 0) break;
            // The life goes only after the 60-step hold with the lives in view, so the player sees
            // the number change. Slide state 5 and meter state 4 then share the new hold.
            AddLives(-1);
            Sound::PlayBank2(kSoundLifeLost);
            w.slideState = 5;
            hud->meterState = 4;
            hud->meterHoldTimer = 60;
            break;
        case 4:
        case 5:
            if (hud->meterHoldTimer != 0) break;
            // From 25 it passes -23 and -27, and is then set to -24, the hidden position
            // InitResources uses.
            hud->meterY = static_cast<s16>(hud->meterY - 4);
            if (hud->meterY < -24) {
                hud->meterY = -24;
                hud->meterState = hud->meterState == 4 ? 0 : 6;
            }
            break;
        case 6:
            if (!flag29) hud->meterState = 1;
            break;
        default: break;
    }
}

void UpdateTouchButtons() {
    HudWords& w = hud_words();
    const HudView v = hud_view();
    auto put16 = [](u8* p, u16 value) { std::memcpy(p, &value, 2); };
    const bool stop = hud_paused() || v.messageShown;
    const bool strip = (v.levelFlags & 0x1000) != 0;
    for (int i = 0; i < kHudPlayers; ++i) {
        u8* in = hud_input_record(i);
        const u8* touch = hud_touch_record(i);
        if (!in) continue;
        // Both key fields, held at 0 and newly pressed at 2, are cleared first, so each early exit
        // below leaves no keys down.
        put16(in, 0);
        put16(in + 2, 0);
        if (stop) {
            // heldKey is kept here, so a finger that stays on a button through the stop goes on as
            // held and is not a new press.
            w.buttonState[i] = 0;
            continue;
        }
        const bool touching = touch && touch[0];
        if (!touching) {
            w.heldKey[i] = 0;
            if (w.buttonState[i] == 1) w.buttonState[i] = 0;
            continue;
        }
        const bool fresh = touch[1] != 0;
        const u32 x = touch[2], y = touch[3];
        const u8 mode = in[18];
        // The strip buttons.
        const bool inside = strip && ((mode == 0 && y > 137 && (x < 89 || x > 166)) || (mode == 2 && x > 166 && y > 153));
        // A touch must begin on the strip: one that slides in from elsewhere has neither the fresh
        // mark nor a held key.
        if (inside && (fresh || w.heldKey[i])) {
            u16 key;
            // Up to x 42, or 167 to 208, gives 0x200. The five-pixel gaps at 43 and 209 keep the
            // key already held, so a finger on the border does not flicker between two keys; a
            // first touch there takes 0x200.
            if ((mode == 0 && x < 43) || (x >= 167 && x <= 208))
                key = 0x200;
            else if ((x >= 43 && x <= 47) || (x >= 209 && x <= 213))
                key = w.heldKey[i] ? w.heldKey[i] : 0x200;
            else
                key = 0x100;
            // Only a change counts as a press: sliding from 0x200 to 0x100 presses 0x100, while
            // staying on one key gives 0.
            const u16 pressed = fresh ? key : static_cast<u16>(key & ~w.heldKey[i]);
            put16(in + 2, pressed);
            put16(in, key);
            w.heldKey[i] = key;
            w.buttonState[i] = 1;
        } else if (!inside && w.buttonState[i] == 1) {
            // Clearing the held key means that sliding back onto the strip does nothing until a
            // new touch.
            w.buttonState[i] = 0;
            w.heldKey[i] = 0;
        }
        // The extra button of modes 1 and 2.
        if (mode == 1 || mode == 2) {
            const bool band = mode == 1 ? y > 140 : (y >= 115 && y <= 150);
            if (fresh && x > 214 && band) {
                u16 pressed;
                // The pressed field is read back and joined with the new bit, so that keys already
                // written for this player survive.
                std::memcpy(&pressed, in + 2, 2);
                put16(in + 2, static_cast<u16>(pressed | 0x8000));
                w.highlight = 16;
                w.buttonState[i] = 2;
                in[16] = 0;
            } else if (w.buttonState[i] == 2) {
                // Holding needs no new touch and accepts x from 213, two pixels wider than the
                // start. Leaving the area ends state 2.
                if (x >= 213 && band)
                    in[16] = 0;
                else
                    w.buttonState[i] = 0;
            }
        }
    }
}

}  // namespace Hud

// Without a scene tree, or when the walk runs out of nodes, the answer is false. Nodes without an
// owner are passed over.
bool hud_process_present() {
    const ProcessTree* tree = ProcessManager::SceneTree();
    // Bounded: a damaged tree cannot keep the walk going.
    int left = 4096;
    for (const ProcessTreeNode* n = tree ? tree->root.get() : nullptr; n && left > 0; n = ProcessTree::Next(n), --left) {
        if (const fBase_c* owner = n->owner.get(); owner && owner->profileId == kHudClassId) return true;
    }
    return false;
}

// The game's touch-button step as the level frame (Stage::Behavior) and the
// screen composer call it: the HUD's Hud::UpdateTouchButtons.
void touch_camera_buttons() { Hud::UpdateTouchButtons(); }

// The byte the touch-button step leaves for each player: 1 while the player's
// touch lies on a camera button (Hud::UpdateTouchButtons).
u8 player_camera_touch(int player) {
    if (player < 0 || player >= kHudPlayers) return 0;
    // State 2, the extra button of modes 1 and 2, also answers 0.
    return hud_words().buttonState[player] == 1 ? 1 : 0;
}

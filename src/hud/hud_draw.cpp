// The HUD's drawing routines: counters, power meter, timer, countdown, touch
// buttons and the versus banner, as sprites of the game image.
#include <cstdio>

#include "hosting/runtime/runtime.h"
#include "src/game_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player_services.h"
#include "src/twod/twod_game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"

namespace {

// Turns the HUD's positions, counts and states into sprites. Each routine looks up a definition
// and passes it to hud_draw, which skips one that is absent. The counters share the digits array
// of the process as scratch space: SplitDigits fills it and a digits routine must draw it before
// the next counter splits its own number. The slide state also decides which sprite list the lives
// and stars go to. Apart from those digits, DrawTouchButtons is the one routine here that changes
// HUD state, counting down the highlight.
const void* sprite(HudSprite s, u32 i = 0) { return hud_sprite(s, i); }

// Digits of a split number right-aligned leftwards from x in steps of 9; the
// x where they ended.
s32 digits_leftwards(HudProcess* hud, int list, s32 x, s32 y) {
    for (int i = 2; i >= 0; --i) {
        // A suppressed leading zero is -1 and takes no room. With x at 240, 42 puts the 2 at 231
        // and the 4 at 222, and returns 222 for the icons to line up with.
        if (hud->digits[i] < 0) continue;
        x -= 9;
        hud_draw(list, sprite(HudSprite::Numbers, static_cast<u32>(hud->digits[i])), x, y);
    }
    return x;
}

// Blank digits do not advance x, so the first visible digit stands at x itself: from 40, 42 is
// drawn at 40 and 49.
void digits_rightwards(HudProcess* hud, int list, s32 x, s32 y) {
    for (int i = 0; i < 3; ++i) {
        if (hud->digits[i] < 0) continue;
        hud_draw(list, sprite(HudSprite::Numbers, static_cast<u32>(hud->digits[i])), x, y);
        x += 9;
    }
}

// Entry mode 2 keeps the stars on list 1 throughout. Entry mode 1 moves them to list 0 for slide
// states 3 to 5, the range DrawLives uses; other modes do so in state 4 alone.
bool stars_on_top() {
    const u8 s = hud_words().slideState;
    const u8 entry = game_entry_mode();
    if (entry == 2) return false;
    return s == 4 || (entry == 1 && s >= 3 && s <= 5);
}

bool stars_hidden() {
    const HudView v = hud_view();
    return hud_words().starHide && v.pauseStep == 3 && (v.pauseStateWord & 0x18) == 0;
}

}  // namespace

void hud_draw(int list, const void* definition, s32 x, s32 y) {
    if (definition) OAM::DrawSprite(list, definition, x, y, -1, 1, 4096, 4096, 0, 0);
}

HudTime hud_time_of_ticks(u64 ticks) {
    // One tick is 64 cycles of the 33,513,982 Hz clock.
    const u64 cycles = ticks * 64;
    const u64 seconds = cycles / 33513982u;
    // The remainder is multiplied by 1000 before the division, which would otherwise always give
    // 0. Fractions are cut, not rounded: 999 ms shows as 99 hundredths.
    const u64 ms = (cycles % 33513982u) * 1000 / 33513982u;
    const u64 minutes = seconds / 60;
    // The display has two minute digits, so longer times stay at the highest value it can show.
    if (minutes > 99) return {99, 59, 99};
    return {static_cast<u32>(minutes), static_cast<u32>(seconds % 60), static_cast<u32>(ms / 10)};
}

namespace Hud {

void SplitDigits(HudProcess* hud, u32 value) {
    static const u16 kPlain[3] = {100, 10, 1};
    const u16* div = hud_digit_divisors();
    if (!div) div = kPlain;
    bool lead = true;
    for (int i = 0; i < 3; ++i) {
        // A zero divisor gives digit 0 and leaves the value as it is, which avoids a division by
        // zero.
        const u32 d = div[i] ? value / div[i] : 0;
        if (div[i]) value -= d * div[i];
        // Leading zeros become -1, but the last place is always kept: with divisors 100, 10 and 1,
        // 0 splits into -1, -1, 0 and 105 into 1, 0, 5.
        if (lead && d == 0 && i < 2) {
            hud->digits[i] = -1;
        } else {
            lead = false;
            // The remainder keeps a value past 999 within the digit sprites: 1234 gives 12 in the
            // first place, drawn as 2.
            hud->digits[i] = static_cast<s8>(d % 10);
        }
    }
}

void DrawCoins(HudProcess* hud) {
    const bool vs = hud_versus();
    if (!vs && GetCourseOfLevel(game_level_words().current_level) == 29) return;
    const s32* coins = player_coin_count(hud_local_slot());
    // Only the low 16 bits are the count, and a missing one shows as 0.
    SplitDigits(hud, coins ? static_cast<u32>(*coins) & 0xFFFF : 0);
    const int list = vs ? 1 : 0;
    // The digits are laid out first because the icons follow their left end: 105 ends at 213, so
    // the coin goes to 197.
    const s32 x = digits_leftwards(hud, list, 240, 2);
    hud_draw(list, sprite(HudSprite::Times), x, 10);
    hud_draw(list, sprite(HudSprite::Coin), x - 16, 2);
}

void DrawStars(HudProcess* hud) {
    const bool top = stars_on_top();
    if (top && stars_hidden()) return;
    const int list = top ? 0 : 1;
    SplitDigits(hud, hud_star_count());
    // starsX is the right end of the whole group, so moving that one value slides digits and icons
    // together.
    const s32 x = digits_leftwards(hud, list, hud->starsX, 2);
    hud_draw(list, sprite(HudSprite::Times), x, 10);
    hud_draw(list, sprite(HudSprite::PowerStar), x - 16, 10);
}

void DrawLives(HudProcess* hud) {
    const u8 s = hud_words().slideState;
    // In slide states 3 to 5, from sliding in to sliding out around a lost life, the lives use
    // list 0, the power meter's list.
    const int list = s >= 3 && s <= 5 ? 0 : 1;
    hud_draw(list, sprite(HudSprite::LifeIcons, hud_view().character), hud->livesX, 10);
    hud_draw(list, sprite(HudSprite::Times), hud->livesX + 16, 10);
    SplitDigits(hud, hud_view().lives);
    digits_rightwards(hud, list, hud->livesX + 24, 2);
}

void DrawRedCoins(HudProcess*) {
    const u8* red = player_red_coins(hud_local_slot());
    const u8* silver = player_silver_stars(hud_local_slot());
    const u32 n = red ? (*red > 99 ? 99 : *red) : 0;
    // Silver stars take the row at y 10, so with at least one of them the red coins move down to
    // 28.
    const s32 y = silver && *silver ? 28 : 10;
    for (u32 i = 0; i < n; ++i) hud_draw(0, sprite(HudSprite::RedCoin), 16 + 11 * static_cast<s32>(i), y);
}

void DrawSilverStars(HudProcess*) {
    const u8* silver = player_silver_stars(hud_local_slot());
    const u32 n = silver ? *silver : 0;
    // At most 32 are drawn, whatever the count byte holds.
    for (u32 i = 0; i < n && i < 32; ++i) hud_draw(0, sprite(HudSprite::SilverStar), 16 + 17 * static_cast<s32>(i), 10);
}

void DrawPowerMeter(HudProcess* hud) {
    if (hud_view().meterHidden) return;
    // The clamp keeps both the frame index and the palette offset below within nine entries.
    const u8 d = hud_words().displayedHealth > 8 ? 8 : hud_words().displayedHealth;
    const u32 language = GetLanguage();
    // The captions come in three sets, not the five of hud_language_set, so the two indexes cannot
    // be exchanged.
    const u32 set = language == 5 ? 0 : (language == 4 || language == 2) ? 1 : 2;
    hud_draw(0, sprite(HudSprite::MeterFrames, d), 128, hud->meterY);
    hud_draw(0, sprite(HudSprite::MeterCaption, set), 128, hud->meterY);
    // Each health value has its own 16 colours, 32 bytes, copied over the fourth sprite palette at
    // byte 96. Health 3 starts at colour 48.
    if (const u16* colours = hud_meter_colours()) GX::LoadOBJPltt(colours + 16u * d, 96, 32);
}

void DrawTimerHosted(HudProcess* hud, s32 dy) {
    if (!hud_words().timerRunning) return;
    const Stopwatch* watch = hud_level_timer();
    const u64 ticks = watch ? static_cast<u64>(Timer_ReadTicks64(watch)) : 0;
    const HudTime t = hud_time_of_ticks(ticks);
    if (hud_settings().timerTrace) {
        static int calls = 0;
        // The first call and every 30th after it are traced, to keep the log readable.
        if (calls++ % 30 == 0)
            std::fprintf(stderr, "[timer] call %d GetTime %llu shows %02u'%02u\"%02u\n", calls - 1,
                         static_cast<unsigned long long>(ticks), t.minutes, t.seconds, t.hundredths);
    }
    const auto digit = [](u32 d) { return hud_sprite(HudSprite::Numbers, d); };
    // The clock moves 8 pixels left to make room for a tens digit, which is drawn only from 10
    // minutes on.
    hud_draw(0, sprite(HudSprite::TimerClock), t.minutes >= 10 ? 164 : 172, 30 + dy);
    if (t.minutes >= 10) hud_draw(0, digit(t.minutes / 10), 184, 22 + dy);
    hud_draw(0, digit(t.minutes % 10), 192, 22 + dy);
    hud_draw(0, sprite(HudSprite::TimerMinuteMark), 196, 30 + dy);
    hud_draw(0, digit(t.seconds / 10), 207, 22 + dy);
    hud_draw(0, digit(t.seconds % 10), 215, 22 + dy);
    hud_draw(0, sprite(HudSprite::TimerSecondMark), 219, 30 + dy);
    hud_draw(0, digit(t.hundredths / 10), 232, 22 + dy);
    hud_draw(0, digit(t.hundredths % 10), 240, 22 + dy);
    (void)hud;
}

void DrawTimer(HudProcess* hud) { DrawTimerHosted(hud, 0); }

void DrawCountdown(HudProcess* hud) {
    const u32 set = hud_language_set();
    // A pause hides the caption only; the number below is still drawn.
    if (!hud_paused()) hud_draw(0, sprite(HudSprite::CountdownCaption, set), 132, 9);
    const s32 y = hud->countdownY;
    if (hud_words().countdownFinished) {
        hud_draw(0, sprite(HudSprite::CountdownFinish, set), 128, y);
        return;
    }
    const u32 v = hud->countdownValue;
    // Two digits stand at 116 and 132, evenly around the 124 used for a single one.
    if (v >= 10) {
        hud_draw(0, sprite(HudSprite::CountdownDigits, v / 10 % 10), 116, y);
        hud_draw(0, sprite(HudSprite::CountdownDigits, v % 10), 132, y);
    } else if (v >= 4) {
        hud_draw(0, sprite(HudSprite::CountdownDigits, v), 124, y);
    } else if (v >= 1) {
        // The small set starts at 1, so a count of 3 takes sprite 2.
        hud_draw(0, sprite(HudSprite::CountdownSmall, v - 1), 132, y);
    }
}

void DrawTouchButtons() {
    HudWords& w = hud_words();
    const HudView v = hud_view();
    // Counted down before the early returns, so the highlight runs out even when nothing is drawn.
    // It must be called once a frame to keep time.
    w.highlight = w.highlight > hud_frame_step() ? static_cast<u16>(w.highlight - hud_frame_step()) : 0;
    if (v.displayState & (1u << 30)) return;
    const u8* in = hud_input_record(hud_local_slot());
    const u8 mode = in ? in[18] : 0;
    const u16 held = w.heldKey[hud_local_slot()];
    auto button = [&](u16 key, s32 x, s32 y) {
        // Sprites 0 and 1 are the 0x200 button released and held, 2 and 3 the 0x100 one.
        const u32 base = key == 0x200 ? 0 : 2;
        hud_draw(1, sprite(HudSprite::TouchButton, base + ((held & key) ? 1 : 0)), x, y);
    };
    if (v.levelFlags & 0x1000) {
        if (mode == 0) {
            // Mode 0 has a pair on each side. Both pairs carry the same two keys, so holding one
            // button lights its twin as well.
            button(0x200, 25, 165);
            button(0x200, 191, 165);
            button(0x100, 65, 165);
            button(0x100, 231, 165);
            return;
        }
        if (mode == 2) {
            button(0x200, 191, 173);
            button(0x100, 231, 173);
        }
    } else if (mode == 0) {
        return;
    }
    // The sprite sits inside the touch area of UpdateTouchButtons for its mode: 165 in the band
    // below 140, 133 in the one from 115 to 150. Sprite 5 shows while the highlight set by a press
    // lasts.
    if (!v.messageShown && (mode == 1 || mode == 2))
        hud_draw(1, sprite(HudSprite::TouchButton, w.highlight ? 5 : 4), 231, mode == 1 ? 165 : 133);
}

void DrawVersusBanner() {
    const HudView v = hud_view();
    if (!hud_fader_at_start() || v.playersActive < v.playersNeeded) return;
    const u32 set = hud_language_set();
    // The banner takes precedence over the new star text, as both use the same place. It is chosen
    // by its own id, while the header goes by language.
    if (v.bannerId) {
        hud_draw(0, sprite(HudSprite::VersusHeader, set), 128, 48);
        hud_draw(0, sprite(HudSprite::VersusBanner, v.bannerId), 128, 80);
    } else if (v.newStarTimer) {
        hud_draw(0, sprite(HudSprite::NewStarText, set), 128, 80);
    }
}

}  // namespace Hud

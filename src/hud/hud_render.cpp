// The host's render of the HUD: the versus top layout, the adventure HUD on
// the top screen with its switches, and otherwise the cartridge's order.
#include <cstdio>
#include <cstdlib>

#include "platform/env.h"
#include "src/game_services.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/player/player_services.h"
#include "src/twod/twod_game_services.h"
#include "src/hud/hud.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"
#include "src/twod/twod_game.h"

namespace {

// Only the first character is tested, so an unset variable or text that does not begin with 0
// leaves the switch on, while "0" or "01" turns it off.
bool on_unless_zero(const char* name) {
    const char* v = env_get(name);
    return !v || v[0] != '0';
}

HudSettings read_settings() {
    HudSettings s{};
    s.vsTop = on_unless_zero("VORNAX_VS_COINS_TOP");
    s.vsTopY = hud_y_setting(env_get("VORNAX_VS_COINS_TOP_Y"), 18);
    s.advTop = on_unless_zero("VORNAX_ADV_HUD_TOP");
    s.rsBottom = on_unless_zero("VORNAX_ADV_RS_BOTTOM");
    s.starY = hud_y_setting(env_get("VORNAX_ADV_STAR_TOP_Y"), 0);
    s.coinY = hud_y_setting(env_get("VORNAX_ADV_COIN_TOP_Y"), 18);
    s.lifeY = hud_y_setting(env_get("VORNAX_ADV_LIFE_TOP_Y"), 0);
    const char* arrows = env_get("VORNAX_BOUNCE_ARROWS");
    // The default is reversed here: the arrows stay off unless the variable holds text that does
    // not begin with 0. The two traces below go by presence alone, so even "0" turns them on.
    s.bounceArrows = arrows && arrows[0] && arrows[0] != '0';
    s.trace = env_get("VORNAX_HUD_TRACE") != nullptr;
    s.timerTrace = env_get("VORNAX_TIMER_TRACE") != nullptr;
    return s;
}

// Filled once at start-up; a variable changed later has no effect until hud_settings_reread
// replaces the whole set.
HudSettings g_settings = read_settings();

const void* sprite(HudSprite s, u32 i = 0) { return hud_sprite(s, i); }

// The count is right-aligned: digits are laid from the last to the first, each 9 pixels further
// left from x 240, and negative entries take no room. Two shown digits stand at 231 and 222, with
// the times sign at 222 and the coin at 206. Outside versus, a level of course 29 shows nothing.
void coins_at(HudProcess* hud, s32 y) {
    if (!hud_versus() && GetCourseOfLevel(game_level_words().current_level) == 29) return;
    const s32* coins = player_coin_count(hud_local_slot());
    Hud::SplitDigits(hud, coins ? static_cast<u32>(*coins) & 0xFFFF : 0);
    s32 x = 240;
    for (int i = 2; i >= 0; --i) {
        if (hud->digits[i] < 0) continue;
        x -= 9;
        hud_draw(0, sprite(HudSprite::Numbers, static_cast<u32>(hud->digits[i])), x, y + 2);
    }
    hud_draw(0, sprite(HudSprite::Times), x, y + 10);
    hud_draw(0, sprite(HudSprite::Coin), x - 16, y + 2);
}

// The bottom rows: the row that became non-empty first keeps y 166.
void bottom_rows() {
    HudWords& w = hud_words();
    const u8* red = player_red_coins(hud_local_slot());
    const u8* silver = player_silver_stars(hud_local_slot());
    const u32 r = red ? (*red > 99 ? 99 : *red) : 0, s = silver ? *silver : 0;
    // The order is kept between frames and dropped only when both rows are empty. If the red coins
    // run out first, the silver stars stay at y 148 instead of jumping to 166. When both rows
    // appear in the same frame, the red coins get y 166.
    if (!r && !s) w.rowOrder = 0;
    if (!w.rowOrder) w.rowOrder = r ? 1 : s ? 2 : 0;
    const s32 red_y = w.rowOrder == 1 ? 166 : 148, silver_y = w.rowOrder == 2 ? 166 : 148;
    for (u32 i = 0; i < r; ++i) hud_draw(0, sprite(HudSprite::RedCoin), 16 + 11 * static_cast<s32>(i), red_y);
    for (u32 i = 0; i < s && i < 32; ++i) hud_draw(0, sprite(HudSprite::SilverStar), 16 + 17 * static_cast<s32>(i), silver_y);
}

// The y given applies only to the layout drawn here; the cases handed to Hud::DrawStars ignore it.
// Slide state 4 goes there unless the entry mode is 2, and entry mode 1 also sends states 3 and 5.
// So state 3 goes there in mode 1 but is drawn here in mode 0.
void stars_at(HudProcess* hud, s32 y) {
    const u8 st = hud_words().slideState;
    const u8 entry = game_entry_mode();
    const bool cartridge_top = entry != 2 && (st == 4 || (entry == 1 && st >= 3 && st <= 5));
    if (cartridge_top) {
        Hud::DrawStars(hud);
        return;
    }
    Hud::SplitDigits(hud, hud_star_count());
    s32 x = hud->starsX;
    for (int i = 2; i >= 0; --i) {
        if (hud->digits[i] < 0) continue;
        x -= 9;
        hud_draw(0, sprite(HudSprite::Numbers, static_cast<u32>(hud->digits[i])), x, y + 2);
    }
    hud_draw(0, sprite(HudSprite::Times), x, y + 10);
    hud_draw(0, sprite(HudSprite::PowerStar), x - 16, y + 10);
}

void lives_at(HudProcess* hud, s32 y) {
    const HudView v = hud_view();
    hud_draw(0, sprite(HudSprite::LifeIcons, v.character), hud->livesX, y + 10);
    hud_draw(0, sprite(HudSprite::Times), hud->livesX + 16, y + 10);
    // The digits array is shared by the coin, star and life counts, so each split must come right
    // before its own drawing. This count grows rightwards from livesX + 24, so it is walked first
    // to last, unlike the other two.
    Hud::SplitDigits(hud, v.lives);
    s32 x = hud->livesX + 24;
    for (int i = 0; i < 3; ++i) {
        if (hud->digits[i] < 0) continue;
        hud_draw(0, sprite(HudSprite::Numbers, static_cast<u32>(hud->digits[i])), x, y + 2);
        x += 9;
    }
}

// Counts the non-zero bytes of list 1, not its sprites; only the trace line prints it.
int sub_oam_used() {
    const OamList& l = oam_list(1);
    int n = 0;
    const u8* b = reinterpret_cast<const u8*>(l.entries);
    for (u32 i = 0; i < sizeof l.entries; ++i) n += b[i] != 0;
    return n;
}

}  // namespace

// Only an unset variable gives the fallback; text that does not start with a number parses as 0.
// The clamp comes before the narrowing to s32: 200 becomes 160 and -5 becomes 0.
s32 hud_y_setting(const char* value, s32 fallback) {
    if (!value) return fallback;
    const long v = std::strtol(value, nullptr, 10);
    return v < 0 ? 0 : v > 160 ? 160 : static_cast<s32>(v);
}

const HudSettings& hud_settings() { return g_settings; }
void hud_settings_reread() { g_settings = read_settings(); }

namespace Hud {

// True tells RenderHosted that the frame is settled, even when nothing was drawn because the save
// bit is clear. False hands the frame back, for versus or with the switch off.
bool RenderAdventureTop(HudProcess* hud) {
    const HudSettings& s = hud_settings();
    if (!s.advTop || hud_versus()) return false;
    if (!hud_save_bit()) return true;
    const HudView v = hud_view();
    const bool paused = hud_paused();
    if (paused) {
        // Draws lives and stars at whatever pause step; the block at the end stops doing so from
        // step 3.
        if (v.pause[2]) {
            lives_at(hud, s.lifeY);
            stars_at(hud, s.starY);
        }
    } else {
        DrawPowerMeter(hud);
        // Global flag bit 29 removes the coins, the bottom rows and the timer but leaves the power
        // meter.
        if (!TestGlobalFlagBit(29)) {
            coins_at(hud, s.coinY);
            if (s.rsBottom) {
                bottom_rows();
            } else {
                DrawRedCoins(hud);
                DrawSilverStars(hud);
            }
            DrawTimerHosted(hud, s.coinY);
        }
    }
    // The setting raises the byte again on each call, so clearing it elsewhere does not last. The
    // refresh also runs while paused, which the cartridge order in RenderHosted does not do.
    if (s.bounceArrows) hud_words().arrowsByte = 1;
    if (hud_words().arrowsByte) UpdateBottomScreenMode();
    if (!paused || (v.pause[2] && v.pauseStep < 3)) {
        stars_at(hud, s.starY);
        DrawTouchButtons();
        lives_at(hud, s.lifeY);
    }
    return true;
}

s32 RenderHosted(HudProcess* hud) {
    const HudSettings& s = hud_settings();
    const HudView v = hud_view();
    if (s.trace) {
        // The counter lasts for the whole run, so a HUD created later does not trace three more
        // frames.
        static int frames = 0;
        if (frames < 3) {
            ++frames;
            std::fprintf(stderr,
                         "  [hud] render: this=%p f394[0]=%p f250=%u caa0[8]=%02x f2d8=%u f2c4|f20c|f294=%02x oam=%d\n",
                         static_cast<void*>(hud), game_player_actor(0),
                         static_cast<unsigned>(hud_local_slot()), hud_save_bit() ? 0x80u : 0u,
                         static_cast<unsigned>(hud_versus()), static_cast<unsigned>(v.pause[0] | v.pause[1] | v.pause[2]),
                         sub_oam_used());
        }
    }
    const bool paused = hud_paused();
    const bool suppressed = hud_words().versusSuppress != 0;
    if (s.vsTop && hud_versus()) {
        if (!suppressed && !paused) {
            DrawCountdown(hud);
            DrawStars(hud);
            coins_at(hud, s.vsTopY);
            DrawTouchButtons();
        }
        return 1;
    }
    if (RenderAdventureTop(hud)) return 1;
    // Versus gets here only with vsTop off. Unlike the top layout, a paused match still shows the
    // countdown once it has finished.
    if (hud_versus()) {
        if (suppressed) return 1;
        if (paused) {
            if (hud_words().countdownFinished) DrawCountdown(hud);
            return 1;
        }
        DrawCountdown(hud);
        DrawStars(hud);
        DrawCoins(hud);
        DrawTouchButtons();
        return 1;
    }
    // What remains is the adventure HUD with advTop off, in the cartridge's order and at its own
    // positions.
    if (!hud_save_bit()) return 1;
    if (paused && v.pause[2]) {
        DrawLives(hud);
        DrawStars(hud);
    }
    if (!paused) {
        DrawPowerMeter(hud);
        if (!TestGlobalFlagBit(29)) {
            DrawCoins(hud);
            DrawRedCoins(hud);
            DrawSilverStars(hud);
            DrawTimer(hud);
        }
        if (hud_words().arrowsByte) UpdateBottomScreenMode();
    }
    if (!paused || (v.pause[2] && v.pauseStep < 3)) {
        DrawStars(hud);
        DrawTouchButtons();
        DrawLives(hud);
    }
    return 1;
}

}  // namespace Hud

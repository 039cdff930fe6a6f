// The HUD's and the minimap's sprite definitions and tables, read from the
// game's data where they are drawn: a single definition under a key of its
// own, a family as a table of definition words (the OAM tables the game's data
// names). The level timer the HUD shows and the level byte the map patches
// test are words of the console image.
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/runtime/runtime.h"
#include "src/hud/hud_services.h"
#include "src/pause/pause_services.h"
#include "src/stage/stage_services.h"
#include "src/twod/sprite_definitions.h"

namespace {

// A definition of its own: only index 0.
const SpriteEntry* single(DataTable<const SpriteEntry> t, u32 index) {
    return index == 0 ? sprite_definition(t) : nullptr;
}

struct LevelHudWords {
    Stopwatch levelTimer;
    u8 patchByte;
    u8 stoppedByPause;  // the pause stopped a running level timer
};

}  // namespace

VX_IMAGE_BAND_OBJECT(LevelHudWords, vx_level_hud_words, 32);

const Stopwatch* hud_level_timer() { return &vx_level_hud_words.levelTimer; }
u8 level_patch_byte() { return vx_level_hud_words.patchByte; }

// The pause stops the level timer while it is open and starts it again when
// it closes; a timer that was not running at the opening stays stopped.
bool level_stopwatch_running() { return vx_level_hud_words.levelTimer.running != 0; }

u16 level_stopwatch_stop() {
    LevelHudWords& w = vx_level_hud_words;
    if (!w.levelTimer.running) return 0;
    w.stoppedByPause = 1;
    return static_cast<u16>(Timer_Stop(&w.levelTimer));
}

void level_stopwatch_resume_after_pause() {
    LevelHudWords& w = vx_level_hud_words;
    if (!w.stoppedByPause) return;
    w.stoppedByPause = 0;
    Timer_Start(&w.levelTimer);
}

const void* hud_sprite(HudSprite sprite, u32 index) {
    using E = const SpriteEntry;
    using W = const u32;
    switch (sprite) {
    case HudSprite::Numbers: return sprite_definition_at(data_table<W>("hud.sprites.numbers"), index);
    case HudSprite::Times: return single(data_table<E>("hud.sprites.times"), index);
    case HudSprite::Coin: return single(data_table<E>("hud.sprites.coin"), index);
    case HudSprite::PowerStar: return single(data_table<E>("hud.sprites.power_star"), index);
    case HudSprite::SilverStar: return single(data_table<E>("hud.sprites.silver_star"), index);
    case HudSprite::RedCoin: return single(data_table<E>("hud.sprites.red_coin"), index);
    case HudSprite::LifeIcons: return sprite_definition_at(data_table<W>("hud.sprites.life_icons"), index);
    case HudSprite::TimerMinuteMark: return single(data_table<E>("hud.sprites.timer_minute_mark"), index);
    case HudSprite::TimerSecondMark: return single(data_table<E>("hud.sprites.timer_second_mark"), index);
    case HudSprite::TimerClock: return single(data_table<E>("hud.sprites.timer_clock"), index);
    case HudSprite::CountdownCaption:
        return sprite_definition_at(data_table<W>("hud.sprites.countdown_caption"), index);
    case HudSprite::CountdownFinish:
        return sprite_definition_at(data_table<W>("hud.sprites.countdown_finish"), index);
    case HudSprite::VersusHeader: return sprite_definition_at(data_table<W>("hud.sprites.versus_header"), index);
    case HudSprite::VersusBanner: return sprite_definition_at(data_table<W>("hud.sprites.versus_banners"), index);
    case HudSprite::NewStarText: return sprite_definition_at(data_table<W>("hud.sprites.new_star_text"), index);
    case HudSprite::CountdownDigits:
        return sprite_definition_at(data_table<W>("hud.sprites.countdown_digits"), index);
    case HudSprite::CountdownSmall: return sprite_definition_at(data_table<W>("hud.sprites.countdown_small"), index);
    case HudSprite::MeterFrames: return sprite_definition_at(data_table<W>("hud.sprites.meter_frames"), index);
    case HudSprite::MeterCaption: return sprite_definition_at(data_table<W>("hud.sprites.meter_caption"), index);
    case HudSprite::TouchButton: return sprite_definition_at(data_table<W>("hud.sprites.touch_buttons"), index);
    case HudSprite::MmPlayerIcons: return sprite_definition_at(data_table<W>("hud.sprites.mm_player_icons"), index);
    case HudSprite::MmVsPlayerIcons:
        return sprite_definition_at(data_table<W>("hud.sprites.mm_vs_player_icons"), index);
    case HudSprite::MmVsPlayerIconsS:
        return sprite_definition_at(data_table<W>("hud.sprites.mm_vs_player_icons_s"), index);
    case HudSprite::MmArrow: return single(data_table<E>("hud.sprites.mm_arrow"), index);
    case HudSprite::MmStarMarkers: return sprite_definition_at(data_table<W>("hud.sprites.mm_star_markers"), index);
    case HudSprite::MmKind4Marker: return single(data_table<E>("hud.sprites.mm_kind4_marker"), index);
    case HudSprite::MmSecondMarkers:
        return index < 3 ? sprite_definition_at(data_table<W>("hud.sprites.mm_second_markers"), index)
                         : sprite_definition_at(data_table<W>("hud.sprites.mm_second_markers_vs"), index - 3);
    case HudSprite::MmStarKeys: return sprite_definition_at(data_table<W>("hud.sprites.mm_star_keys"), index);
    case HudSprite::MmThirdMarker: return single(data_table<E>("hud.sprites.mm_third_marker"), index);
    case HudSprite::Count: break;
    }
    return nullptr;
}

const u16* hud_digit_divisors() { return data_binding<const u16>("hud.digit_divisors"); }
const u16* hud_meter_colours() { return data_binding<const u16>("hud.meter_colours"); }

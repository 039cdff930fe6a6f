// What the level HUD and the minimap use of services beside them that are not
// all built yet: the words of the Stage, the Player and the pause that they
// read (by the names their owners will give them), the level's minimap record
// and the objects the map marks. Each body lives with its owner; until it is
// built a stand-in in seams/level_hud_world.cpp does the least: nothing paused,
// no message, no map. The sprite definitions and tables of the game's data,
// the level timer and the level byte the map patches test are the HUD's own
// (src/hud/hud_sprites.cpp).
#pragma once

#include "hosting/types.h"

struct Vec3;
struct Stopwatch;

// ---- The words the HUD reads ----

struct HudView {
    u8 pause[3];          // any set: paused; pause[2] is the pause-screen byte
    u8 pauseStep;         // the pause screen's step
    u32 pauseStateWord;   // bits 3-4 (star hide), bit 3 (key marker)
    u8 messageShown;      // the text system's message-shown byte
    u8 bannerId;          // the versus banner id (0 none)
    u16 newStarTimer;
    u8 lives;
    u8 playersNeeded;     // the versus banner's player count
    u8 playersActive;     // players among the first four whose active byte is set
    u8 character;         // the local player's current character
    u8 meterForcing;      // the player's meter-forcing byte
    u8 meterHidden;       // the player is in the state that hides the meter
    u8 fullMeterTest;     // the player's full-meter test
    u8 capKind;           // the minimap icon: 3 when the cap test says so, else the cap kind
    u8 blinkTimer;        // the local player's blink timer
    u8 panelTest;         // the player's panel test (the touch panel stays hidden)
    u32 displayState;     // the level's display state word (bit 30: no touch buttons)
    u32 levelFlags;       // the level record's flags (0x1000: touch buttons)
    u16 cameraFlags;      // the level's camera flags (0xC008: the map does not turn)
    u16 cameraYAngle;
    u8 transitionRunning; // the level's transition fader runs
    u8 kind4Flag;         // the level's kind-4 star flag
    u8 cutsceneRunning;   // the level's cutscene-script pointer is set
    u8 padTouch;          // the local pad record's touch byte
    u8 padX, padY;        // its two position bytes
    u8 padPanelKind;
    u16 facing;           // the local player's facing
    u8 arrowMode;         // 0 none, 1 absolute, 2 relative to the map
    u8 iconHidden;
};
HudView hud_view();

// The input record of a player slot (24 bytes: held and pressed keys at 0 and
// 2, the touch-panel byte at 16, the touch mode at 18) and its 4-byte touch
// record (touching, new touch, x, y); null for an empty slot.
u8* hud_input_record(int player);
const u8* hud_touch_record(int player);
// The level timer the HUD shows, a word of the console image.
const Stopwatch* hud_level_timer();

// ---- The sprite definitions of the game's data (null: none, or damaged) ----

enum class HudSprite : u8 {
    Numbers,          // 10
    Times,
    Coin,
    PowerStar,
    SilverStar,
    RedCoin,
    LifeIcons,        // by character
    TimerMinuteMark,
    TimerSecondMark,
    TimerClock,
    CountdownCaption, // by language set (0 language 5 .. 4 default)
    CountdownFinish,  // by language set
    VersusHeader,     // by language set
    VersusBanner,     // by banner id
    NewStarText,      // by language set
    CountdownDigits,  // OAM::VS_YELLOW_NUMBERS, 10
    CountdownSmall,   // 1-3
    MeterFrames,      // 9, by health
    MeterCaption,     // by set: 0 language 5, 1 language 4 or 2, 2 default
    TouchButton,      // 0 the 0x200 button, 1 lit; 2 the 0x100 button, 3 lit; 4 the extra, 5 lit
    MmPlayerIcons,    // character x 4 + cap
    MmVsPlayerIcons,  // (slot & 3) x 4 + character
    MmVsPlayerIconsS,
    MmArrow,
    MmStarMarkers,    // kind x 2 + frame
    MmKind4Marker,
    MmSecondMarkers,  // 0-2 adventure, 3-5 versus
    MmStarKeys,       // 2
    MmThirdMarker,
    Count
};
const void* hud_sprite(HudSprite sprite, u32 index);
// The split divisors (3, highest first) and the power meter's colour table
// (9 x 16 colours) of the game's data; null when unbound.
const u16* hud_digit_divisors();
const u16* hud_meter_colours();

// ---- The minimap's level data ----

// The level's minimap record as bytes of the level data (outside input), and
// the objects it marks.
struct MinimapRecordBytes {
    const u8* data;
    u32 size;
};
MinimapRecordBytes minimap_record_bytes();

struct MapObject {
    fx32 x, y, z;
    s8 area;
    s8 layer;
    u8 kind;
    u8 present;
};
// The followed object (the level's player record), player slot i (false when
// empty), and the marker lists: star objects (12), the second list (9), the
// third list (8), the rabbit (the key marker); false past a list's end.
bool map_followed_object(MapObject* out);
bool map_player(int slot, MapObject* out);
bool map_star_object(int i, MapObject* out);
bool map_second_object(int i, MapObject* out);
bool map_third_object(int i, MapObject* out);
bool map_rabbit(MapObject* out);
// The level's default area, and the level byte of the globals that the
// patches of levels 7 and 8 ask to be at least 2.
s8 level_default_area();
u8 level_patch_byte();


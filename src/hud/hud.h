// src/hud: the level's HUD process (actor 334) and the sub screen's minimap
// process (actor 335). The HUD counts the versus countdown, animates the power
// meter, slides the lives and star counters, reads the touch buttons and draws
// all of it as sprites through the 2D layer (src/twod); the host's render adds
// a layout that puts the adventure HUD on the top screen. Calls the 2D layer,
// the save queries, the fader queries, the sound entry and, through
// hud_services.h, the Stage's, the Player's and the pause's words.
//
// Start: the process's set-up (Hud::InitResources) with the level; stop: its
// teardown. State: the process record; the game words of hud_words.h in an
// image band; the render's settings, read once. Game thread only.
#pragma once

#include "hosting/modules/module_data.h"
#include "hosting/types.h"
#include "hosting/units/process_unit.h"
#include "src/framework/fbase.h"

struct LoadedFile;

struct HudProcess : fBase_c {
    u32 staticData;
    u16 countdownValue;
    u16 countdownY;
    s16 meterY;
    u16 meterHoldTimer;
    u16 meterStepTimer;
    s16 livesX;
    s16 starsX;
    u8 meterState;
    s8 digits[3];
    u8 slideAgain;
    u8 pad[3];
};
inline constexpr u32 kHudProcessBytes = sizeof(HudProcess);

// The star counter's off-screen edge for a star count.
s16 hud_stars_off_edge(u32 stars);

// The process's set-up as its slot 0 runs it: the HUD's sprite characters
// and palettes for both engines (versus or adventure, by language), then its
// counters (Hud::InitResources). Returns 1.
s32 Hud_LoadGraphics(HudProcess* hud);
// A HUD graphics file's bytes; an absent file is skipped with one line
// ("  [hud] file 0x%x is not in this extraction; skipped", at most 8 a
// process) and false. The element then draws from what the VRAM holds.
bool Hud_LoadFileGuarded(u32 file, LoadedFile& out);
// Decodes a loaded file into its destination's room; nothing for no bytes.
void Hud_DecompressIfAny(u32 file, const LoadedFile& source, void* destination, u32 room);

namespace Hud {
void InitResources(HudProcess* hud);
void Behavior(HudProcess* hud);
void StepCountdown(HudProcess* hud);
void StepPowerMeter(HudProcess* hud);
void UpdateTouchButtons();
void SplitDigits(HudProcess* hud, u32 value);
void DrawCoins(HudProcess* hud);
void DrawStars(HudProcess* hud);
void DrawLives(HudProcess* hud);
void DrawRedCoins(HudProcess* hud);
void DrawSilverStars(HudProcess* hud);
void DrawPowerMeter(HudProcess* hud);
void DrawTimer(HudProcess* hud);
void DrawCountdown(HudProcess* hud);
void DrawTouchButtons();
void DrawVersusBanner();
s32 RenderHosted(HudProcess* hud);
bool RenderAdventureTop(HudProcess* hud);
void DrawTimerHosted(HudProcess* hud, s32 dy);
}  // namespace Hud

inline constexpr u16 kHudClassId = 334;
// Whether a HUD process stands in the scene tree.
bool hud_process_present();

// Row 334 ("HUD"): slots 0, 6 and 9 the HUD's own, 3 and 12 the shared no-ops,
// 13 and 14 the process traps, the rest dBase_c's; overlay 1's data after
// every seating.
struct Hud_row : ProcessRow<Hud_row> {
    using cls = HudProcess;
    static constexpr UnitId ids[] = {{kHudClassId, "HUD", true}};
    static constexpr bool trap_before = true;
    using own = OwnSlots<Own<slot::InitResources, &Hud_LoadGraphics>, Returns<slot::CleanupResources, 1>,
                         OwnAnswering<slot::Behavior, &Hud::Behavior, 1>, Own<slot::Render, &Hud::RenderHosted>,
                         Empty<slot::OnPendingDestroy>, ProcessTrapped<slot::Virtual34>,
                         ProcessTrapped<slot::Virtual38>>;
    using after = Calls<&Ov001_FillAndRelink>;
};

// The timer's shown minutes, seconds and hundredths for a tick count (one
// tick is 64 cycles of the 33,513,982 Hz clock; past 99 minutes 99:59.99).
struct HudTime {
    u32 minutes, seconds, hundredths;
};
HudTime hud_time_of_ticks(u64 ticks);

// The host render's settings (read once from the environment; tests reread).
struct HudSettings {
    bool vsTop;
    s32 vsTopY;
    bool advTop;
    bool rsBottom;
    s32 starY, coinY, lifeY;
    bool bounceArrows;
    bool trace;
    bool timerTrace;
};
const HudSettings& hud_settings();
void hud_settings_reread();
// A Y setting: the number, clamped to 0-160, or the default.
s32 hud_y_setting(const char* value, s32 fallback);

// src/fader: the screen transitions. Every fader is an object with a fade value
// from 0 (picture fully visible) to 4096 (fully covered), a signed speed per
// frame and a fade kind (0 toward black, other toward white), turned into a
// hardware effect: master brightness (FaderBrightness), blend brightness
// (FaderColor), a wipe mesh drawn in 3D (FaderWipe and the host's stage wipes,
// HalFaderWipe) or the display windows (dWipe_c, wipe.h). One fader is current
// at a time; scenes hand over between faders with Scene::SetFaders. Calls the
// 2D blend helpers (src/twod), the fixed-point maths, the register layer and,
// through fader_services.h, the models, the image's data and the settings.
//
// Start and stop: the default, reset and stage-wipe faders are made by static
// initialisers (__sinit_02074edc, hal_fader_wipe_make) and destroyed at exit
// (hal_fader_wipe_destroy); the stage wipes' meshes live from
// LoadStageWipeMeshes at the level boot to FreeStageWipeMeshes at its teardown.
// State: the faders and the process-wide fader words live in an image band
// (so a savestate carries them); the seats and the pass's counts are host
// statics. Registers: MASTER_BRIGHT (0x0400006C, 0x0400106C), BLDCNT and BLDY
// of both engines, colour 0 of both background palettes. Game thread.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/types.h"

// ---- The ten-slot fader interface (twelve words in the host wipe tables) ----

struct FaderInterface {};
using FaderSeat = Seat<FaderInterface, 12>;
namespace fader_slot {
using Destroy = Slot<FaderInterface, 0, void()>;
using DestroyAndFree = Slot<FaderInterface, 1, void()>;
using AdvanceFade = Slot<FaderInterface, 2, u32()>;
using SetBackwardTime = Slot<FaderInterface, 3, u32(u32 frames)>;
using SetForwardTime = Slot<FaderInterface, 4, u32(u32 frames)>;
using IsAtStart = Slot<FaderInterface, 5, u32()>;
using IsAtEnd = Slot<FaderInterface, 6, u32()>;
using IsBetweenStartAndEnd = Slot<FaderInterface, 7, u32()>;
using SetToEnd = Slot<FaderInterface, 8, void()>;
using SetToStart = Slot<FaderInterface, 9, void()>;
using Trailing10 = Slot<FaderInterface, 10, u32()>;
using Trailing11 = Slot<FaderInterface, 11, u32()>;
}  // namespace fader_slot

inline constexpr s32 kFadeEnd = 4096;

struct Fader {
    using seat_interface = FaderInterface;
    u32 seat;
    s32 value;   // 0 start .. 4096 end
    s32 speed;   // negative moves toward 0, otherwise toward 4096
    u16 fadeKind;  // 0 toward black, other toward white
    u16 pad;
};
static_assert(sizeof(Fader) == 16);
static_assert(offsetof(Fader, value) == 4 && offsetof(Fader, speed) == 8 && offsetof(Fader, fadeKind) == 12);

struct FaderBrightness : Fader {};
struct FaderColor : FaderBrightness {};
struct dFdDummy_c : FaderColor {};
// The wipe mesh's model (80 bytes, Part of the models' service).
struct FaderWipe : FaderColor {
    u8 model[80];
};
static_assert(sizeof(FaderWipe) == 96);
// The host's form of the stage's mesh wipe: the same record.
struct HalFaderWipe : FaderWipe {};
static_assert(sizeof(HalFaderWipe) == 96);
inline constexpr int kStageWipes = 7;

// The class seats (built once, before the first fader is made).
const FaderSeat& fader_brightness_seat();
const FaderSeat& fader_color_seat();
const FaderSeat& fader_dummy_seat();
const FaderSeat& fader_wipe_seat();
const FaderSeat& hal_fader_wipe_seat();

// Constructors: brightness and colour faders and dFdDummy_c at their end
// (4096, speed 0, kind 0) unless `at_start`; FaderWipe at its end.
void FaderBrightness_Construct(FaderBrightness* f, bool at_start = false);
void FaderColor_Construct(FaderColor* f, bool at_start = false);
void dFdDummy_Construct(dFdDummy_c* f);
void FaderWipe_Construct(FaderWipe* f);

// The slot bodies shared by every class that does not replace them.
namespace FaderBrightnessSlots {
u32 AdvanceFade(Fader* f);
u32 SetBackwardTime(Fader* f, u32 frames);
u32 SetForwardTime(Fader* f, u32 frames);
u32 IsAtStart(Fader* f);
u32 IsAtEnd(Fader* f);
u32 IsBetweenStartAndEnd(Fader* f);
void SetToEnd(Fader* f);
void SetToStart(Fader* f);
}  // namespace FaderBrightnessSlots
u32 FaderColor_AdvanceFade(Fader* f);
u32 FaderWipe_AdvanceFade(Fader* f);
// Moves the value toward its target by the speed's magnitude; true when it changed.
bool fader_move(Fader* f);
// The value the speed's sign aims at (0 for a negative speed, else 4096).
inline s32 fader_target(const Fader* f) { return f->speed < 0 ? 0 : kFadeEnd; }

// ---- The process-wide fader state ----

struct FaderWords {
    u32 current;        // the current fader
    u32 currentSecond;  // the word the frame's fader pass reads
    u32 override_;      // a fader the pass also advances until it arrives
    u32 resetFade;      // the reset fader while the soft reset fades (reset_fade)
    u32 pad;            // (the wide-range byte the override's release clears is the actor base's)
};
FaderWords& fader_words();
FaderColor* default_fader();
FaderBrightness* reset_fader();
Fader* reset_fade();
void reset_fade_set(Fader* f);
HalFaderWipe* stage_wipe(int index);

namespace Scene {
void SetFaders(Fader* fader);
void SetDefaultFader();
}  // namespace Scene
void InstallStageWipeAtStart(int n);
void InstallStageWipeAtEnd(int n);
// The host's colour fade: frames, fading out, fade kind.
void StartColorFade(int frames, bool fading_out, int fade_kind);
// The local player's view fades out over `frames` unless a fade runs.
void FadeOutPlayerView(u32 frames);

// The frame's fader pass, wrapped by the host: advances the reset fader (when
// set), the current fader and the override, then drops an override that
// arrived (clearing both BLDCNT when it arrived at 0). The game's frame runs it
// once a frame in its closing step (the graphics-reset arm of phase 2, which
// the frame loop and the scene step call); nothing else advances those three
// faders again in the same frame.
void FaderPhaseTwo();
// Drops the override when it is stage wipe 6 (null then), else answers stage wipe 6.
void* ReleaseStageWipeOverride();

// ---- The stage wipes' meshes ----

void LoadStageWipeMeshes(int level);
void FreeStageWipeMeshes();
// Draws the wipe mesh recorded by this frame's fader pass, after the 3D commands.
void DrawPendingWipeMesh();
int stage_wipe_meshes_loaded();

// The host's stage wipe made in place (at its start, no mesh) and destroyed.
void HalFaderWipe_Construct(HalFaderWipe* w);
void HalFaderWipe_Destroy(HalFaderWipe* w);

// The level boot's and teardown's entries to the stage wipes' meshes.
void wipe_meshes_load(int level);
void wipe_meshes_free();

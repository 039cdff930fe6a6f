// The drawing toy on the touch screen: a prepared drawing replayed stroke by
// stroke, the player's own strokes turned into rubber bands (the elastic
// drawing set), and the stylus and key controls that grab, stretch, squash,
// shake, undo and redo the figure. The controller steps through its step
// cursor (intro, drawing, drawing done, play, clearing) and draws by its
// display cursor (replay, fades, dim and brighten, undo and redo flashes);
// the motions (held keys, pose resets, idle animations, the grab point's
// wobble and the intro animations) keep the figure alive on top of the
// set's spring physics.
//
// The cartridge supplies the set's parameter block, its spring-constant rows,
// the idle motions' cycle lengths and the prepared drawings (title_toy_tables,
// by key from the game's data; without them the toy does not load, one line).
//
// Start: DrawingToy::Load (once per visit). Stop: DrawingToy::Unload. State:
// the controller, its cursors, tween, set and billboards on the engine's heap;
// the controller pointer, the billboards' pointers, the open amount and the
// attract tracker in an image band. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/drawing_set.h"

namespace title {

struct StateCursor;
struct Tween;
struct TitleCamera;
struct Billboard;

// The step and display states.
enum ToyStep : s16 { kToyIntro = 1, kToyDrawing = 2, kToyDrawn = 3, kToyPlay = 4, kToyClearing = 5 };
enum ToyDisplay : s16 {
    kToyReplay = 0,
    kToyReplaySlow = 1,
    kToyFadeIn = 2,
    kToyDim = 3,
    kToyBrighten = 4,
    kToyShown = 5,
    kToyUndoFlash = 6,
    kToyRedoFlash = 7,
    kToyWaiting = 8,
};

inline constexpr u32 kToyStrokeLimit = 200, kToyPointLimit = 500;
inline constexpr u16 kToyRecordingCapacity = 500;
inline constexpr u32 kToyIdleFrames = 240;

struct DrawingToyRecord {
    P32<DrawingSet> set;
    P32<StateCursor> step;
    P32<StateCursor> display;
    P32<StateCursor> motion;
    P32<StateCursor> wobble;
    u32 total_points;
    u32 total_time;
    u32 spring_row;
    u32 intro_kind;
    u32 play_count;
    u32 idle_frames;
    u32 redo_limit;
    u32 locked;
    fx32 replay_position;
    u32 replay_length;
    fx32 figure_scale;
    P32<Tween> scale_tween;
    fx32 colour_blend;
    u32 spare;
};
static_assert(sizeof(DrawingToyRecord) == 76);

// One prepared drawing (a host view of the cartridge's tables): `count`
// strokes whose lengths[i] points follow one another in xs, ys and values.
struct PreparedDrawing {
    u32 count;
    const u16* lengths;
    const void* xs;
    const void* ys;
    const u32* values;
    u32 format;  // 0 20.12 words, 1 pixel bytes
};

// The cartridge's tables the toy reads.
struct ToyTables {
    const DrawingParams* params;
    const DrawingConstants* spring_rows;  // rows of six 20.12 values
    u32 spring_row_count;
    const u32* cycle_lengths;  // by idle motion 0-4
    u32 motion3_period;
    PreparedDrawing prepared[2][3];  // by face and variant
};
// The tables from the game's data (src/title/toy_tables.cpp); a prepared
// drawing whose strokes run past the game's data is none. False when the game
// data holds neither the parameters, the spring rows nor the cycle lengths.
bool title_toy_tables(ToyTables* out);
// The toy's billboards: background, overlay, gauge bar and its backing.
struct ToyBillboards {
    P32<Billboard> background;
    P32<Billboard> overlay;
    P32<Billboard> bar;
    P32<Billboard> backing;
    fx32 open;
};

namespace DrawingToy {
// mode 0: locked, the fade in; mode 1: the face's next prepared drawing replays.
void Load(u32 mode, u32 face);
void Unload();
void Step();
void Draw();
void DrawMarkers(const TitleCamera* camera);
void LoadPrepared(u32 face);

DrawingToyRecord* Get();
ToyBillboards& Billboards();
u32 DisplayState();
s32 StepState();
s32 MotionState();
s32 WobbleState();
bool Locked();
bool Idle();

// The engine's screens 1-4 (the screen machine runs a screen's entry on its
// first frame, then its step every frame): 1 from the title to the toy, 2 play,
// 3 intro and drawing, 4 back to the title.
void ToDrawingStep();
void PlayEnter();
void PlayStep();
void DrawEnter();
void DrawStep();
void BackEnter();
void BackStep();

// The motions.
void Squash();
void IdleAnimate();
void Motion();
void Wobble();
void Reset(u32 kind, s32 percent, fx32 strength);
// 1 once the intro has ended; n = frames in the intro step.
u32 Intro(u32 n);
// The attract intro's ending tracker (-1 none).
s16& AttractTracker();
}  // namespace DrawingToy

// The host's probe of the toy (VORNAX_DOODLE_PROBE), once a frame.
void DoodleProbe(int frame, const char* phase);

// ease(x) = 2x - x squared, on 20.12 values.
inline fx32 toy_ease(fx32 x) { return 2 * x - static_cast<fx32>((static_cast<s64>(x) * x + 0x800) >> 12); }
inline fx32 toy_clamp01(fx32 x) { return x < 0 ? 0 : x > 4096 ? 4096 : x; }

}  // namespace title

// The probe under the name the host's scene runner calls it by.
void doodle_probe(int frame, const char* label);

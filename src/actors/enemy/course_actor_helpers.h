// Small routines the course actors share: the footstep sound and dust of a
// walking enemy and the row of marker sprites of the lower screen (whose
// scene bytes and sprites come through the two queries below, stood in until
// their owners give them). The two closest-player helpers beside them are dActor_c's
// (src/framework/actor.h); their bodies are in this unit's source.
//
// Start: none. Stop: none. State: none of their own (the walker's step byte
// is the walker's). Game thread only.
#pragma once

#include "hosting/types.h"

struct Animation;
struct dActor_c;

inline constexpr u32 kFootstepSound = 228, kFootstepDustEffect = 249;
inline constexpr u16 kProfileTarrakWalker = 203;

// What the footstep step reads and writes of its walker: the animation whose
// frame it follows, the walker's step byte (set while a window's step was
// made) and its in-water byte (1: no dust).
struct FootstepWalker {
    const Animation* anim;
    u8* stepDone;
    u8 inWater;
};

// The footstep of a walking enemy: while the animation's whole frame lies in
// neither window [a, b] nor [c, d] the step byte is cleared; in a window, once
// per visit, sound 228 at the walker and, out of water, dust 249 beside the
// foot (the second foot past b).
void StepFootstepDust(dActor_c* actor, const FootstepWalker& walker, s32 a, s32 b, s32 c, s32 d);

// What the lower-screen markers read of the scenes' game-state bytes: the
// three that choose the layout with the kind byte, the mode word and the
// state byte whose marker bit raises the row.
struct LowerScreenState {
    u8 first, kind, second, third;
    u32 mode;
    u8 markerByte;
};
// The game's bytes as the markers read them this frame: the frame counter's
// low byte is the marker byte; no scene sets the layout bytes or the mode
// word, so they read 0.
LowerScreenState lower_screen_state();

// The marker sprites of the lower screen on engine A (the module data's set,
// key courses.lower_screen.marker_sprites: none drawn without it, or when its
// last entry does not lie in its bytes): at y 174 while the
// marker bit is set (0x10 with mode word 1, else 0x8), else 176; at x 64,
// 128 and 192 in the three-marker layout (a first byte with a kind of 9-11, or
// no first byte, a second byte and a third byte other than 1), else 12 and 244.
void DrawLowerScreenMarkers();
// The same row for the given bytes.
void draw_lower_screen_markers(const LowerScreenState& state);
// The same draw, as the scenes, the HUD and the pause call it.
void UpdateBottomScreenMode();

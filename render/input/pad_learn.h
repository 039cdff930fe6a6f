// The interactive learning of a raw joystick's layout: fourteen prompts, one per
// button, trigger and stick direction, each answered by pressing or pushing it;
// the result is applied at once and saved to settings.json.
//
// Start: pad_layout_learn_start (the debug menu). Stop: finished, cancelled
// (Escape) or the pad went away. Hooks: the game window's key capture
// (host_key.h) brings Escape and Backspace. State: the step, the record being
// learned and the rest capture, process-wide; main thread only.
#pragma once

#include "host/settings/settings.h"

constexpr int kPadLearnSteps = 14;

// Starts learning the raw joystick's layout; false when there is no live raw pad.
bool pad_layout_learn_start();
// Once per frame after the scripted pad buttons: while learning, the game sees
// no pad (`present` is cleared) and the step advances on what the pad does.
void pad_layout_learn_frame(bool* present);
// Whether a learning step waits (kept beside the key capture, which asks it).
bool pad_layout_learning_active();
void pad_layout_learning_set(bool on);
// The step (0 idle, 1..14) and the record being learned.
int pad_layout_learn_step();
const PadLayout& pad_layout_learn_record();

// Test hook: back to idle.
void pad_layout_learn_reset_for_test();

// What the villain's leap calls of the rest of its class (its stage module):
// the landing test, the animation change, the fall-off reaction and the
// matrices. The bodies are the villain's own; until it is built they are the
// idle members of its row (src/actors/enemy/gorrak.cpp).
#pragma once

#include "hosting/types.h"

struct Gorrak;

// On ground contact: both speeds stopped, the landing effect, animation 12
// held and sound 182; 1, else 0.
s32 Gorrak_LandingTest(Gorrak* villain);
// Plays body animation `index` with `flags` (0x40000000 holds its last frame)
// and the texture animation that belongs to it.
void Gorrak_ChangeAnimation(Gorrak* villain, u32 index, u32 flags);
// The reaction to a landing beside the arena's meshes.
void Gorrak_FallOff(Gorrak* villain);
// The model and shadow matrices of the frame.
void Gorrak_UpdateMatrices(Gorrak* villain);

// The scene registry's two steps (a row's factory and its seat, from the scene
// rows, hosting/units/scene_unit.h: src/framework/scene_classes.cpp) and the
// shared base-slot bodies the scene rows and the Stage's table use
// (src/scenes/hosted_scene_seat.cpp).
//
// Start: the scene registration runs hosted_scene_seat for each registered row,
// at every creation of the scene table. Stop: the tables live in the image for
// the process. Hooks no register. State: none of its own (each row's unit
// keeps its flags; the switches VORNAX_SCENE_SLOT0 and VORNAX_SCENE_SLOT9 are
// read at every seat); the counters live in the scene run's counters
// (hal/level).
#pragma once

#include "hosting/seats/slots.h"

struct SpawnInfo;
struct fBase_c;

// A hosted scene row's factory; null when the class is not in this build.
using HostedSceneFactory = fBase_c*();
HostedSceneFactory* hosted_scene_factory(u16 id);

// The seat operation of a hosted scene row (the profile is ignored): the
// row's seat builder, or a test program's own minigame's seat.
void hosted_scene_seat(u16 id, SpawnInfo* profile);

// The shared base-slot bodies (slots 1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15).
template <class I, int N> void scene_base_slots(Seat<I, N>& seat);
void scene_base_slots_into(ProcessSeat& seat);
// The same bodies in a table of their own (built on first use; the other
// words 0).
const ProcessSeat& scene_base_seat();

// The square-root unit self-test's report at exit: the unit's entry count at
// exit, the count right after the self-test, and what the game's frames added.
void sqrt_selftest_exit_report(unsigned long at_exit, unsigned long baseline);

template <class I, int N> void scene_base_slots(Seat<I, N>& seat) {
    static_assert(N >= 18);
    ProcessSeat shared{};
    scene_base_slots_into(shared);
    for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15}) seat.word[k] = shared.word[k];
}

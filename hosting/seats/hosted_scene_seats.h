// The scene registry's two steps (a row's factory and its seat, from the scene
// rows, hosting/units/scene_unit.h), the shared base-slot bodies the scene
// rows and the Stage's table use, and the title's host parts its row names
// (its gated behaviour, its one-time work: the layout check, the fader seat
// and self-test; the title module's further tables).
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

// The square-root unit self-test's report at exit: the unit's entry count at
// exit, the count right after the self-test, and what the game's frames added.
void sqrt_selftest_exit_report(unsigned long at_exit, unsigned long baseline);

// The title's host parts: its behaviour behind the host gate (versus is not
// offered, so a verdict of 6, versus, becomes 2 and the title starts over
// before its own behaviour sees it), its one-time work (the layout check, the
// fader seat and self-test) and, at every seating, the title module's tables
// and the graph callback's table in the beat.
struct dScQVNT_c;
s32 title_gated_behavior(dScQVNT_c* self);
void title_scene_once();
void title_scene_tables_seat();


// The title's layout check of its five symbols ("L2 PACK BROKEN" lines).
struct TitleLayout {
    bool hosted;  // false: the image holds no title data yet
    u32 address[5];
};
void title_layout_check(const TitleLayout& layout);

template <class I, int N> void scene_base_slots(Seat<I, N>& seat) {
    static_assert(N >= 18);
    ProcessSeat shared{};
    scene_base_slots_into(shared);
    for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15}) seat.word[k] = shared.word[k];
}

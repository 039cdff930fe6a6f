// The seats of the four hosted scenes the host boots through its scene table
// (star select, game over, debug level select, title), the shared base-slot
// bodies they and the Stage's table use, and the title's one-time work (its
// layout check, the fader seat and self-test, overlay 7's check and relink)
// with the title module's further tables.
//
// Start: the scene registration runs hosted_scene_seat for each registered row,
// at every creation of the scene table. Stop: the tables live in the image for
// the process. Hooks no register. State: the two one-time flags (ov003's,
// shared by three seats, and the title's) and the switches VORNAX_SCENE_SLOT0
// and VORNAX_SCENE_SLOT9 (read at every seat) are host statics on the game
// thread; the counters live in the scene run's counters (hal/level).
#pragma once

#include "hosting/seats/slots.h"

struct SpawnInfo;
struct fBase_c;

// A hosted scene row's factory; null when the class is not in this build.
using HostedSceneFactory = fBase_c*();
HostedSceneFactory* hosted_scene_factory(u16 id);

// The seat operation of a hosted scene row (the profile is ignored); rows this
// unit does not seat go to the scene classes' own seats.
void hosted_scene_seat(u16 id, SpawnInfo* profile);
void seat_dScStarSel_c(SpawnInfo* profile);
void seat_dScGameOver_c(SpawnInfo* profile);
void seat_dScDbgLvlSel_c(SpawnInfo* profile);
void seat_dScQVNT_c(SpawnInfo* profile);

// The shared base-slot bodies (slots 1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15).
template <class I, int N> void scene_base_slots(Seat<I, N>& seat);
void scene_base_slots_into(ProcessSeat& seat);

// The square-root unit self-test's report at exit: the unit's entry count at
// exit, the count right after the self-test, and what the game's frames added.
void sqrt_selftest_exit_report(unsigned long at_exit, unsigned long baseline);

// The title row's factory: the title scene's own factory.
fBase_c* title_scene_factory();

// The table pointer the game-over scene carried after its destruction.
u32 gameover_table_after_destruction();
// The same word of the debug level select after its complete destructor.
u32 dbglvlsel_table_after_destruction();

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

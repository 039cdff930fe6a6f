// What the level and scene paths' cases see of the game and stand up for it:
// the calls whose order a case reads are noted on their way to their own
// bodies, as one "<note> ..." line on standard error or a count; the worlds
// (the game heap, the game's data, an actor list, a fader, the title's record)
// are made as the game makes them.
#pragma once

#include <vector>

#include "hal/level/level_services.h"
#include "hosting/types.h"

struct fBase_c;

// The game's current-Stage slot, which the real stage_current reads: set it
// and read it as a pointer.
struct CurrentStageSlot {
    CurrentStageSlot& operator=(void* stage);
    operator void*() const;
};

struct LevelFakes {
    CurrentStageSlot stage;         // the current Stage
    void (*on_behavior)(int run) = nullptr;  // called after each run of the scene's behaviour with the count
    int scene_behaviors = 0;        // behaviour runs of the debug level select's scene
    int oam_hides = 0;              // OAM::HideAll calls
    const TitleTraceView* title_trace = nullptr;  // what title_trace_view copies (none: false)
};
LevelFakes& fakes();

// The game's actor list made of nodes in low memory, one per owner word in
// order (an owner word may name unmapped memory), and the owner words left on
// it.
void actor_list_set(const std::vector<u32>& owners);
std::vector<u32> actor_list_owners();

// The installed fader: one at this fade value, made the current fader (-1:
// no fader is current).
void installed_fader_set(int value);

// The title engine's record as the title probes read it: `bytes` (at least the
// record's) of zeroes in low memory, installed as the engine's; the sprite set
// of the two shadow buffers (the record made first when there is none).
u8* fake_title_record(u32 bytes = 0x200);
void fake_title_shadows(u8* a, u8* b);

struct Heap;
struct SpawnInfo;
// The game's data as the start-up applies it (the synthetic set's), and the
// cartridge's constructor walk and the static-initialiser stage the start-up
// runs after it: the hosted scenes' profile records are there, the minigame
// menu's is not.
void scene_game_data();
// The profile record of a hosted scene in the game's data (null: none).
SpawnInfo* scene_record(u16 id);
// A game heap of 4 MiB in low memory, made the game and default heap, and the
// process lists emptied.
Heap* game_heap_setup();

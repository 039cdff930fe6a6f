// Test doubles for what the level and scene paths call of the game: they replace
// the stand-ins for the whole test program. Each call the boot's order is read
// from is noted as one "<note> ..." line on standard error; a few answer what
// the case sets.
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
    bool host_scene = false;        // hosted_scene_profile/factory answer a scene
    u16 host_scene_id = 5;          // which one
    int host_scene_record_id = -1;  // the id its record says (-1: its own)
    void (*on_behavior)(int run) = nullptr;  // called by the scene's behaviour with its run count
    int scene_behaviors = 0;        // behaviour runs of the hosted test scene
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
// A game heap of 4 MiB in low memory, made the game and default heap, and the
// process lists emptied.
Heap* game_heap_setup();

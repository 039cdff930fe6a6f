// The level's object tables cleared when a level is torn down, so that nothing
// of the old level is read through them while the next one boots: every table
// the loaders published (the entrance table and its count, the path and path
// node tables, the rest by kind), the object counter the spawn loaders number
// their objects with, the height marks by area, and the level camera the
// entrance loader spawned (the teardown has destroyed it). The two spawn tables
// belong to the diagnostics, which clear them themselves. The level's player
// words (the level camera and the sixteen entries of the player table the
// entrance loader filled) are cleared at the Stage's cleanup and at the end of
// a teardown.
//
// Every height mark is given back to the heap the loader took the marks from
// (kept with the lists), never to whatever heap is current at teardown. The walk
// frees no more nodes than the loader made.
#include "src/stage/stage_services.h"
#include "hosting/p32.h"
#include "src/framework/heap.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"

namespace {

void height_marks_free(LevelObjectState& state) {
    u32 left = state.markCount;
    for (u32& head : state.heightMarks) {
        u32 word = head;
        head = 0;
        while (word && left && state.markHeap) {
            auto* node = reinterpret_cast<HeightMark*>(static_cast<uintptr_t>(word));
            word = node->next;
            Memory::FreeToHeap(node, state.markHeap);
            --left;
        }
    }
    state.markHeap = nullptr;
    state.markCount = 0;
}

}  // namespace

void level_tables_clear() {
    LevelObjectState& state = level_object_state();
    for (PublishedTable& table : state.tables) table = {};
    state.objectCounter = 0;
    height_marks_free(state);
    state.camera = nullptr;
    spawn_tables_clear();
}

void level_player_words_clear() {
    level_object_state().camera = nullptr;
    for (int seat = 0; seat < 16; ++seat) game_player_actor_set(seat, nullptr);
}

// Overlay 9's four static initialisers: each stores one routine of the bird's
// state table into its pair (the routine's cartridge word, adjustment 0), so
// that the bird's mount finds the table the cartridge's own start-up leaves.
#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/states/state_services.h"
#include "src/actors/castle/bird.h"

void bird_overlay_static_init() {
    StateMemberFn* pairs = data_binding<StateMemberFn>("castle.bird.state_pairs");
    const u32* words = data_binding<const u32>("castle.bird.state_routines");
    if (!pairs || !words) {
        std::fprintf(stderr, "[bird] the game data gives no %s: overlay 9's static initialisers store nothing\n",
                     pairs ? "routine words of the bird's states" : "bird state table");
        return;
    }
    for (u32 s = 0; s < kBirdStates; ++s) pairs[s] = {words[s], 0};
}

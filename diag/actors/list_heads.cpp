// The check of the five list heads before a level's first frame.
#include <cstdio>
#include <cstdlib>

#include "diag/actors/frame_counts.h"
#include "diag/actors/frame_passes.h"
#include "src/framework/process_list.h"

namespace {
// The lists by kind, with the names the messages give them.
const char* const kListNames[kWalkKinds] = {"scene tree data_020a4b6c", "init data_020a4b88",
                                            "behaviour data_020a4b78", "render data_020a4b98",
                                            "cleanup data_020a4ba8"};
}  // namespace

void list_heads_check() {
    // The callback pair of each head: the tree's sits one word earlier.
    ProcessTree* tree = ProcessManager::SceneTree();
    auto pair = [&](int kind, u32* callback, u32* after) {
        if (kind == kWalkTree) {
            *callback = tree->step.raw;
            *after = static_cast<u32>(tree->ownerOffset);
        } else {
            ProcessList* list = process_list_of_kind(kind);
            *callback = list->step.raw;
            *after = static_cast<u32>(list->ownerOffset);
        }
    };
    bool all_unseated = true;
    for (int k = 0; k < kWalkKinds; ++k) {
        u32 callback = 0, after = 0;
        pair(k, &callback, &after);
        if (callback != 0) all_unseated = false;
    }
    if (all_unseated) {
        std::fputs("[k1loop] the five list heads are unseated at the a2 seat (no Entry runner on this target): running __sinit_02075154 here\n",
                   stderr);
        ProcessManager::SeatLists();
    }
    for (int k = 0; k < kWalkKinds; ++k) {
        u32 callback = 0, after = 0;
        pair(k, &callback, &after);
        if (callback == process_seated_step(k) && after == 0) continue;
        std::fprintf(stderr, "FATAL: [k1loop] list head %s holds {%08x, %x}, not the pair __sinit_02075154 copies\n",
                     kListNames[k], callback, after);
        std::fflush(stderr);
        std::abort();
    }
}


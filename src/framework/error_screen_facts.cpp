// What the halt's error screen shows of the game: the current level, the
// process manager's phase, the actor whose step is running (its id, process
// state and class name), the game and root heaps with their free and total
// bytes, and the last file a shared file handle named. Beside them, the three
// debug objects that Select+A with Left, Right or Up steps on the halted
// screen: words of the game's image, none until a debug build registers them.
#include "hal/boot/boot_services.h"
#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/framework/heap.h"
#include "src/framework/process_list.h"
#include "src/game_services.h"

namespace {
struct HaltDebugObjects {
    P32<void> objects[3];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(HaltDebugObjects, vx_halt_debug_objects, 16);

void* halt_debug_object(int which) {
    return which >= 0 && which < 3 ? vx_halt_debug_objects.objects[which].get() : nullptr;
}
void halt_debug_object_set(int which, void* object) {
    if (which >= 0 && which < 3) vx_halt_debug_objects.objects[which] = object;
}

void error_screen_game_facts(ErrorScreenFacts* out) {
    *out = ErrorScreenFacts{};
    out->level = game_level_words().current_level;
    out->scene_step = static_cast<s32>(process_phase());
    out->actor_id = -1;
    out->actor_step = -1;
    const ProcessListNode* node = ProcessList::CurrentNode();
    if (const fBase_c* actor = node ? node->owner.get() : nullptr) {
        out->actor_id = actor->profileId;
        out->actor_step = actor->state;
        out->actor_class = actor_class_name(actor->profileId);
    }
    Heap* heaps[2] = {Memory::gameHeapPtr().get(), Memory::rootHeapPtr().get()};
    for (int h = 0; h < 2; ++h) {
        if (!heaps[h]) continue;
        out->heap_blocks[h] = p32_narrow(heaps[h]);
        out->heap_free[h] = heap_total_free(heaps[h]);
        out->heap_total[h] = heaps[h]->size;
    }
    out->last_file = SharedFilePtr::lastFileID;
}

/*
 * Gives actor tests a clean world and a way to leave it. reset comes first, because make_scene
 * allocates from the heap it installs; spawns and frames then go through on_low_stack, and all
 * reads back the live actors. For the take-down, mark_all_for_destruction only marks, so frames
 * must run before forget_level, which nulls the list heads without destroying anything.
 */
#include "tests/support/actor_world.h"

#include <new>

#include "hal/cartridge/load_file.h"
#include "hal/display/texture_upload.h"
#include "hosting/init/init_services.h"
#include "hosting/seats/seat.h"
#include "platform/low_stack.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/fader/fader.h"
#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/game_heap.h"

namespace actor_world {

Heap* reset(u8* region, u32 bytes) {
    Heap* heap = game_heap::install(region, bytes);
    if (!heap) return nullptr;
    scene_reset_for_tests();
    // The fader globals the scene base installs its fader through.
    __sinit_02074edc();
    wipe_record_init();
    seat_wipe_class_table();
    fader_words() = {};
    // The model tables and the texture memory the models go to.
    modeltest::ensure_texture_memory();
    model_seats_install();
    model_dispatch_tables_install();
    seat_model_anim_tables();
    seat_model_tables();
    ReleaseSceneFileList();
    InitTexVramAllocators(0x80000, 0x18000);
    texture_upload_windows_reset();
    model_upload_flag() = 1;
    texcache_flush();
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    return heap;
}

fBase_c* make_scene() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    if (!block) return nullptr;
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    return s;
}

void on_low_stack(const std::function<void()>& body) {
    // The address of a local tells which stack is in use, so a nested call runs its body directly
    // and takes no further 96 KiB stack.
    const int here = 0;
    if (address_is_low(&here)) {
        body();
        return;
    }
    run_on_low_stack(
        96 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

std::vector<dActor_c*> all(u16 id) {
    std::vector<dActor_c*> out;
    // Passing the last hit back in resumes the search after it. Marked and dying actors can still
    // be listed, so they are filtered out here.
    for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
        if (!a->shouldBeKilled && a->state != kProcessDying) out.push_back(a);
    return out;
}

void mark_all_for_destruction(dActor_c* keep) {
    on_low_stack([keep] {
        for (dActor_c* a = dActor_c::NextInList(nullptr); a; a = dActor_c::NextInList(a))
            if (a != keep) a->MarkForDestruction();
    });
}

// Drops one reference per turn until the count reaches zero or the data is gone, so a file with a
// count but no data is left alone.
void release_all(SharedFilePtr* file) {
    while (file && file->ref_count > 0 && file->data) SharedFilePtr::Release(file);
}

void forget_level() {
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    collider_list_head() = nullptr;
    collision_world_reset_for_tests();
    game_level_words().current_level = 0;
    ov0_handle_table = nullptr;
    ov0_handle_table_count = 0;
}

}  // namespace actor_world

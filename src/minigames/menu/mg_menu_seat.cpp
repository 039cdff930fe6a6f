// The minigame menu's host seats: the seven counted slots of its 18-slot
// table, the create function and the at-exit summary.
#include "src/minigames/menu/mg_menu_seat.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "hosting/p32.h"
#include "hosting/seats/minigame_module_seats.h"
#include "platform/env.h"
#include "src/framework/fbase.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/minigames/menu/mg_menu_scene.h"
#include "src/scenes/scenes_services.h"

namespace {

using namespace slot;

// Zero at start and raised by the seats below before they run a body, so a call that never returns
// still shows in the exit summary.
MgMenuSlotCounts g_counts;
bool g_summary_registered = false;

dScMiniGm_c* menu(void* self) { return static_cast<dScMiniGm_c*>(self); }

s32 seat_init(void* self) { return ++g_counts.init, dScMiniGm_c_InitResources(menu(self)); }
s32 seat_cleanup(void* self) { return ++g_counts.cleanup, dScMiniGm_c_CleanupResources(menu(self)); }
s32 seat_behavior(void* self) { return ++g_counts.behavior, dScMiniGm_c_Behavior(menu(self)); }
s32 seat_render(void* self) { return ++g_counts.render, dScMiniGm_c_Render(menu(self)); }
// Counts under render as the drawing seat does, so the summary's render number alone does not tell
// which of the two was installed. The 1 is returned without touching the menu.
s32 seat_render_noop(void*) { return ++g_counts.render, 1; }
bool seat_pending_destroy(void*) { return ++g_counts.pending_destroy, false; }
void* seat_d2(void* self, u32 ignored) { return ++g_counts.d2, dbase_census_complete(self, ignored); }
void* seat_d0(void* self) { return ++g_counts.d0, dbase_deleting(self); }

// Looks at the first character alone: "0" and "0x" both turn drawing off, while an unset or empty
// variable leaves it on.
bool slot9_off() {
    const char* v = env_get("VORNAX_SCENE_SLOT9");
    return v && v[0] == '0';
}

template <class F> u32 word(F* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

}  // namespace

const MgMenuSlotCounts& mg_menu_slot_counts() { return g_counts; }

// The variable is read when the render word is asked for, not at each frame, so changing it later
// does not alter a table already filled. A slot outside the seven gives 0.
u32 mg_menu_scene_slot_word(int slot) {
    switch (slot) {
        case InitResources::index: return word(&seat_init);
        case CleanupResources::index: return word(&seat_cleanup);
        case Behavior::index: return word(&seat_behavior);
        case Render::index:
            return slot9_off() ? word(&seat_render_noop) : word(&seat_render);
        case OnPendingDestroy::index: return word(&seat_pending_destroy);
        case CompleteDestructor::index: return word(&seat_d2);
        case DeletingDestructor::index: return word(&seat_d0);
        default: return 0;
    }
}

// The table is fetched before the block, so a missing table leaves nothing to free. The block has
// the menu's full size, but only its fBase_c part is constructed here; the table word is written
// after that, so construction cannot overwrite it.
fBase_c* dScMiniGm_c_factory() {
    u32* table = mg_menu_scene_table();
    if (!table) return nullptr;
    void* block = Memory::operator_new(sizeof(dScMiniGm_c));
    if (!block) return nullptr;
    fBase_c* process = new (block) fBase_c;
    process->seat = p32_narrow(table);
    process->flags |= 0x05;
    return process;
}

void mg_menu_exit_summary() {
    const MgMenuSlotCounts& c = g_counts;
    std::printf("[mgm] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n", c.init, c.cleanup,
                c.behavior, c.render, c.pending_destroy, c.d2, c.d0);
    std::printf("[mgm] selection: data_0208a174 = %d (-1 = nothing picked), row base data_0208a170 = %d, launch latch data_0209b2fc = %u, picked scene id = %u\n",
                mg_menu_selection(), mg_menu_row_base(), mg_menu_launch_latch(), mg_menu_picked_scene());
    std::printf("[mgm] pending scene id data_02092664 = %u (the scene the menu asked Scene::SetSceneToSpawn for)\n",
                static_cast<unsigned>(scene_state().pendingId));
    std::fflush(stdout);
}

void mg_menu_summary_register() {
    if (g_summary_registered || requested_scene_run() != kMgMenuScene) return;
    // Set before registering, so a second call returns early and the summary prints once.
    g_summary_registered = true;
    std::atexit(&mg_menu_exit_summary);
}

bool mg_menu_summary_registered() { return g_summary_registered; }

/*
 * Makes up to 16 Players in fixed storage and puts them where the game's code looks for them. A
 * request for slots first brings up the process-wide world, then destroys the earlier bodies,
 * builds the new ones on a low stack and relinks the actor list and the player table. The array of
 * body pointers is the shared state: relinking, lookup and the swap log go by it, and a null there
 * means an empty slot.
 */
#include "src/player/player_table.h"
#include "tests/src/versus/versus_world.h"

#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "hosting/models/model_seats.h"
#include "hosting/seats/seat_services.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/texture/texture_cache.h"
#include "src/models/bmd.h"
#include "src/files/shared_file.h"
#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_files.h"
#include "src/player/player_record_types.h"
#include "src/save/save_data_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_states.h"
#include "tests/support/player_tables.h"
#include "tests/support/synthetic_model.h"
#include "test_wraps.h"

namespace {

constexpr int kSlots = 16;
Player* g_bodies[kSlots];
std::string g_swaps;

// Raw storage for one Player, constructed in place, so a body is ended by a direct destructor call
// and never by delete.
struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_blocks[kSlots];

// The Player's files as the world's cartridge holds them: one model file for
// every model record and one animation of eight frames for every animation
// record, the animation table's adventure row 0 and versus row 68 naming the
// same four row files.
TestPlayerFiles g_files;
SharedFilePtr g_anim_rows[4];
P32<SharedFilePtr> g_anim_table[kPlayerAnimTableEntries];
TestGameData g_player_data;

int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

// The cartridge, the game heap and the model tables the Players are made
// over, once for the process.
void world_up() {
    // The static's initializer runs the set-up on the first call only; later calls find it done
    // and keep the same heap and cartridge.
    static const bool up = [] {
        io_init();
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite);
        constexpr u32 kHeapBytes = 16u << 20;
        void* block = low_alloc(kHeapBytes, 32, "the versus world's game heap");
        Heap* heap = ExpandingHeap::CreateInPlace(block, kHeapBytes);
        Memory::defaultHeapPtr() = heap;
        Memory::gameHeapPtr() = heap;
        InitTexVramAllocators(0x80000, 0x18000);
        model_table_seat();
        animated_model_tables_seat();
        shadow_model_table_seat();
        seat_model_tables();
        mount_world_cart({{"BUILDTIME", Bytes(40, '0')},
                          {"player/model.bmd", synthetic_model::bmd()},
                          {"player/anim.bca", synthetic_model::bca(8, 64, 0, 16)}},
                         HandleTable::FromCart, [](FixtureCart& cart) {
                             // The position in this list is the handle: 1 is the model and 2 the
                             // animation, the numbers that the file constructors below are given.
                             cart.handles = {0, u16(cart.id_of("player/model.bmd")), u16(cart.id_of("player/anim.bca"))};
                         });
        g_files.construct(1, 2);
        for (int c = 0; c < 4; ++c) {
            SharedFilePtr::Construct(&g_anim_rows[c], 2);
            // Both rows share one file object per column; c = 1 fills entries 1 and 69.
            g_anim_table[c] = g_anim_table[68 + c] = &g_anim_rows[c];
        }
        g_files.bind(g_player_data);
        g_player_data.bind("player.anim_files", g_anim_table);
        *game_queued_swap() = -1;
        return true;
    }();
    (void)up;
}

// Rebuilds the list from nothing in slot order. With bodies in slots 0 and 5, the head is 0, its
// next is 5 and the tail is 5; empty slots are left out of the list but written to the player
// table as null, which clears a body that was there before.
void link_all() {
    ActorListNode* prev = nullptr;
    actor_list_head() = nullptr;
    actor_list_tail() = nullptr;
    for (Player* p : g_bodies) {
        if (!p) continue;
        ActorListNode& n = p->actorNode;
        n.prev = prev;
        n.next = nullptr;
        n.owner = p;
        if (prev) prev->next = &n;
        else actor_list_head() = &n;
        actor_list_tail() = &n;
        prev = &n;
    }
    // The bodies in the game's player table, slot by slot.
    for (int slot = 0; slot < kSlots; ++slot) game_player_actor_set(slot, g_bodies[slot]);
}

}  // namespace

// The character swap, noted on its way to its own body (the linker routes the
// game's calls here first).
extern "C" {
void REAL_player_swap_character(void* player, int character);
// Logs the low two bits of the character, so 6 in slot 3 is noted as "3:2". A Player that is not
// in the slot array is passed on without a note.
void WRAP_player_swap_character(void* player, int character) {
    for (int i = 0; i < kSlots; ++i)
        if (g_bodies[i] && g_bodies[i] == player)
            g_swaps += (g_swaps.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(character & 3);
    REAL_player_swap_character(player, character);
}
}

namespace versus_world {

void on_low_stack(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

// The slots must be distinct and from 0 to 15, because each one indexes the storage and a Player
// is constructed there directly.
void bodies_at(const std::vector<int>& slots) {
    world_up();
    on_low_stack([&slots] {
        // The old bodies give back what they hold.
        for (Player*& p : g_bodies) {
            if (!p) continue;
            p->CleanupResources();
            p->~Player();
            p = nullptr;
        }
        // Drops what the set-up prints. The test library allows one stderr capture at a time, so a
        // caller must not have one open here.
        testing::internal::CaptureStderr();
        for (int slot : slots) {
            std::memset(&g_blocks[slot], 0, sizeof g_blocks[slot]);
            Player* p = new (&g_blocks[slot]) Player();
            p->profileId = kPlayerProfileId;
            p->serialId = static_cast<u32>(100 + slot);
            // Slots four apart get the same value: slots 2 and 6 both give 2 << 6 = 128.
            p->param = static_cast<u32>(slot & 3) << 6;  // character 0, its body character 0
            p->InitResources();
            // Entered only after the set-up, so a swap made during InitResources finds no slot and
            // is not logged.
            g_bodies[slot] = p;
        }
        testing::internal::GetCapturedStderr();
    });
    link_all();
}

void bodies(int count) {
    std::vector<int> slots;
    for (int slot = 0; slot < count && slot < kSlots; ++slot) slots.push_back(slot);
    bodies_at(slots);
}

Player* body(int slot) { return g_bodies[slot]; }
void local_slot(int slot) { local_player_index_set(slot); }
const std::string& swaps() { return g_swaps; }
void versus(bool on) { game_level_words().versus_mode = on ? 1 : 0; }
void clock_out(bool out) {
    hud_words().countdownFinished = out ? 1 : 0;
    hud_words().countdownTimer = out ? 0 : 180;
}
void star_byte(int slot, int stars) { game_vs_star_counts()[slot] = static_cast<u8>(stars); }

}  // namespace versus_world

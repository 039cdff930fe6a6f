#include "src/player/player_table.h"
#include "tests/src/versus/versus_world.h"

#include <cstring>

#include "platform/fixed_memory.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/hud/hud_words.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_record_types.h"
#include "src/save/save_data_services.h"

namespace {

constexpr int kSlots = 16;
Player* g_bodies[kSlots];
std::string g_swaps;

u8* arena() {
    static u8* block = static_cast<u8*>(low_map(kSlots * sizeof(Player) + 64));
    return block;
}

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

void player_swap_character(void* player, int index) {
    auto* p = static_cast<Player*>(player);
    p->param = static_cast<u32>(index & 3);
    for (int i = 0; i < kSlots; ++i)
        if (g_bodies[i] == p) g_swaps += (g_swaps.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(index & 3);
}

namespace versus_world {

void bodies_at(std::initializer_list<int> slots) {
    std::memset(arena(), 0, kSlots * sizeof(Player));
    for (Player*& p : g_bodies) p = nullptr;
    for (int slot : slots) {
        auto* p = reinterpret_cast<Player*>(arena() + static_cast<std::size_t>(slot) * sizeof(Player));
        p->profileId = kPlayerProfileId;
        p->serialId = static_cast<u32>(100 + slot);
        g_bodies[slot] = p;
    }
    link_all();
}

void bodies(int count) {
    bodies_at({});
    for (int slot = 0; slot < count && slot < kSlots; ++slot) {
        auto* p = reinterpret_cast<Player*>(arena() + static_cast<std::size_t>(slot) * sizeof(Player));
        p->profileId = kPlayerProfileId;
        p->serialId = static_cast<u32>(100 + slot);
        g_bodies[slot] = p;
    }
    link_all();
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

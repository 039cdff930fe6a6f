#include "hosting/seats/player_console_seat.h"

#include <cstdio>

#include "hosting/romdata/game_data.h"
#include "hosting/seats/census.h"
#include "hosting/seats/player_services.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"
#include "hosting/states/player_state_cells.h"
#include "src/framework/actor.h"
#include "src/game_services.h"
#include "src/player/player.h"

namespace {

using namespace slot;

// The game's table of player slots holds 16 entries.
constexpr int kGamePlayerSlots = 16;
// Bit 7 of the save record's flags2 byte: the opening of this entry was seen.
constexpr u8 kOpeningSeen = 0x80;

Player* as_player(void* self) { return static_cast<Player*>(self); }
dActor_c* as_actor(void* self) { return static_cast<dActor_c*>(self); }

s32 cleanup_resources(Player* player) { return cshim_Player_CleanupResources(player); }
s32 behavior(Player* player) { return player_behavior_host(player); }

}  // namespace

namespace player_seat {

// Player::InitResources reads the opening-seen bit to choose its voice banks;
// the table runs it with the bit clear and puts the bit back as it was.
s32 init_resources(void* player) {
    u8* flags2 = save_record_view().flags2;
    const u8 seen = flags2 ? static_cast<u8>(*flags2 & kOpeningSeen) : 0;
    if (flags2) *flags2 = static_cast<u8>(*flags2 & ~kOpeningSeen);
    const s32 r = cshim_Player_InitResources(as_player(player));
    if (flags2) *flags2 = static_cast<u8>((*flags2 & ~kOpeningSeen) | seen);
    return r;
}

// The players of the game's player slots are drawn by the frame's own player
// pass; only a Player outside them is drawn from the render list.
s32 render(void* player) {
    for (int i = 0; i < kGamePlayerSlots; ++i)
        if (game_player_actor(i) == player) return 1;
    player_render_host(player);
    return 1;
}

// Slots 21-27 share one thunk that runs AfterInitResources and answers null.
// These slots are handed the Player that hit, not an outcome; the thunk passes
// the refused outcome, which leaves the process lists as they are, as any
// pointer in that place would.
s32 hit_slot(void* player, Player*) {
    as_actor(player)->AfterInitResources(kOutcomeRefused);
    return 0;
}

// The game calls slot 28 from two places with two conventions, so no host
// body can serve both: the Player that reaches it is quarantined.
s32 hit_from_underneath(void* player, Player*) {
    std::fputs("UNHOSTED: Player vtable slot 28 (OnHitFromUnderneath) is not hosted -- two call sites, two conventions\n",
               stderr);
    actor_quarantine_msg(player, "unhosted vtable slot 28 on the Player");
}

void destroy(Player* player) { player->~Player(); }

}  // namespace player_seat

ActorSeat* image_Player_table() { return data_binding<ActorSeat>("seats.player"); }

void player_console_table_seat() {
    player_state_cells_check();

    ActorSeat* table = image_Player_table();
    if (!table) {
        static bool told;
        if (!told) std::fputs("[player] the game's data holds no Player table: no Player table is seated\n", stderr);
        told = true;
        return;
    }
    ActorSeat& t = *table;
    t = player_slot_trap_table();

    t.put<InitResources>(&player_seat::init_resources);
    t.put<BeforeInitResources>(entry<BeforeInitResources, &dActor_c::BeforeInitResources>);
    t.put<AfterInitResources>(entry<AfterInitResources, &dActor_c::AfterInitResources>);
    t.put<CleanupResources>(entry<CleanupResources, &cleanup_resources>);
    t.put<BeforeCleanupResources>(entry<BeforeCleanupResources, &dActor_c::BeforeCleanupResources>);
    t.put<AfterCleanupResources>(dactor_seat().get<AfterCleanupResources>());
    t.put<Behavior>(entry<Behavior, &behavior>);
    t.put<BeforeBehavior>(entry<BeforeBehavior, &dActor_c::BeforeBehavior>);
    t.put<AfterBehavior>(empty<AfterBehavior>);
    t.put<Render>(&player_seat::render);
    t.put<BeforeRender>(entry<BeforeRender, &dActor_c::BeforeRender>);
    t.put<AfterRender>(empty<AfterRender>);
    t.put<OnPendingDestroy>(entry<OnPendingDestroy, &fBase_c::OnPendingDestroy>);
    // 13, 14, 15 and 30 keep the Player trap.
    t.put<CompleteDestructor>(census_wrapper<&player_seat::destroy>);
    t.put<DeletingDestructor>(deleting_destructor<&player_seat::destroy>);
    t.put<OnDinnetTryEat>(returns<OnDinnetTryEat, 1>);
    t.put<OnTurnIntoEgg>(entry<OnTurnIntoEgg, &dActor_c::OnTurnIntoEgg>);
    t.put<Virtual50>(entry<Virtual50, &dActor_c::Virtual50>);
    t.put<OnGroundPounded>(&player_seat::hit_slot);
    t.put<OnAttacked1>(&player_seat::hit_slot);
    t.put<OnAttacked2>(&player_seat::hit_slot);
    t.put<OnKicked>(&player_seat::hit_slot);
    t.put<OnPushed>(&player_seat::hit_slot);
    t.put<OnHitByCannonBlastedChar>(&player_seat::hit_slot);
    t.put<OnHitByMegaChar>(&player_seat::hit_slot);
    t.put<OnHitFromUnderneath>(&player_seat::hit_from_underneath);
    t.put<OnAimedAtWithEgg>(entry<OnAimedAtWithEgg, &dActor_c::OnAimedAtWithEgg>);
}

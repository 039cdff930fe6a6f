// The Player's construction and destruction, and the bodies of its console
// table's own slots (its row, src/player/player_row.h).
#include <cstdio>

#include "src/framework/factories.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/player_services.h"
#include "hosting/seats/seat_services.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_row.h"

namespace {

// The game's table of player slots holds 16 entries.
constexpr int kGamePlayerSlots = 16;
// Bit 7 of the save record's flags2 byte: the opening of this entry was seen.
constexpr u8 kOpeningSeen = 0x80;

ActorSeat* player_table() { return ProcessUnit<Player_row>::table_or_null(); }

}  // namespace

// The record is exactly the console's: the factory's block holds it and the
// game's code reads its fields at the console's offsets.
static_assert(sizeof(Player) == kPlayerRecordBytes, "the Player keeps the console's 1896-byte record");

// The hit cylinders and the wall checker are built by their own constructors
// (they take no part of the object but their own); the table word is the
// Player's before any member is built, as on the console (without the game's
// table the actor base's stays).
Player::Player() {
    if (ActorSeat* table = player_table()) seat_bind(this, *table);
    mAltBody.ModelAnim::Construct();
    mWingModel.ModelAnim::Construct();
    for (TextureSequence& s : mTexSeqs) TextureSequence_Construct(&s);
    for (MaterialChanger& m : mMatChangers) MaterialChanger_Construct(&m);
    for (TextureSequence& s : mTexSeqs2) TextureSequence_Construct(&s);
    mShadow.Construct();
}

// The table word is the Player's again while the members go; the hit
// cylinders and the wall checker leave through their own destructors, after
// the body, in reverse order, then the dActor_c part.
Player::~Player() {
    if (ActorSeat* table = player_table()) seat_bind(this, *table);
    mShadow.Destroy();
    // The texture sequences and the material changers hold nothing to give back.
    mWingModel.ModelAnim::Destroy();
    mAltBody.ModelAnim::Destroy();
}

// The PLAYER's factory builds the Player on a block of the record's size.
static_assert(sizeof(Player) <= kPlayerRecordBytes, "the Player fits the factory's block");

// ---- The console table's own slots ----

s32 player_seat::init_resources(void* player) {
    u8* flags2 = save_record_view().flags2;
    const u8 seen = flags2 ? static_cast<u8>(*flags2 & kOpeningSeen) : 0;
    if (flags2) *flags2 = static_cast<u8>(*flags2 & ~kOpeningSeen);
    const s32 r = static_cast<Player*>(player)->InitResources();
    if (flags2) *flags2 = static_cast<u8>((*flags2 & ~kOpeningSeen) | seen);
    return r;
}

s32 player_seat::render(void* player) {
    for (int i = 0; i < kGamePlayerSlots; ++i)
        if (game_player_actor(i) == player) return 1;
    player_render_host(player);
    return 1;
}

// The refused outcome leaves the process lists as they are, as any pointer in
// that place would.
s32 player_seat::hit_slot(void* player, Player*) {
    static_cast<dActor_c*>(player)->AfterInitResources(kOutcomeRefused);
    return 0;
}

s32 player_seat::hit_from_underneath(void* player, Player*) {
    std::fputs("UNHOSTED: Player vtable slot 28 (OnHitFromUnderneath) is not hosted -- two call sites, two conventions\n",
               stderr);
    actor_quarantine_msg(player, "unhosted vtable slot 28 on the Player");
}

void player_seat::destroy(Player* player) { player->~Player(); }

// The Player's construction and destruction.
#include "src/framework/factories.h"
#include "hosting/seats/player_console_seat.h"
#include "hosting/seats/player_services.h"
#include "src/player/player.h"

// The record is exactly the console's: the factory's block holds it and the
// game's code reads its fields at the console's offsets.
static_assert(sizeof(Player) == kPlayerRecordBytes, "the Player keeps the console's 1896-byte record");

// The hit cylinders and the wall checker are built by their own constructors
// (they take no part of the object but their own); the table word is the
// Player's before any member is built, as on the console (without the game's
// table the actor base's stays).
Player::Player() {
    if (ActorSeat* table = image_Player_table()) seat_bind(this, *table);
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
    if (ActorSeat* table = image_Player_table()) seat_bind(this, *table);
    mShadow.Destroy();
    // The texture sequences hold nothing to give back.
    for (int i = 1; i >= 0; --i) cshim_MaterialChanger_Dtor(&mMatChangers[i]);
    mWingModel.ModelAnim::Destroy();
    mAltBody.ModelAnim::Destroy();
}

// The PLAYER's factory builds the Player on a block of the record's size.
static_assert(sizeof(Player) <= kPlayerRecordBytes, "the Player fits the factory's block");

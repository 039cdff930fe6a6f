// The coin (Coin, actors 288 "COIN", 289 "RED_COIN", 290 "BLUE_COIN"): the
// collectable of every course. Placed coins wait; coins spawned by enemies,
// blocks and players fall, bounce, flee, roll or hover over an actor before
// they are taken or their lifetime runs out. Red coins count per player and
// the eighth lets out the star at its plain marker; blue coins show once the
// blue coin switch sets their event bit.
//
// Parameter word: bits 0-3 the kind and state row (0-8; 9-15 read as 1),
// bits 4-6 the group (the red coin's star number, the blue coin's event bit),
// kind 5 reads bit 3 as a half turn of its rolling direction.
//
// Start: the factory (the hosting row's, 948 bytes) and InitResources. Stop:
// CleanupResources gives back the files and the tracked-object entry it took.
// State: the actor's own fields; the state rows in the game's image. Game
// thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/actors/common/shared_bodies.h"
#include "hosting/seats/level_common_seats.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileYellowCoin = 288, kProfileRedCoinActor = 289, kProfileBlueCoinActor = 290;
inline constexpr u32 kCoinFactorySize = 948;
inline constexpr u32 kCoinStateRows = 9;
inline constexpr u16 kCoinUnlimited = 0xFFFF;
inline constexpr u8 kCoinNoGroup = 0xFF, kCoinNoSlot = 0xFF;
inline constexpr int kCoinPlayers = 4;  // the red counters and per-player bytes

// The kinds (and state rows).
enum CoinKind : u32 {
    kCoinFall = 0, kCoinWait = 1, kCoinBounce = 2, kCoinFlee = 3, kCoinRest = 4,
    kCoinRoll = 5, kCoinBounceTimed = 6, kCoinSmall = 7, kCoinFollow = 8,
};

// coinFlags: bit 0 visible, bit 1 spawn sound pending, bits 2-4 bounce
// count, bits 5-7 shadow mode.
inline constexpr u8 kCoinVisible = 0x01, kCoinSoundPending = 0x02, kCoinBounceMask = 0x1C, kCoinShadowMask = 0xE0;
inline constexpr u8 kCoinShadowFixed = 0, kCoinShadowFloor = 1, kCoinShadowNone = 2, kCoinShadowSearch = 7;

struct Coin : dActor_c {
    CommonModel nearModel;
    CommonModel farModel;
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    fx32 shadowFloorY;
    P32<dActor_c> followTarget;
    s32 colour;
    u32 kind;
    u16 lifetime;
    u8 collectDelay;
    u8 group;
    u8 trackSlot;
    u8 brickChecked;
    u8 coinFlags;
    u8 inBrick;
    u8 filesHeld;  // host bookkeeping: bit 0 near, bit 1 far, bit 2 the red-coin file
    u32 linkId;    // the unique id of the actor the coin belongs to (0 none)
    u32 holderId;  // the unique id of the player holding it (0 none)

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnTurnIntoEgg(Player* eater);

    // The state rows.
    s32 StateFall();
    s32 StateWait();
    s32 StateBounce();
    s32 StateFlee();
    s32 StateRest();
    s32 StateRoll();
    s32 StateFollow();

    // The frame's parts.
    bool RemoveIfSlotDead();
    bool IsSuspended();
    void FindShadowFloor();
    bool CheckCollected();
    void Collect(Player* player);
    bool StepCommon();
    void ReflectOffWall();
    void Bounce();
    void UpdateMatrices();
    void CheckHiddenInBrick();
    // The first plain star marker of the coin's star number (null: none).
    dActor_c* FindRedCoinStarMarker() const;
    // Whether the coin is drawn this frame: visible, not held, and while its
    // lifetime is 44 or less only on even values.
    bool IsDrawn() const;
    // The vertical factor of a bounce with the new count n.
    static s32 BounceFactor(u32 n);

    u8 ShadowMode() const { return u8(coinFlags >> 5); }
    void SetShadowMode(u8 mode) { coinFlags = u8((coinFlags & ~kCoinShadowMask) | (mode << 5)); }
    u32 BounceCount() const { return (coinFlags >> 2) & 7; }
    void SetBounceCount(u32 n) { coinFlags = u8((coinFlags & ~kCoinBounceMask) | ((n & 7) << 2)); }
};
static_assert(sizeof(Coin) <= kCoinFactorySize);

struct SharedFilePtr;

// The red coins all players hold (players 0-3).
s32 TotalRedCoins();
// Adds to player n's red counter (0..99; players 0-3, others change nothing).
void AddRedCoins(int player, s32 n);
// The near (far false) or far model file record of a colour 0-2 (the game
// data's tables under coin.near_model_files and coin.far_model_files); null
// without them or for another colour.
SharedFilePtr* coin_model_file(u32 colour, bool far);
// The nine state rows: the game data's (coin.state_rows), or, in a build
// whose data gives none, the host's own rows holding the host bodies.
StateMemberFn* image_coin_state_rows();
// Checks the nine state rows of the image and points them at the host bodies,
// or stops the program with its "FATAL:" line.
void port_coin_state_seat();
u32 coin_state_row_address(u32 row);
// The seat of the row's state table: the rows checked and seated, then the
// table bound to them; the coin runs the row its kind names.
void coin_state_table_seat(StateTable<StateMemberFn>& table);
inline constexpr char kCoinStateTable[] = "Coin";
// The star spawn of a marker for a coin that went with a dead spawn slot.
void StarMarker_SpawnRedCoinStar(dActor_c* marker);

struct Coin_row : LevelCommonRow {
    using cls = Coin;
    static constexpr UnitId ids[] = {{kProfileYellowCoin, "COIN", true},
                                     {kProfileRedCoinActor, "RED_COIN", false},
                                     {kProfileBlueCoinActor, "BLUE_COIN", false}};
    static constexpr u32 size = 948;
    using base = ActorRoot;
    using members = Members<&Coin::nearModel, &Coin::farModel, &Coin::shadow, &Coin::cylinder, &Coin::checker>;
    using prelude = Calls<&seat_CommonModel>;
    using states =
        States<OneFunction<&Coin::kind>, StateMemberFn, kCoinStateRows, kCoinStateTable, SeatWith<&coin_state_table_seat>>;
    using own = OwnSlots<MainSlots<Coin>,
                         OwnWord<slot::Render, &coin_probed_render>, Own<slot::OnDinnetTryEat, &SharedBody_EatAnswer4>,
                         OwnThenZero<slot::OnTurnIntoEgg, &Coin::OnTurnIntoEgg>>;
};

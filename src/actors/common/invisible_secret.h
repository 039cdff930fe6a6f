// The invisible secrets (daSCoin_c, actor 329 "INVISIBLE_SECRET"): five
// invisible triggers in a level; finding all five, in order or in any order,
// makes a POWER_STAR appear above the level's STAR_MARKER of their star. A
// secret placed in a question block or a pushable block is found when that
// block opens. One of the five keeps the count (the manager).
//
// Parameter word: bits 0-3 the star number, bits 8-11 the order (0-4; 15 any
// order; 0 and 15 may become the manager).
//
// Start: the factory (the hosting row's, 276 bytes, zero-filled) and
// InitResources. Stop: CleanupResources gives back the number-display file.
// State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileInvisibleSecret = 329, kProfilePushableBlock = 192;
inline constexpr u32 kSecretFactorySize = 276;
inline constexpr u8 kSecretAnyOrder = 15, kSecretsToFind = 5, kSecretStarDelay = 30;

enum SecretRole : u8 { kSecretUndecided = 0, kSecretManager = 1, kSecretMember = 2 };

struct daSCoin_c : dActor_c {
    dCcAc_c cylinder;
    u32 managerId;   // serial id of the secret that keeps the count
    u8 starNumber;
    u8 order;
    u8 role;         // SecretRole
    u8 count;        // on the manager: the secrets found
    u8 insideObject;
    u8 searchDone;
    u8 starCountdown;
    u8 fileHeld;     // host bookkeeping: the number file was taken

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // A block that opens with this secret inside it credits it.
    void CreditFromBlock();
    // The touch's (and the block's) credit: counted only in its turn.
    void Credit();
};
static_assert(sizeof(daSCoin_c) <= kSecretFactorySize);


struct daSCoin_c_row : LevelCommonRow {
    using cls = daSCoin_c;
    static constexpr UnitId ids[] = {{kProfileInvisibleSecret, "INVISIBLE_SECRET", true}};
    static constexpr u32 size = 276;
    using base = ActorRoot;
    using members = Members<&daSCoin_c::cylinder>;
    static u32* image_table() { return data_binding<u32>("invisible_secret.class_table"); }
    using own = OwnSlots<MainSlots<daSCoin_c>>;
};

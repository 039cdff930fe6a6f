// The level exit (daChScene_c, actor 349 "EXIT"): an invisible box in a
// level. When the local player walks through its front plane the game leaves
// for the level, entrance and return level of the box's parameter word, with
// a wipe, a walk-in or a white fade by how the box was placed. No model.
//
// Parameter word: bits 0-3 half-width ((n + 1) x 50.0), bits 4-7 height
// ((m + 1) x 100.0), bits 8-15 the return level argument, bits 16-23 the
// entrance, bits 24-31 the target level.
//
// The actor's scale words hold the box: x the half-width, y the height, z the
// player's side of the front plane last frame (its local z).
//
// Start: the factory (the hosting row's, 260 bytes, zero-filled) and
// InitResources. Stop: nothing held. State: the actor's own fields. Game
// thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/level/level_objects.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u32 kExitFactorySize = 260;

// The exit kind (0 walked, 1 above 96.0, 2 above 256.0) lies in the actor's
// first class byte, the host's note that the destination was refused in the
// second.
struct daChScene_c : dActor_c {
    fx32 walkInDepth;  // local z the walk-in pushes the player to; 0 none
    Matrix4x3 toBox;   // world to box space

    s32 InitResources();
    s32 Behavior();

    // The level this box sends the player to, its entrance and return argument.
    u8& ExitKind() { return classBytes[0]; }
    u8& Refused() { return classBytes[1]; }
    s8 TargetLevel() const { return s8(param >> 24); }
    u8 Entrance() const { return u8(param >> 16); }
    u8 ReturnArgument() const { return u8(param >> 8); }
    // The player's position in box space.
    Vec3 ToBox(const Vec3& world) const;
    // Sends the game to the box's destination (a destination outside the
    // game's tables is refused with one line; nothing changes).
    bool Fire();
};
static_assert(sizeof(daChScene_c) <= kExitFactorySize);


// The walk-in undone when its level cannot be booted: the pull of the first
// EXIT actor that pulls is released and the local player put back on the
// front plane (his position, in whole units, in `position`); false when no
// exit pulls. Then the player's event 4 hands control back; true when it
// answered (the player was in its special state).
bool exit_pull_release(s32 position[3]);
bool player_control_hand_back();

// The game's exit-kind byte (how the player came through an exit, which the
// next level's entrance reads) and the save byte that keeps the level-8 exit
// while it is 1; words of the image (level_exit_words.cpp).
u8& level_exit_kind_byte();
u8& level_exit_save_byte();

struct daChScene_c_row : UnitRow {
    using cls = daChScene_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileExit, "EXIT", true}};
    static constexpr u32 size = 260;
    using base = ActorRoot;
    using own =
        OwnSlots<Own<slot::InitResources, &daChScene_c::InitResources>, Own<slot::Behavior, &daChScene_c::Behavior>>;
};

// A readable sign on a castle wall (WallSign, actor 183 "WALL_SIGN"), a solid
// actor with its own collision mesh. When the player touches it from the
// front and can act, the sign walks the player to a spot 90.0 in front of
// it, turns the player to face it and starts the read of its message.
//
// Parameter word: bits 0-15 the message (0xffff read as 0).
//
// Start: the factory (the talkers' unit row, 872 bytes) and InitResources.
// Stop: CleanupResources gives back the model. State: the actor's own fields;
// the model's reference in a band of the image, the cylinder's offset the
// module's data (without it: no offset). Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Model;
struct Player;

inline constexpr u16 kProfileWallSign = 183;
inline constexpr u32 kWallSignFactorySize = 872;

struct WallSign : dBgActor_c {
    dCcAcPos_c cylinder;
    P32<Player> reader;
    u8 step;
    u8 filesHeld;  // host bookkeeping: bit 0 the model
    s16 message;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    void LeadReader(Player* r);
};
static_assert(sizeof(WallSign) <= kWallSignFactorySize);

// Whether an actor at `at` stands in front of a facing at `from` with yaw
// `facing`: the yaw toward it less than 90 degrees off.
bool in_front_of(const Vec3& from, u16 facing, const Vec3& at);

Model* model_member(WallSign* self);

inline constexpr char kOv085Word[] = "ov085";
// The talkers' unit (ov085): the unit's traps name it.
struct WallSign_row : ModuleSolidRow<kOv085Word> {
    // The sign's model reference (file 1140).
    using module_data = RowModuleData<NoModule, FileNumbers<1140>>;
    using cls = WallSign;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileWallSign, "WALL_SIGN", true}};
    static constexpr u32 size = kWallSignFactorySize;
    using members = Members<&WallSign::cylinder>;
    static constexpr char probe_name[] = "WALL_SIGN";
    using own = OwnSlots<MainSlots<WallSign>,
                         ProbedRender<&WallSign::Render>>;
};

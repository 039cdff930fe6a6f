// The hosting rows of the common and course objects whose classes are not
// built yet: the slide billboards, the ship's wing and the dragonfly enemy
// (the walking enemy with a cap is the cap enemy's, the seesaws the
// level-common set's, the shockwaves the course cast's, the shelled walker
// the object module's and the sliding and looping platforms the course-1
// object set's: each beside its table). Each
// class's table is a hub table of the host's own, with the main slots
// returning 1 and traps in the slots the class would host; its factory makes
// the game heap's block of the class's size, zero-filled, the base, the
// class's table, the members in order. A course variant whose profile name
// the class-name table does not know yet stays out of the registry.
#pragma once

#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

// The records: the base, then the members first to last, the class's own
// fields after them (the heap's zeroes until the class is built).
namespace common_factory_layout {
inline constexpr u32 kBg = sizeof(dBgActor_c), kEnemy = sizeof(dEnemyBase_c), kActor = sizeof(dActor_c);
// The dragonfly enemy: two positioned cylinders, its checker, its model and
// its shadow behind the enemy base.
inline constexpr u32 kTonbottaChecker = kEnemy + 2 * sizeof(dCcAcPos_c);
inline constexpr u32 kTonbottaModel = kTonbottaChecker + sizeof(dBgCh_Actr);
}  // namespace common_factory_layout

struct daObjHsBillboard_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{302, "SLIDE_DECORATION_SILVER_STAR", true},
                                     {303, "SLIDE_DECORATION_YELLOW_STAR", false},
                                     {304, "SLIDE_DECORATION_ORANGE_SMILEY", false},
                                     {305, "SLIDE_DECORATION_BLUE_SMILEY", false}};
    static constexpr u32 size = 296;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, common_factory_layout::kActor>>;
};
struct daObjRc_Hane_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{125, "SHIP_WING", true}};
    static constexpr u32 size = 284;
    using base = ActorRoot;
    using members = MembersAt<Member<CommonModel, common_factory_layout::kActor>>;
};

struct daTonbotta_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{228, "GULPAR", true}};
    static constexpr u32 size = 1080;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAcPos_c, common_factory_layout::kEnemy>,
                              Member<dCcAcPos_c, common_factory_layout::kEnemy + sizeof(dCcAcPos_c)>,
                              Member<dBgCh_Actr, common_factory_layout::kTonbottaChecker>,
                              Member<ModelAnim, common_factory_layout::kTonbottaModel>,
                              Member<ShadowModel, common_factory_layout::kTonbottaModel + sizeof(ModelAnim)>>;
};

// The factories' rows (see common_factories.h): each class's table is a hub
// table of the host's own until its class is built, with the main slots
// returning 1 and traps in the slots the class would host.
#include "src/framework/common_factories.h"

#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"

namespace {

// The records: the base, then the members first to last, the class's own
// fields after them (the heap's zeroes until the class is built).
constexpr u32 kBg = sizeof(dBgActor_c), kEnemy = sizeof(dEnemyBase_c), kActor = sizeof(dActor_c);

// One row serves seven ids, so 55 and 124 give objects of the same size on the same table. Only 55
// carries the true flag that has the table built; the others share the result. No members are
// listed, so the bytes past the base stay zero.
struct SlidingPlatform_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "SlidingPlatform";
    static constexpr UnitId ids[] = {{55, nullptr, true},   {124, nullptr, false}, {138, nullptr, false},
                                     {146, nullptr, false}, {147, nullptr, false}, {154, nullptr, false},
                                     {155, nullptr, false}};
    static constexpr u32 size = 816;
    using base = BgActorRoot;
    // Rows over BgActorRoot ask for 32 words because that base's table runs to slot 31; the actor
    // and enemy rows here set no count.
    static constexpr int words = 32;
};
struct RotatingUpDownPlatform_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "RotatingUpDownPlatform";
    static constexpr UnitId ids[] = {{29, "ROTATING_UP_DOWN_PLATFORM", true}, {30, nullptr, false}};
    // Has to cover the base plus the shadow model that starts at kBg; what remains up to 936 is
    // the class's own fields.
    static constexpr u32 size = 936;
    using base = BgActorRoot;
    using members = MembersAt<Member<ShadowModel, kBg>>;
    static constexpr int words = 32;
};
// Each member's offset is the sum of the sizes before it: cylinder, checker, model, then shadow.
// Adding or resizing a member in the middle means updating each later sum, and the total size has
// to stay large enough for the last one.
struct ShelledWalker_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "ShelledWalker";
    static constexpr UnitId ids[] = {{203, "TARRAK", true}, {204, "TARRAK_SMALL", false}};
    static constexpr u32 size = 976;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, kEnemy>, Member<dBgCh_Actr, kEnemy + sizeof(dCcAc_c)>,
                            Member<ModelAnim, kEnemy + sizeof(dCcAc_c) + sizeof(dBgCh_Actr)>,
                            Member<ShadowModel, kEnemy + sizeof(dCcAc_c) + sizeof(dBgCh_Actr) + sizeof(ModelAnim)>>;
};
// The four decorations differ only in id here: same size, same table, one Model straight after the
// actor base.
struct daObjHsBillboard_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjHsBillboard_c";
    static constexpr UnitId ids[] = {{302, "SLIDE_DECORATION_SILVER_STAR", true},
                                     {303, "SLIDE_DECORATION_YELLOW_STAR", false},
                                     {304, "SLIDE_DECORATION_ORANGE_SMILEY", false},
                                     {305, "SLIDE_DECORATION_BLUE_SMILEY", false}};
    static constexpr u32 size = 296;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, kActor>>;
};
// Holds a CommonModel at the offset where the billboards hold a Model. The member type decides
// what is constructed there, so the two rows can't stand in for each other.
struct daObjRc_Hane_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjRc_Hane_c";
    static constexpr UnitId ids[] = {{125, "SHIP_WING", true}};
    static constexpr u32 size = 284;
    using base = ActorRoot;
    using members = MembersAt<Member<CommonModel, kActor>>;
};

// The dragonfly enemy: two positioned cylinders, its checker, its model and
// its shadow behind the enemy base.
constexpr u32 kTonbottaChecker = kEnemy + 2 * sizeof(dCcAcPos_c);
// Builds on the checker's offset, so a change in the number of cylinders is made once, in the
// factor 2 above, and moves checker, model and shadow together.
constexpr u32 kTonbottaModel = kTonbottaChecker + sizeof(dBgCh_Actr);
struct daTonbotta_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daTonbotta_c";
    static constexpr UnitId ids[] = {{228, "GULPAR", true}};
    static constexpr u32 size = 1080;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAcPos_c, kEnemy>, Member<dCcAcPos_c, kEnemy + sizeof(dCcAcPos_c)>,
                            Member<dBgCh_Actr, kTonbottaChecker>, Member<ModelAnim, kTonbottaModel>,
                            Member<ShadowModel, kTonbottaModel + sizeof(ModelAnim)>>;
};

using Factories = UnitList<SlidingPlatform_row, RotatingUpDownPlatform_row, ShelledWalker_row, daObjHsBillboard_c_row,
                           daObjRc_Hane_c_row, daTonbotta_c_row>;

}  // namespace

// Passes record_of on to the list, which uses it to find the spawn record of an id. A row left out
// of Factories gets no entry here.
const ActorClassRow* common_factory_rows(SpawnInfo* (*record_of)(u16 id)) { return Factories::rows(record_of); }

// The factories take no id, so an object is built alike for every id of its row.
fBase_c* SlidingPlatform_Create() { return HostingUnit<SlidingPlatform_row>::create(); }
fBase_c* RotatingUpDownPlatform_Create() { return HostingUnit<RotatingUpDownPlatform_row>::create(); }
fBase_c* ShelledWalker_Create() { return HostingUnit<ShelledWalker_row>::create(); }
fBase_c* daObjHsBillboard_c_Create() { return HostingUnit<daObjHsBillboard_c_row>::create(); }
fBase_c* daObjRc_Hane_c_Create() { return HostingUnit<daObjRc_Hane_c_row>::create(); }
fBase_c* daTonbotta_c_Create() { return HostingUnit<daTonbotta_c_row>::create(); }

// The talkers' unit (ov085): the hosting rows of the mushroom person, the
// princess and the wall sign, whose traps name the unit.
#include "hosting/seats/actor_tables.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/princess.h"
#include "src/actors/castle/sporr.h"
#include "src/actors/castle/wall_sign.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

// Describes three actors as compile-time rows so that one hosting template can seat and create
// each of them. A row gives the identity, factory size, base class, embedded members with their
// offsets, and the slots that the class fills itself. This macro writes those slots once, with
// Render going through the probed form and the other three as plain entries. The functions at the
// end only pass a row to HostingUnit, so a change to an actor's make-up belongs in its row.
#define TALKER_SLOTS(Class)                                                                                  \
    OwnSlots<Own<InitResources, &Class::InitResources>,                                             \
             Own<CleanupResources, &Class::CleanupResources>, Own<Behavior, &Class::Behavior>, \
             ProbedRender<&Class::Render>>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each embedded object is listed by type and by offsetof, so the offsets follow the class when a
// field moves, but adding, removing or retyping a listed object needs an edit here.
struct Sporr_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "Sporr";
    static constexpr UnitId ids[] = {{kProfileSporr, "SPORR", true}};
    static constexpr u32 size = kSporrFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(Sporr, cylinder)>, Member<ModelAnim, offsetof(Sporr, body)>,
                            Member<ShadowModel, offsetof(Sporr, shadow)>>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov085";
    static constexpr char probe_name[] = "SPORR";
    using own = TALKER_SLOTS(Sporr);
};

// Differs from the Sporr row in its member list, which has a background checker as a fourth
// object.
struct PrincessAmarel_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "PrincessAmarel";
    static constexpr UnitId ids[] = {{kProfilePrincess, "PRINCESS_AMAREL", true}};
    static constexpr u32 size = kPrincessFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(PrincessAmarel, body)>,
                            Member<ShadowModel, offsetof(PrincessAmarel, shadow)>,
                            Member<dCcAc_c, offsetof(PrincessAmarel, cylinder)>,
                            Member<dBgCh_Actr, offsetof(PrincessAmarel, checker)>>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov085";
    static constexpr char probe_name[] = "PRINCESS_AMAREL";
    using own = TALKER_SLOTS(PrincessAmarel);
};

// This row stands on BgActorRoot instead of ActorRoot, and it names the seating of the shared
// actor base tables as its prelude.
struct WallSign_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "WallSign";
    static constexpr UnitId ids[] = {{kProfileWallSign, "WALL_SIGN", true}};
    static constexpr u32 size = kWallSignFactorySize;
    using base = BgActorRoot;
    using members = MembersAt<Member<dCcAcPos_c, offsetof(WallSign, cylinder)>>;
    static constexpr int words = 32;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov085";
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "WALL_SIGN";
    using own = TALKER_SLOTS(WallSign);
};
#pragma GCC diagnostic pop

#undef TALKER_SLOTS

}  // namespace

// The rows are local to this file, so other code reaches them through these plain functions. Keep
// the seat and the create function of an actor on the same row.
void seat_Sporr() { HostingUnit<Sporr_row>::seat(); }
void seat_PrincessAmarel() { HostingUnit<PrincessAmarel_row>::seat(); }
void seat_WallSign() { HostingUnit<WallSign_row>::seat(); }
fBase_c* Sporr_Create() { return HostingUnit<Sporr_row>::create(); }
fBase_c* PrincessAmarel_Create() { return HostingUnit<PrincessAmarel_row>::create(); }
fBase_c* WallSign_Create() { return HostingUnit<WallSign_row>::create(); }

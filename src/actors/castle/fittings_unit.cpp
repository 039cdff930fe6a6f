// The hosting rows of the castle's fittings and creatures: the trapdoor (the
// ov010 unit), the burrowing mole and its rock (generic traps), the clock's
// hands and pendulum (ov013) and the recreation room's cupboard (ov058).
#include "hosting/seats/actor_tables.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/clock.h"
#include "src/actors/castle/cupboard.h"
#include "src/actors/castle/trapdoor.h"
#include "src/actors/castle/tunno_mole.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

// This row gives no member list, unlike the five rows below. Its base is BgActorRoot where the
// others take ActorRoot or EnemyRoot, and it also runs a prelude, seat_shared_actor_base_tables,
// that they do without.
struct daObjC1_Trap_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjC1_Trap_c";
    static constexpr UnitId ids[] = {{kProfileTrapdoor, "TRAP", true}};
    // The size is the class header's constant, so a change to the class is followed here without
    // touching the row.
    static constexpr u32 size = kTrapdoorFactorySize;
    using base = BgActorRoot;
    static constexpr int words = 32;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    // The trap word has to name the unit this class belongs to; the clock rows carry ov013 and the
    // cupboard ov058 in the same place.
    static constexpr char trap_word[] = "ov010";
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "TRAP";
    using own = OwnSlots<Own<InitResources, &daObjC1_Trap_c::InitResources>,
                         Own<CleanupResources, &daObjC1_Trap_c::CleanupResources>,
                         Own<Behavior, &daObjC1_Trap_c::Behavior>, ProbedRender<&daObjC1_Trap_c::Render>>;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The member list pairs a type written out by hand with an offset taken from the class. Moving a
// field needs no change here, but giving body or cylinder another type does. GCC warns about
// offsetof on a class that is not standard layout, which is why the warning is switched off from
// here to the end of the rows.
struct TunnoMole_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TunnoMole";
    static constexpr UnitId ids[] = {{kProfileTunnoMole, "TUNNO_MOLE", true}};
    static constexpr u32 size = kTunnoMoleFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<ModelAnim, offsetof(TunnoMole, body)>, Member<dCcAc_c, offsetof(TunnoMole, cylinder)>>;
    // Besides the usual four slots this row fills OnAimedAtWithEgg, with a body shared between
    // actors instead of a method of the mole.
    static constexpr char probe_name[] = "TUNNO_MOLE";
    using own = OwnSlots<Own<InitResources, &TunnoMole::InitResources>,
                         Own<CleanupResources, &TunnoMole::CleanupResources>,
                         Own<Behavior, &TunnoMole::Behavior>, ProbedRender<&TunnoMole::Render>,
                         Own<OnAimedAtWithEgg, &SharedBody_CentreHeight40>>;
};

// The rock stands on EnemyRoot, not on the mole's ActorRoot, and has a third member, the collision
// checker. Its model is a plain Model where the mole's body is a ModelAnim, so the two member
// lists can't be swapped or merged.
struct TunnoMoleRock_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TunnoMoleRock";
    static constexpr UnitId ids[] = {{kProfileTunnoMoleRock, "TUNNO_MOLE_ROCK", true}};
    static constexpr u32 size = kTunnoMoleRockFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<Model, offsetof(TunnoMoleRock, model)>,
                            Member<dCcAc_c, offsetof(TunnoMoleRock, cylinder)>,
                            Member<dBgCh_Actr, offsetof(TunnoMoleRock, checker)>>;
    static constexpr char probe_name[] = "TUNNO_MOLE_ROCK";
    using own = OwnSlots<Own<InitResources, &TunnoMoleRock::InitResources>,
                         Own<CleanupResources, &TunnoMoleRock::CleanupResources>,
                         Own<Behavior, &TunnoMoleRock::Behavior>, ProbedRender<&TunnoMoleRock::Render>>;
};

// Both hands are one class, so one row serves two profiles and a change to its slots or members
// reaches the short and the long hand alike.
struct daObjClock_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjClock_c";
    // The first entry carries true and the second false; in the rows with a single profile that
    // one entry carries true.
    static constexpr UnitId ids[] = {{kProfileClockShort, "CLOCK_HAND_SHORT", true},
                                     {kProfileClockLong, "CLOCK_HAND_LONG", false}};
    static constexpr u32 size = kClockFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(daObjClock_c, model)>>;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov013";
    // The probe name covers both hands, so it matches neither profile's name exactly.
    static constexpr char probe_name[] = "CLOCK_HAND";
    using own = OwnSlots<Own<InitResources, &daObjClock_c::InitResources>,
                         Own<CleanupResources, &daObjClock_c::CleanupResources>,
                         Own<Behavior, &daObjClock_c::Behavior>, ProbedRender<&daObjClock_c::Render>>;
};

// The pendulum has its own class and slots but shares the hands' size constant, so a field added
// to either class has to fit the same kClockFactorySize.
struct daObjClockHuriko_c_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "daObjClockHuriko_c";
    static constexpr UnitId ids[] = {{kProfilePendulum, "CLOCK_PENDULUM", true}};
    static constexpr u32 size = kClockFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<Model, offsetof(daObjClockHuriko_c, model)>>;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov013";
    static constexpr char probe_name[] = "CLOCK_PENDULUM";
    using own = OwnSlots<Own<InitResources, &daObjClockHuriko_c::InitResources>,
                         Own<CleanupResources, &daObjClockHuriko_c::CleanupResources>,
                         Own<Behavior, &daObjClockHuriko_c::Behavior>,
                         ProbedRender<&daObjClockHuriko_c::Render>>;
};

// No model and nothing drawn: slots 3 and 9 keep the bodies that return 1.
struct RecRoomCupboard_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "RecRoomCupboard";
    static constexpr UnitId ids[] = {{kProfileCupboard, "REC_ROOM_CUPBOARD", true}};
    // The cylinders are an array: the third argument of Member gives their number, where the other
    // rows leave it out for a single object. A new cylinder count therefore belongs in
    // kCupboardCylinders, which this row follows.
    static constexpr u32 size = kCupboardFactorySize;
    using base = ActorRoot;
    using members = MembersAt<Member<dCcAcPos_c, offsetof(RecRoomCupboard, cylinders), kCupboardCylinders>>;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov058";
    using own = OwnSlots<Own<InitResources, &RecRoomCupboard::InitResources>,
                         Own<Behavior, &RecRoomCupboard::Behavior>>;
};
#pragma GCC diagnostic pop

}  // namespace

// The rows sit in an unnamed namespace and can't be named from another unit, so these plain
// functions are the way in: one to seat a row, one to create its actor.
void seat_daObjClock_c() { HostingUnit<daObjClock_c_row>::seat(); }
void seat_daObjClockHuriko_c() { HostingUnit<daObjClockHuriko_c_row>::seat(); }
void seat_RecRoomCupboard() { HostingUnit<RecRoomCupboard_row>::seat(); }
// The call takes no profile, so it makes the same object for either hand; which hand it becomes is
// not settled here.
fBase_c* daObjClock_c_Create() { return HostingUnit<daObjClock_c_row>::create(); }
fBase_c* daObjClockHuriko_c_Create() { return HostingUnit<daObjClockHuriko_c_row>::create(); }
fBase_c* RecRoomCupboard_Create() { return HostingUnit<RecRoomCupboard_row>::create(); }

// The mole's own record is seated before its row, so anything the row's seating takes from that
// record is already in place. Keep the two calls in this order.
void seat_TunnoMole() {
    tunno_mole_record_seat();
    HostingUnit<TunnoMole_row>::seat();
}
void seat_TunnoMoleRock() { HostingUnit<TunnoMoleRock_row>::seat(); }
fBase_c* TunnoMole_Create() { return HostingUnit<TunnoMole_row>::create(); }
fBase_c* TunnoMoleRock_Create() { return HostingUnit<TunnoMoleRock_row>::create(); }
// Same order as for the mole: the trapdoor's record first, then the row.
void seat_daObjC1_Trap_c() {
    trapdoor_record_seat();
    HostingUnit<daObjC1_Trap_c_row>::seat();
}
fBase_c* daObjC1_Trap_c_Create() { return HostingUnit<daObjC1_Trap_c_row>::create(); }

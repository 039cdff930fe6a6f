// A state number past a castle class's table (or a record outside it) runs nothing: the actor is
// frozen with the state toolkit's one line, whichever class it is, and the
// state it was in stays current.
#include <gtest/gtest.h>

#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/painting.h"
#include "src/actors/castle/princess.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/castle/sporr.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/castle/trapdoor.h"
#include "src/actors/castle/tunno_mole.h"
#include "tests/support/bad_states.h"
#include "tests/support/fresh_process.h"

namespace {

// Each row names the case, the actor's profile, the class's state seat, the call that asks for the
// bad state and the line it must print. The calls take a void pointer because one table serves
// many classes, so each lambda must cast to the class of its own profile. Most cases use the
// table's row count as the bad number: with 9 door rows the last good state is 8, so 9 is the
// first one past them.
const BadState kBadStates[] = {
    {"the door's change to state 9", kProfileDoor, &unit_state_seat<Door_row::states>,
     [](void* a) { Door_row::states::ChangeState(static_cast<Door*>(a), kDoorStates, nullptr); },
     "Door state 9 is past the 9 rows of its state table"},
    {"the star door's change to state 5", kProfileStarDoor, &unit_state_seat<daStarGate_c_row::states>,
     [](void* a) { daStarGate_c_row::states::ChangeState(static_cast<daStarGate_c*>(a), 5, nullptr); },
     "StarDoor state 5 is past the 5 rows of its state table"},
    {"the princess's change to state 5", kProfilePrincess, &unit_state_seat<PrincessAmarel_row::states>,
     [](void* a) { PrincessAmarel_row::states::ChangeState(static_cast<PrincessAmarel*>(a), kPrincessStates); },
     "PrincessAmarel state 5 is past the 5 rows of its state table"},
    {"the rabbit's change to state 8", kProfileRabbit, &unit_state_seat<daHopsel_c_row::states>,
     [](void* a) { daHopsel_c_row::states::ChangeState(static_cast<daHopsel_c*>(a), kRabbitStates); },
     "Rabbit state 8 is past the 8 rows of its state table"},
    {"the rabbit key's change to state 2", kProfileRabbitKey, &unit_state_seat<RabbitKey_row::states>,
     [](void* a) { RabbitKey_row::states::ChangeState(static_cast<RabbitKey*>(a), kRabbitKeyStates); },
     "RabbitKey state 2 is past the 2 rows of its state table"},
    {"the rabbit key's change far past its table", kProfileRabbitKey, &unit_state_seat<RabbitKey_row::states>,
     [](void* a) { RabbitKey_row::states::ChangeState(static_cast<RabbitKey*>(a), 0xFFFFFFFFu); },
     "RabbitKey state 4294967295 is past the 2 rows of its state table"},
    {"the sporr's change to state 2", kProfileSporr, &unit_state_seat<Sporr_row::states>,
     [](void* a) { Sporr_row::states::ChangeState(static_cast<Sporr*>(a), kSporrStates); },
     "Sporr state 2 is past the 2 rows of its state table"},
    {"the sporr's tick of state 7", kProfileSporr, &unit_state_seat<Sporr_row::states>,
     [](void* a) {
         // The number is written straight into the field, because ChangeState would refuse it.
         // This reaches the separate check that TickState makes.
         static_cast<Sporr*>(a)->stateId = 7;
         Sporr_row::states::TickState(static_cast<Sporr*>(a));
     },
     "Sporr state 7 is past the 2 rows of its state table"},
    {"the cirrop bro's change to state 11", kProfileCirropBro, &unit_state_seat<CirropBro_row::states>,
     [](void* a) { CirropBro_row::states::ChangeState(static_cast<CirropBro*>(a), kCirropStates); },
     "CirropBro state 11 is past the 11 rows of its state table"},
    {"the cirrop bro's tick before any state", kProfileCirropBro, &unit_state_seat<CirropBro_row::states>,
     [](void* a) { CirropBro_row::states::TickState(static_cast<CirropBro*>(a)); },
     "CirropBro has no current state row to tick"},
    {"the trapdoor flap's tick of state 5", kProfileTrapdoor, &unit_state_seat<daObjC1_Trap_c_row::states>,
     [](void* a) {
         // The row count itself is stored as the state, and the flap is then run through its own
         // Behavior, so the check is met on the path a frame takes.
         static_cast<daObjC1_Trap_c*>(a)->stateId = kTrapStates;
         static_cast<daObjC1_Trap_c*>(a)->Behavior();
     },
     "Trapdoor state 5 is past the 5 rows of its state table"},
    {"the mole's tick of state 200", kProfileTunnoMole, &unit_state_seat<TunnoMole_row::states>,
     [](void* a) {
         // The mole's number lies far past its 6 rows and is stored directly, so RunState is the
         // one that has to catch it.
         static_cast<TunnoMole*>(a)->state = 200;
         TunnoMole_row::states::RunState(static_cast<TunnoMole*>(a));
     },
     "TunnoMole state 200 is past the 6 rows of its state table"},
    {"the painting's tick of a record past its table", kProfilePainting, &unit_state_seat<PaintingStates>,
     [](void* a) {
         // The painting keeps a pointer to its current record where the other classes keep a
         // number, so the bad state here is an address just past the twelve rows. Behavior has to
         // find that the pointer is outside the table before it reads through it.
         static_cast<Painting*>(a)->record = reinterpret_cast<const PaintingRecord*>(PaintingStates::table.rows + 12);
         static_cast<Painting*>(a)->Behavior();
     },
     "Painting state 13 is past the 12 rows of its state table"},
};

// One call takes the whole table through check_bad_states in a single fresh process, so a new
// class needs only a row above and no test of its own.
TEST(CastleBadStates, AStatePastTheTableQuarantinesTheActorWithItsLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { check_bad_states(c, kBadStates); });
}

}  // namespace

// A state number past the table of a class whose row names it (the cannon's
// mode, the iron ball's kind, the item block's state, the item tag's kind,
// the key's variant) runs nothing: the actor's own frame stops at the state,
// the actor is frozen with the state toolkit's one line, whichever class it
// is, and the number it held stays.
#include <gtest/gtest.h>

#include "src/actors/common/cannon.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/item_tags.h"
#include "src/actors/common/question_block.h"
#include "src/actors/courses/key.h"
#include "tests/support/bad_states.h"
#include "tests/support/fresh_process.h"

namespace {

const BadState kBadStates[] = {
    {"the automatic cannon's frame in mode 4", kProfileCannon, &unit_state_seat<Cannon_row::states>,
     [](void* a) {
         auto* c = static_cast<Cannon*>(a);
         c->kind = 0;
         c->mode = 4;
         c->Behavior();
     },
     "Cannon state 4 is past the 4 rows of its state table", [](void* a) { return u32(static_cast<Cannon*>(a)->mode); }},
    {"the player cannon's frame in mode -1", kProfileCannon, &unit_state_seat<Cannon_row::states>,
     [](void* a) {
         auto* c = static_cast<Cannon*>(a);
         c->kind = 2;
         c->mode = -1;
         c->Behavior();
     },
     "Cannon state 4294967295 is past the 4 rows of its state table",
     [](void* a) { return u32(static_cast<Cannon*>(a)->mode); }},
    {"the iron ball's frame of kind 5", kProfileRollingIronBall, &unit_state_seat<RollingIronBall_row::states>,
     [](void* a) {
         static_cast<RollingIronBall*>(a)->ballKind = 5;
         static_cast<RollingIronBall*>(a)->Behavior();
     },
     "RollingIronBall state 5 is past the 5 rows of its state table",
     [](void* a) { return u32(static_cast<RollingIronBall*>(a)->ballKind); }},
    {"the iron ball's frame of kind 15", kProfileRollingIronBall, &unit_state_seat<RollingIronBall_row::states>,
     [](void* a) {
         static_cast<RollingIronBall*>(a)->ballKind = 15;
         static_cast<RollingIronBall*>(a)->Behavior();
     },
     "RollingIronBall state 15 is past the 5 rows of its state table",
     [](void* a) { return u32(static_cast<RollingIronBall*>(a)->ballKind); }},
    {"the item block's frame in state 3", kProfileQuestionBlock, &unit_state_seat<QuestionBlock_row::states>,
     [](void* a) {
         static_cast<QuestionBlock*>(a)->stateIndex = 3;
         static_cast<QuestionBlock*>(a)->Behavior();
     },
     "QuestionBlock state 3 is past the 3 rows of its state table",
     [](void* a) { return u32(static_cast<QuestionBlock*>(a)->stateIndex); }},
    {"the released item tag of kind 4", kProfileFirstTag, &unit_state_seat<BrickBlock_row::states>,
     [](void* a) {
         auto* t = static_cast<BrickBlock*>(a);
         t->attached = t->released = 1;
         t->kind = 4;
         t->Behavior();
     },
     "ItemTag state 4 is past the 4 rows of its state table", [](void* a) { return u32(static_cast<BrickBlock*>(a)->kind); }},
    {"the lying key's frame of variant 8", kProfileKeyActor, &unit_state_seat<Key_row::states>,
     [](void* a) {
         static_cast<Key*>(a)->variant = 8;
         static_cast<Key*>(a)->Behavior();
     },
     "Key state 8 is past the 8 rows of its state table", [](void* a) { return u32(static_cast<Key*>(a)->variant); }},
};

TEST(CommonBadStates, AStatePastTheTableQuarantinesTheActorWithItsLine) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) { check_bad_states(c, kBadStates); });
}

}  // namespace

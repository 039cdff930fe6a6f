// The base-slot templates, the shared actor tables and their builders, the
// seats of the common and castle-hub actor classes, and the order of the first
// level bring-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hal/memory/hosted_tables.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"
#include "hosting/units/unit_abstract_base.h"
#include "src/framework/bg_actor.h"
#include "hosted_units.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"
#include "src/actors/common/shared_bodies.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/common/star_marker.h"
#include "tests/support/registered_class.h"

namespace {

using namespace slot;

// Tables hold 32-bit words, so the tests compare an entry by its word rather than by its pointer.
// A word turns back into a callable pointer by the widening cast that the slot 21-28 loop uses.
template <class F> u32 w(F* f) { return entry_word(f); }

struct Want {
    int slot;
    u32 word;
};

// The words both templates write alike, by the templates' table.
std::vector<Want> common_words() {
    // Nineteen slots. Left out are the main slots 0, 3, 6 and 9, the slots where the templates
    // differ (10, 12, 13, 14), the destructor slots 16 and 17, and slots 1 and 19, which
    // TheActorTemplate checks more loosely.
    return {
        {2, w(entry<AfterInitResources, &cshim_dActor_c_AfterInitResources>)},
        {4, w(entry<BeforeCleanupResources, &cshim_dActor_c_BeforeCleanupResources>)},
        {5, w(entry<AfterCleanupResources, &cshim_fBase_c_AfterCleanupResources>)},
        {7, w(entry<BeforeBehavior, &cshim_dActor_c_BeforeBehavior>)},
        {8, w(empty<AfterBehavior>)},
        {11, w(empty<AfterRender>)},
        {15, w(returns<OnHeapCreated, true>)},
        {18, w(returns<OnDinnetTryEat, 0>)},
        {20, w(returns<Virtual50, 1>)},
        {21, w(returns<OnGroundPounded, 0>)},
        {22, w(returns<OnAttacked1, 0>)},
        {23, w(returns<OnAttacked2, 0>)},
        {24, w(returns<OnKicked, 0>)},
        {25, w(returns<OnPushed, 0>)},
        {26, w(returns<OnHitByCannonBlastedChar, 0>)},
        {27, w(returns<OnHitByMegaChar, 0>)},
        {28, w(returns<OnHitFromUnderneath, 0>)},
        {29, w(entry<OnAimedAtWithEgg, &cshim_dActor_c_OnAimedAtWithEgg>)},
        {30, w(entry<OnAimedAtWithEggReturnVec, &cshim_dActor_c_OnAimedAtWithEggReturnVec>)},
    };
}

// Takes either table type and does no range check: slot 31 may be asked for in a BgActorSeat,
// which has 32 words, but not in an ActorSeat, which has 31.
template <class T> void expect_words(const T& t, const std::vector<Want>& want) {
    for (const Want& x : want) EXPECT_EQ(t.word[x.slot], x.word) << "slot " << x.slot;
}
// Works only on a table that was zeroed before the template ran, since 0 is taken to mean that
// nothing was written there.
template <class T> void expect_untouched(const T& t, std::initializer_list<int> slots) {
    for (int s : slots) EXPECT_EQ(t.word[s], 0u) << "slot " << s << " is the class's own";
}

// Accounts for all 32 slots: 19 common words, 3 of the template's own (10, 13, 14), 8 left at
// zero, and slots 1 and 19. A slot added to the template has to move from one group to another
// here.
TEST(BaseTemplates, TheActorTemplate) {
    BgActorSeat t = {};
    actor_base_template(t);
    expect_words(t, common_words());
    expect_words(t, {{10, w(entry<BeforeRender, &actor_before_render>)},
                     {13, w(unhosted_slot_trap<Virtual34>)},
                     {14, w(unhosted_slot_trap<Virtual38>)}});
    // Slot 12 stays empty under this template, so whoever builds a full table on it must fill 12
    // as well as the main and destructor slots.
    expect_untouched(t, {0, 3, 6, 9, 12, 16, 17, 31});
    // These two are checked only for being host entries, so a change of body in slot 1 or 19 would
    // not fail here.
    EXPECT_TRUE(seat_word_is_host_entry(t.word[1]) && seat_word_is_host_entry(t.word[19]));
}

// Differs from the actor template in four slots: 10 goes through the distance gate, 12 gets a body
// that answers false, and 13 and 14 get base_slot_trap instead of unhosted_slot_trap. Later tests
// use slots 12 and 13 to tell which template a table came from.
TEST(BaseTemplates, TheDefaultTemplate) {
    ActorSeat t = {};
    default_base_template(t);
    expect_words(t, common_words());
    expect_words(t, {{10, w(entry<BeforeRender, &object_distance_gate>)},
                     {12, w(returns<OnPendingDestroy, false>)},
                     {13, w(base_slot_trap<Virtual34>)},
                     {14, w(base_slot_trap<Virtual38>)}});
    expect_untouched(t, {0, 3, 6, 9, 16, 17});
}

// A mix of the other two: slot 10 as in the default template, slots 13 and 14 as in the actor
// template, and slot 12 left at zero for the class to fill.
TEST(BaseTemplates, TheLevelCommonSetLeavesSlot12AndTrapsTheHeapSlots) {
    ActorSeat t = {};
    level_common_base_set(t);
    expect_words(t, common_words());
    expect_words(t, {{10, w(entry<BeforeRender, &object_distance_gate>)},
                     {13, w(unhosted_slot_trap<Virtual34>)},
                     {14, w(unhosted_slot_trap<Virtual38>)}});
    expect_untouched(t, {0, 3, 6, 9, 12, 16, 17});
}

// Calls the entries through a bound record instead of comparing words, so a wrong signature or a
// wrong answer shows up as well as a wrong address.
TEST(BaseTemplates, TheConstantAndForwardingBodiesAnswer) {
    static ActorSeat t = {};
    actor_base_template(t);
    static FakeActor actor;
    seat_bind(&actor, t);
    // Taken after the bind, so the table word is the same in both copies. The record's fields add
    // up to 4+4+4+2+114 = 128 bytes with no padding, which lets the memcmp at the end compare
    // whole records.
    const FakeActor before = actor;
    EXPECT_TRUE(slot_call<OnHeapCreated>(&actor));
    EXPECT_EQ(slot_call<Virtual50>(&actor), 1);
    EXPECT_EQ(slot_call<OnDinnetTryEat>(&actor, nullptr), 0);
    // Slot 19 (dActor_c's OnTurnIntoEgg) destroys the actor for the level
    // part: a real actor's case (tests/src/player/ground/held_queries_test.cpp).
    for (int k = 0; k < 8; ++k) {
        // Slots 21-28 take one argument and answer 0.
        auto* e = reinterpret_cast<OnPushed::entry_type*>(static_cast<std::uintptr_t>(t.word[21 + k]));
        // The second argument is the record itself under another type. That gives the body a
        // non-null pointer, and a write through it would be caught by the memcmp below.
        EXPECT_EQ(e(&actor, reinterpret_cast<Player*>(&actor)), 0) << 21 + k;
    }
    // These two return nothing to check. Their only evidence is that the record is unchanged
    // afterwards.
    slot_call<AfterBehavior>(&actor, 2);
    slot_call<AfterRender>(&actor, 2);
    EXPECT_EQ(std::memcmp(&before, &actor, sizeof actor), 0) << "the constant bodies change nothing";
}

// ---- The shared tables ----

TEST(SharedTables, TheDefaultActorTable) {
    // Needs a process of its own: the destructor census below is expected to read exactly 1, which
    // earlier destructor calls in the same process would spoil.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_default_actor_table();
        const ActorSeat& t = image_default_actor_table();
        c.eq(seat_first_bad_word(t), -1, "every word seated");
        // The trap is a template over the slot type, so each main slot is compared with its own
        // instance, and a trap seated in the wrong slot fails.
        c.eq_hex(t.word[0], w(base_table_dispatch_trap<InitResources>), "slot 0");
        c.eq_hex(t.word[3], w(base_table_dispatch_trap<CleanupResources>), "slot 3");
        c.eq_hex(t.word[6], w(base_table_dispatch_trap<Behavior>), "slot 6");
        c.eq_hex(t.word[9], w(base_table_dispatch_trap<Render>), "slot 9");
        // The actor template leaves slot 12 at zero, so this word has to come from the table's own
        // builder.
        c.eq_hex(t.word[12], w(empty<OnPendingDestroy>), "slot 12 empty");
        // Slot 13 shows which template lies beneath: the default one would have put base_slot_trap
        // here.
        c.eq_hex(t.word[13], w(unhosted_slot_trap<Virtual34>), "the actor template");
        static FakeActor actor;
        seat_bind(&actor, t);
        c.expect(slot_call<CompleteDestructor>(&actor, 0u) == &actor, "slot 16 destroys, returns the object");
        // Read before slot 17 is called, so the count covers the slot 16 call alone.
        c.eq(dtor_census_dispatches(), 1u, "through the census");
        c.expect(slot_call<DeletingDestructor>(&actor) == &actor, "slot 17 destroys and frees");
    });
}

// Follows the table through two stages. Building it puts traps in slots 16 and 17;
// seat_dbgactor_base_slots then replaces both with working destructors. The trap checks must
// therefore come before that call and the destructor calls after it.
TEST(SharedTables, TheSharedBaseTableIsBuiltOnceAndItsDestructorSlotsDestroyAfterBringUp) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        seat_shared_actor_base_tables();
        // A reference to the live table, not a copy: the test writes a mark into it and later sees
        // the words that the second stage changes.
        BgActorSeat& t = image_dbgactor_base_table();
        c.eq(seat_first_bad_word(t), -1, "all 32 words seated");
        c.eq_hex(t.word[16], w(dbgactor_base_dtor_trap), "slot 16 the counting trap");
        c.eq_hex(t.word[17], w(base_table_dispatch_trap<DeletingDestructor>), "slot 17 the base-table trap");
        c.eq_hex(t.word[31], w(&dbgactor_slot31_entry), "slot 31");
        c.eq_hex(t.word[12], w(empty<OnPendingDestroy>), "slot 12");
        // Seven routines call the builder; only the first builds.
        t.word[5] = 0x10000004;
        // Slot 5 now holds a mark that no builder writes. Both templates write slot 5, so a
        // rebuild by this call or by one of the six unit seats below would wipe the mark out.
        seat_shared_actor_base_tables();
        unit_seat<daObjBlockL_c_row>();
        unit_seat<daObjBC_Switch_c_row>();
        unit_seat<daObjMcWater_c_row>();
        unit_seat<daObjMc_Metalnet_c_row>();
        unit_seat<SignPost_row>();
        unit_seat<LightBeam_row>();
        c.eq_hex(t.word[5], 0x10000004, "not rebuilt");
        seat_dbgactor_base_slots();
        // Checks that the trap is gone and that a host entry took its place, without naming the
        // body. The calls further down show what the entry does.
        c.expect(t.word[16] != w(dbgactor_base_dtor_trap) && seat_word_is_host_entry(t.word[16]), "16 destroys");
        c.expect(t.word[17] != w(base_table_dispatch_trap<DeletingDestructor>) && seat_word_is_host_entry(t.word[17]),
                 "17 destroys");
        // An object of the class's size: the destructor destroys its members.
        struct BgFake {
            // The head supplies the table word that dispatch reads, and the rest pads the object
            // out to dBgActor_c. The subtraction needs the class to be larger than the 128-byte
            // head.
            FakeActor head;
            u8 rest[sizeof(dBgActor_c) - sizeof(FakeActor)];
        };
        // No constructor runs on this object, so the destructor meets members that are all zero
        // bytes.
        static BgFake actor{};
        seat_bind(&actor, t);
        c.expect(slot_call<CompleteDestructor>(&actor, 0u) == &actor, "the dBgActor_c destructor ran, no trap");
        c.expect(slot_call<DeletingDestructor>(&actor) == &actor, "and the deleting one");
    });
}

TEST(SharedTables, BaseTablesInitSeatsTheCapEnemyAndPushblockTablesOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Seating this one unit is what fills the capenemy table checked next, although that table
        // belongs to another class.
        unit_seat<daObjPushblock_c_row>();
        ActorSeat& cap = image_dcapenemy_table();
        static FakeActor actor;
        seat_bind(&actor, cap);
        // The four main slots are called rather than compared, and each must answer 1.
        c.eq(slot_call<InitResources>(&actor), 1, "cap slot 0");
        c.eq(slot_call<CleanupResources>(&actor), 1, "cap slot 3");
        c.eq(slot_call<Behavior>(&actor), 1, "cap slot 6");
        c.eq(slot_call<Render>(&actor), 1, "cap slot 9");
        c.expect(seat_word_is_host_entry(cap.word[16]) && seat_word_is_host_entry(cap.word[17]), "cap destructors");
        c.eq(seat_first_bad_word(cap), -1, "every cap word: its row fills the whole table");
        BgActorSeat& push = image_pushblock_table();
        c.eq(seat_first_bad_word(push), -1, "every pushblock word");
        c.eq_hex(push.word[25], w(entry<OnPushed, &daObjPushblock_c::OnPushed>), "pushblock 25");
        c.eq_hex(push.word[27], w(entry<OnHitByMegaChar, &daObjPushblock_c::OnHitByMegaChar>), "pushblock 27");
        c.eq_hex(push.word[31], w(entry<BgActorSlot31, &daObjPushblock_c::Break>), "pushblock 31");
        // The constant false body marks the default template, since the actor template leaves slot
        // 12 at zero.
        c.eq_hex(push.word[12], w(returns<OnPendingDestroy, false>), "pushblock 12 from the default template");
        // The mark goes in after the first initialisation. If base_tables_init filled the tables
        // again, slot 1 would get its entry back and the check below would fail.
        push.word[1] = 0x10000008;
        base_tables_init();
        c.eq_hex(push.word[1], 0x10000008, "a second call does nothing");
    });
}

// An abstract base as a row: the cartridge gives words in 3 and 9 and none in
// 0 and 6, so 0 and 6 keep their traps; the class's bodies stand in 3 and 9.
BgActorSeat g_abstract_table = {};
// The row takes its table as a template argument in the form of a function, so the table is
// reached by a call.
BgActorSeat* abstract_table() { return &g_abstract_table; }
// Shows both ways of giving a class's own word: Own names the method and lets the entry be made
// from it, while OwnWord takes a finished entry. The test expects the same kind of word from
// either.
struct TestAbstractBase_row : AbstractBaseRow<&abstract_table> {
    static constexpr Unbuilt unbuilt{"TestAbstractBase"};
    using own = OwnSlots<Own<slot::CleanupResources, &Bird::CleanupResources>, OwnWord<slot::Render, entry<Render, &Bird::Render>>,
                         AbstractBaseSlots>;
};

// The words found in the table before seating decide the outcome for the main slots, so the test
// sets them first: 0 and 6 stay zero, 3 and 9 do not.
TEST(SharedTables, AnAbstractBaseTrapsTheMainSlotsWhoseCartridgeWordIsZero) {
    g_abstract_table = {};
    // Neither this value nor the next is expected to survive. The cases below require host entries
    // in both slots after the seat.
    g_abstract_table.word[3] = 0x0210a100;
    g_abstract_table.word[9] = 0x0210a200;
    HostingUnit<TestAbstractBase_row>::seat();
    const BgActorSeat& table = g_abstract_table;
    struct Case {
        int slot;
        u32 word;
        const char* what;
    };
    // Slots 0 and 6 show the traps, 3 and 9 the class's bodies, 13 and 14 the default template
    // beneath, and 31 the entry that only the 32-word table has.
    const Case cases[] = {{0, w(base_slot_trap<InitResources>), "zero in the cartridge: the trap"},
                          {3, w(entry<CleanupResources, &Bird::CleanupResources>), "the class's body"},
                          {6, w(base_slot_trap<Behavior>), "zero in the cartridge: the trap"},
                          {9, w(entry<Render, &Bird::Render>), "the render body"},
                          {13, w(base_slot_trap<Virtual34>), "the default template's trap"},
                          {14, w(base_slot_trap<Virtual38>), "the default template's trap"},
                          {31, w(&dbgactor_slot31_entry), "the dBgActor_c entry"}};
    for (const Case& c : cases) EXPECT_EQ(table.word[c.slot], c.word) << c.slot << ": " << c.what;
    EXPECT_EQ(seat_first_bad_word(table), -1);
    // By now slots 0 and 6 hold trap words, which are not zero. A second reading would take them
    // for words the class was given, so slot 0 is checked again to show that the trap stays.
    HostingUnit<TestAbstractBase_row>::seat();
    EXPECT_EQ(table.word[0], w(base_slot_trap<InitResources>)) << "a second seat reads the cartridge's words no more";
    EXPECT_EQ(table.word[3], w(entry<CleanupResources, &Bird::CleanupResources>));
}

// ---- The registry classes ----

struct ClassSeat {
    const char* name;
    void (*fill)();
    // Points into the live table, so it can be taken before the fill and still shows what the fill
    // wrote.
    const u32* words;
    // 32 for a table that has slot 31, otherwise 31. It bounds the scan and the copy, so a count
    // too large would read past the table.
    int count;
};

// Of the 25 rows, six have 32 words. LightBeam has 31, although its seat is among those run
// against the shared base table above.
std::vector<ClassSeat> class_seats() {
    return {
        {"daSetSE_c", &unit_seat<daSetSE_c_row>, unit_table<daSetSE_c_row>().word, 31},
        {"Bird", &unit_seat<Bird_row>, unit_table<Bird_row>().word, 31},
        {"BlackBrickBlock", &unit_seat<daObjBlockL_c_row>, unit_table<daObjBlockL_c_row>().word, 32},
        {"daObjBC_Switch_c", &unit_seat<daObjBC_Switch_c_row>, unit_table<daObjBC_Switch_c_row>().word, 32},
        {"Butterfly", &unit_seat<Butterfly_row>, unit_table<Butterfly_row>().word, 31},
        {"Cannon", &unit_seat<Cannon_row>, unit_table<Cannon_row>().word, 31},
        {"daObjMcWater_c", &unit_seat<daObjMcWater_c_row>, unit_table<daObjMcWater_c_row>().word, 32},
        {"Door", &unit_seat<Door_row>, unit_table<Door_row>().word, 31},
        {"daChScene_c", &unit_seat<daChScene_c_row>, unit_table<daChScene_c_row>().word, 31},
        {"Fish", &unit_seat<Fish_row>, unit_table<Fish_row>().word, 31},
        {"daMcFlag_c", &unit_seat<daMcFlag_c_row>, unit_table<daMcFlag_c_row>().word, 31},
        {"CirropBro", &unit_seat<CirropBro_row>, unit_table<CirropBro_row>().word, 31},
        {"daObjMc_Metalnet_c", &unit_seat<daObjMc_Metalnet_c_row>, unit_table<daObjMc_Metalnet_c_row>().word, 32},
        {"da1up_c", &unit_seat<da1up_c_row>, unit_table<da1up_c_row>().word, 31},
        {"AmarelPainting", &unit_seat<AmarelPainting_row>, unit_table<AmarelPainting_row>().word, 31},
        {"QuestionBlock", &unit_seat<QuestionBlock_row>, unit_table<QuestionBlock_row>().word, 32},
        {"RabbitKey", &unit_seat<RabbitKey_row>, unit_table<RabbitKey_row>().word, 31},
        {"daHopsel_c", &unit_seat<daHopsel_c_row>, unit_table<daHopsel_c_row>().word, 31},
        {"SignPost", &unit_seat<SignPost_row>, unit_table<SignPost_row>().word, 32},
        {"daStarGate_c", &unit_seat<daStarGate_c_row>, unit_table<daStarGate_c_row>().word, 31},
        {"StarMarker", &unit_seat<StarMarker_row>, unit_table<StarMarker_row>().word, 31},
        {"LightBeam", &unit_seat<LightBeam_row>, unit_table<LightBeam_row>().word, 31},
        {"daTree_c", &unit_seat<daTree_c_row>, unit_table<daTree_c_row>().word, 31},
        {"UnchainedGnarl", &unit_seat<UnchainedGnarl_row>, unit_table<UnchainedGnarl_row>().word, 31},
        {"daObjWaterfall_c", &unit_seat<daObjWaterfall_c_row>, unit_table<daObjWaterfall_c_row>().word, 31},
    };
}

// The seats run in the test program itself, one after another, so this also covers tables that
// were already filled by an earlier test.
TEST(ClassSeats, EveryWordIsAHostEntryAndASecondRunWritesTheSame) {
    for (const ClassSeat& s : class_seats()) {
        SCOPED_TRACE(s.name);
        s.fill();
        EXPECT_EQ(seat_first_bad_word(s.words, s.count), -1);
        // A real copy is needed, because s.words follows the table and would compare equal to
        // itself after the second fill.
        std::vector<u32> first(s.words, s.words + s.count);
        s.fill();
        EXPECT_EQ(std::vector<u32>(s.words, s.words + s.count), first);
    }
}

// Compares chosen slots with the exact body expected. The previous test accepts any host entry, so
// a word seated in the wrong slot would pass there and fail here.
TEST(ClassSeats, OwnWordsByClass) {
    for (const ClassSeat& s : class_seats()) s.fill();
    // The main slots forward to the class's own methods.
    EXPECT_EQ(unit_table<Door_row>().word[0], w(entry<InitResources, &Door::InitResources>));
    EXPECT_EQ(unit_table<Door_row>().word[3], w(entry<CleanupResources, &Door::CleanupResources>));
    EXPECT_EQ(unit_table<Door_row>().word[6], w(entry<Behavior, &Door::Behavior>));
    // A BRICK_BLOCK object made by the BLACK_BRICK_BLOCK factory dispatches
    // through that seat.
    static FakeActor brick;
    seat_bind(&brick, unit_table<daObjBlockL_c_row>());
    // The entry is looked up through the object's table word and compared as a typed pointer. The
    // extra parentheses keep the comma between the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ(seated_entry<Behavior>(&brick), (entry<Behavior, &daObjBlockL_c::Behavior>));
    // Slot and method names need not match: the kick slot runs OnAttackFirst here, and slot 31
    // below runs Virtual31.
    EXPECT_EQ(seated_entry<OnKicked>(&brick), (entry<OnKicked, &daObjBlockL_c::OnAttackFirst>));
    EXPECT_EQ(seated_entry<BgActorSlot31>(&brick), (entry<BgActorSlot31, &daObjBlockL_c::Virtual31>));
    // Own hit slots.
    const BgActorSeat& qb = unit_table<QuestionBlock_row>();
    // One method serves slots 21, 22 and 24, but an entry is made per slot type, so the expected
    // word is built anew for each slot.
    const u32 hit = w(entry<OnGroundPounded, &QuestionBlock::OnStruck>);
    EXPECT_EQ(qb.word[21], hit);
    EXPECT_EQ(qb.word[22], w(entry<OnAttacked1, &QuestionBlock::OnStruck>));
    EXPECT_EQ(qb.word[24], w(entry<OnKicked, &QuestionBlock::OnStruck>));
    // Slot 23 lies between slots the block owns and keeps the template's constant 0.
    EXPECT_EQ(qb.word[23], w(returns<OnAttacked2, 0>)) << "not the block's";
    EXPECT_EQ(qb.word[28], w(entry<OnHitFromUnderneath, &QuestionBlock::OnHitFromUnderneath>));
    // With no body of its own for slot 31, the class keeps the shared dBgActor_c entry, as
    // daObjBC_Switch_c does below. SignPost shows the other case, with Break in that slot.
    EXPECT_EQ(qb.word[31], w(&dbgactor_slot31_entry));
    EXPECT_EQ(unit_table<SignPost_row>().word[31], w(entry<BgActorSlot31, &SignPost::Break>));
    EXPECT_EQ(unit_table<daObjBC_Switch_c_row>().word[31], w(&dbgactor_slot31_entry));
    EXPECT_EQ(unit_table<da1up_c_row>().word[18], w(entry<OnDinnetTryEat, &SharedBody_EatAnswer4>)) << "the shared eat answer 4";
    EXPECT_EQ(unit_table<da1up_c_row>().word[19], w(entry<OnTurnIntoEgg, &da1up_c::OnTurnIntoEgg>));
    EXPECT_EQ(unit_table<daHopsel_c_row>().word[18], w(entry<OnDinnetTryEat, &daHopsel_c::OnDinnetTryEat>));
    // The templates put a forwarding entry in slot 29, and this class replaces it with a constant
    // 0.
    EXPECT_EQ(unit_table<UnchainedGnarl_row>().word[29], w(returns<OnAimedAtWithEgg, 0>));
    // The render slot holds a free function here, not a method of the class.
    EXPECT_EQ(unit_table<daTree_c_row>().word[9], w(entry<Render, &tree_render_probe>));
    // The one class in the list with its own slot 12 body, which is why it is absent from the slot
    // 12 cases in the next test.
    EXPECT_EQ(unit_table<StarMarker_row>().word[12], w(entry<OnPendingDestroy, &StarMarker::OnPendingDestroy>));
}

TEST(ClassSeats, SlotsThreeAndNineReturnOneWhereTheClassHasNoneAndSlot12ChangesNothing) {
    for (const ClassSeat& s : class_seats()) s.fill();
    for (ActorSeat* t : {&unit_table<daSetSE_c_row>(), &unit_table<daChScene_c_row>(), &unit_table<daObjWaterfall_c_row>()}) {
        // One record serves all three tables, since each round binds it again before calling.
        static FakeActor actor;
        seat_bind(&actor, *t);
        EXPECT_EQ(slot_call<CleanupResources>(&actor), 1);
        EXPECT_EQ(slot_call<Render>(&actor), 1);
    }
    // Two different bodies that both answer false when called. Only the word tells them apart, so
    // the cases below check the word first and the behaviour after it.
    const u32 zero = w(returns<OnPendingDestroy, false>), none = w(empty<OnPendingDestroy>);
    struct Case {
        const char* name;
        const u32* words;
        u32 want;
    };
    // The choice does not follow the table's size: Metalnet has 32 words and takes the constant
    // false, while Cannon has 31 and takes the empty body. A new class needs its own entry here.
    const Case cases[] = {
        {"daSetSE_c", unit_table<daSetSE_c_row>().word, zero},   {"Bird", unit_table<Bird_row>().word, zero},
        {"BlackBrick", unit_table<daObjBlockL_c_row>().word, none}, {"BC_Switch", unit_table<daObjBC_Switch_c_row>().word, none},
        {"Butterfly", unit_table<Butterfly_row>().word, zero},   {"Cannon", unit_table<Cannon_row>().word, none},
        {"McWater", unit_table<daObjMcWater_c_row>().word, none}, {"Door", unit_table<Door_row>().word, zero},
        {"daChScene_c", unit_table<daChScene_c_row>().word, zero}, {"Fish", unit_table<Fish_row>().word, zero},
        {"daMcFlag_c", unit_table<daMcFlag_c_row>().word, none}, {"CirropBro", unit_table<CirropBro_row>().word, zero},
        {"Metalnet", unit_table<daObjMc_Metalnet_c_row>().word, zero}, {"da1up_c", unit_table<da1up_c_row>().word, zero},
        {"AmarelPainting", unit_table<AmarelPainting_row>().word, none}, {"QuestionBlock", unit_table<QuestionBlock_row>().word, none},
        {"RabbitKey", unit_table<RabbitKey_row>().word, zero},   {"daHopsel_c", unit_table<daHopsel_c_row>().word, zero},
        {"SignPost", unit_table<SignPost_row>().word, none},     {"daStarGate_c", unit_table<daStarGate_c_row>().word, zero},
        {"LightBeam", unit_table<LightBeam_row>().word, none},   {"daTree_c", unit_table<daTree_c_row>().word, zero},
        {"UnchainedGnarl", unit_table<UnchainedGnarl_row>().word, zero}, {"Waterfall", unit_table<daObjWaterfall_c_row>().word, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.words[12], c.want) << c.name;
        static FakeActor actor;
        // A case carries just a bare pointer to words, not a seat type, so the table word is
        // written by hand. It is 32 bits wide, so the table's address must fit in that.
        actor.table = p32_narrow(c.words);
        // Copied after the table word is set, so any difference found below comes from the slot 12
        // call.
        const FakeActor before = actor;
        EXPECT_FALSE(slot_call<OnPendingDestroy>(&actor)) << c.name;
        EXPECT_EQ(std::memcmp(&before, &actor, sizeof actor), 0) << c.name;
    }
}

// ---- The first level bring-up ----

TEST(LevelBringUp, SeatsTheFrameworkAndSharedTables) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Must stand before the bring-up, whose messages the last check searches.
        StderrCapture err;
        level_seats_fill(true);
        c.eq(seat_first_bad_word(image_default_actor_table()), -1, "default actor table");
        const BgActorSeat& base = image_dbgactor_base_table();
        c.eq(seat_first_bad_word(base), -1, "shared base table");
        // The bring-up has to run both stages shown in the shared base table test: building the
        // table and then replacing the slot 16 trap.
        c.expect(base.word[16] != w(dbgactor_base_dtor_trap), "the base slots replaced slot 16's trap");
        // The collision world's slots 3-5 are 0 on purpose (a call through them
        // faults); every other word is a host entry.
        const CollisionWorldSeat& world = collision_world_table();
        for (int slot = 0; slot < kCollisionWorldSlots; ++slot) {
            // Slots 3 to 5 must be exactly 0, so filling one of them fails this test just as an
            // empty word elsewhere would.
            const bool empty = slot >= 3 && slot <= 5;
            c.expect(empty ? world.word[slot] == 0 : seat_word_is_host_entry(world.word[slot]),
                     "collision world slot " + std::to_string(slot));
        }
        c.eq(seat_first_bad_word(expanding_heap_table()), -1, "expanding heap table");
        // The camera checks report through stderr, so passing is seen as the absence of their
        // failure line.
        c.eq(err.text().find("[cam] LAYOUT CHECK FAILED"), std::string::npos, "the camera checks passed");
    });
}

}  // namespace

// The generated member entries of the synthetic table: each form reaches its
// member on the right object with its words in order, results are widened as
// the row says, deleting entries free into the game heap, and the generator
// refuses a malformed row naming its line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "adapters.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"
#include "tests/tools/adaptergen/synthetic_members.h"

// ---- The test classes' members ----

MemberTrace& member_trace() {
    // A static inside the function is built on first use. g_widget's constructor, which runs
    // before main, already counts itself here, so the trace must not depend on the order in which
    // file-level objects are set up.
    static MemberTrace trace;
    return trace;
}

namespace {
// Notes the object and copies the words into the trace from slot 0. The result is 100 plus the
// number of words, so TakeTwo(11, 12) gives 102 and a caller sees both that the result came back
// and which arity ran. The trace has six slots, so a member may pass at most six words. Slots past
// the last word keep what an earlier call left there.
s32 record(const void* object, std::initializer_list<u32> words) {
    MemberTrace& t = member_trace();
    t.object = object;
    int i = 0;
    for (u32 w : words) t.words[i++] = w;
    ++t.count;
    return static_cast<s32>(words.size()) + 100;
}
}  // namespace

// Reset has no result, so a test can see that it ran only through the trace. The members below
// hand back record's 100-plus-count as their own result.
void TestWidget::Reset() { record(this, {}); }
s32 TestWidget::Behavior() { return record(this, {}); }
s32 TestWidget::TakeOne(u32 a) { return record(this, {a}); }
s32 TestWidget::TakeTwo(u32 a, u32 b) { return record(this, {a, b}); }
s32 TestWidget::TakeThree(u32 a, u32 b, u32 c) { return record(this, {a, b, c}); }
s32 TestWidget::TakeFour(u32 a, u32 b, u32 c, u32 d) { return record(this, {a, b, c, d}); }
s32 TestWidget::TakeFive(u32 a, u32 b, u32 c, u32 d, u32 e) { return record(this, {a, b, c, d, e}); }
s32 TestWidget::TakeSix(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) { return record(this, {a, b, c, d, e, f}); }
// The two halves of the result differ, so a result cut to 32 bits or put together in the wrong
// order cannot compare equal.
u64 TestWidget::Wide() const {
    record(this, {});
    return 0x123456789ABCDEF0ull;
}
// Negative zero has only its sign bit set. A trip through an integer would turn it into plain
// zero, which a test can tell apart by the bits.
float TestWidget::Ratio() const {
    record(this, {});
    return -0.0f;
}
// Hands back the low byte of value as it stands, not as 0 or 1: with value 0x80 the byte is 0x80.
// Turning that into 1 is left to the entry.
u8 TestWidget::IsReady() {
    record(this, {});
    return static_cast<u8>(value);
}
// State 7 is the one state that answers true, so the result also depends on the word having
// arrived intact.
u8 TestWidget::IsInState(u32 state) {
    record(this, {state});
    return state == 7 ? 1 : 0;
}
// True when the three words are equal. Comparing both neighbouring pairs makes the middle word
// count as well as the outer ones.
u8 TestWidget::Matches(u32 a, u32 b, u32 c) {
    record(this, {a, b, c});
    return a == b && b == c;
}
// The low 16 bits come back unsigned, 0x8000 as 32768. A negative angle can therefore come only
// from the entry's widening.
u16 TestWidget::Angle() {
    record(this, {});
    return static_cast<u16>(value);
}
// Returns the field itself instead of record's count. The field is read through this, so a pointer
// left at the second base would not find the right value.
s32 TestWidget::ValueFromSecond() {
    record(this, {});
    return value;
}
// There is no this in a static member, so the widget passed as first argument is what goes into
// the trace.
s32 TestWidget::Configure(TestWidget* widget, u32 a, u32 b) { return record(widget, {a, b}); }
// Works on a widget that exists already and leaves the value 5 as its mark. It does not touch the
// constructed count, which belongs to the real constructor.
void TestWidget::Construct(TestWidget* widget) {
    record(widget, {});
    widget->value = 5;
}
s32 TestWidget::func_0201c3a8(u32 a, u32 b) { return record(this, {a, b}); }
// Like IsReady, this gives back the raw low byte, so a value of 0x100 reads as false and 0x180 as
// true once the entry has widened it.
u8 TestWidget::func_0201c3f0() {
    record(this, {});
    return static_cast<u8>(value);
}
// Counts itself in constructed and leaves count alone, so building a widget is not mistaken for a
// member call. It also notes its address, which lets a test check where the object was built.
TestWidget::TestWidget() : seat(0), pad{}, second{}, value(0) {
    ++member_trace().constructed;
    member_trace().object = this;
}
// Counts only, without noting the object. Tests that need the address of a deleted widget look at
// the freed block instead.
TestWidget::~TestWidget() { ++member_trace().destroyed; }

// Returns the whole word with its upper bytes kept, so value 0x100 arrives at the entry as a
// nonzero word whose low byte is 0.
u32 TestWidget::ReadyWord() {
    record(this, {});
    return static_cast<u32>(value);
}

// The bodies without a word of their own record a fixed mark, 0xEE for the widget and 0xEF for the
// second base, so a test can tell which of the two ran.
s32 test_widget_render(TestWidget* widget) { return record(widget, {0xEE}); }
s32 test_base_render(TestBase* second) { return record(second, {0xEF}); }
s32 test_base_step(TestBase* second, u32 frames) { return record(second, {frames}); }
s32 test_widget_set_backward_time(TestWidget* widget, u32 frames) { return record(widget, {frames}); }
// Raises destroyed by hand and does not run ~TestWidget. An entry that ran this function and the
// destructor as well would show a count of 2.
void test_widget_destroy(TestWidget* widget) {
    record(widget, {0xDD});
    ++member_trace().destroyed;
}

// ---- The game heap, as the deleting entries see it ----

namespace {
// The two records serve by their addresses alone: comparing a pointer with one of them tells which
// heap a free went to. Their bytes are not read here.
alignas(8) u8 g_game_heap_record[16];
alignas(8) u8 g_other_heap_record[16];
void* g_current_default = g_other_heap_record;  // another heap is the default
const void* g_freed_block = nullptr;
const void* g_freed_heap = nullptr;
int g_frees = 0;
}  // namespace

// Stand-ins of the game heap for this program (weak, as the heaps' own tests
// may link the real ones).
namespace Memory {
__attribute__((weak)) void* game_heap() { return g_game_heap_record; }
// Notes the block and the heap but releases nothing, so tests may pass blocks of static storage. A
// null heap is recorded as the current default, g_other_heap_record, so an entry that left the
// heap out would fail the comparison with g_game_heap_record.
__attribute__((weak)) void FreeToHeap(void* block, Heap* heap) {
    g_freed_block = block;
    g_freed_heap = heap ? static_cast<const void*>(heap) : g_current_default;
    ++g_frees;
}
}  // namespace Memory

namespace {

TestWidget g_widget;  // static storage: below 4 GiB, as game objects are

class Adapters : public ::testing::Test {
protected:
    // g_widget, the trace and the free records are shared by the whole program, so each test
    // starts by putting them back. The widget comes first: assigning from a temporary runs a
    // constructor and a destructor, which write to the trace, and clearing the trace afterwards
    // wipes those counts.
    void SetUp() override {
        g_widget = TestWidget{};
        member_trace() = MemberTrace{};
        g_frees = 0;
        g_freed_block = g_freed_heap = nullptr;
    }
    // Compares the recorded words with the list from slot 0 on. Slots beyond the list are not
    // looked at, so a surplus word has to be caught by the result or the count. The index has
    // already moved on when the message is built, hence i - 1.
    static void expect_words(std::initializer_list<u32> words) {
        int i = 0;
        for (u32 w : words) EXPECT_EQ(member_trace().words[i++], w) << "word " << i - 1;
    }
};

// Runs the plain forwards with zero to six words on the same widget. Reset stands apart from the
// table because it has no result to compare.
TEST_F(Adapters, ForwardEveryArgumentCountReachesTheObjectWithItsWordsInOrder) {
    TestWidget* w = &g_widget;
    cshim_TestWidget_Reset(w);
    EXPECT_EQ(member_trace().object, w);
    // The lambdas capture nothing, so they convert to plain function pointers and entries with
    // different parameter lists fit one table.
    struct Case {
        s32 (*call)(TestWidget*);
        int words;
    };
    const Case cases[] = {
        {[](TestWidget* x) { return cshim_TestWidget_Behavior(x); }, 0},
        {[](TestWidget* x) { return cshim_TestWidget_TakeOne(x, 11); }, 1},
        {[](TestWidget* x) { return cshim_TestWidget_TakeTwo(x, 11, 12); }, 2},
        {[](TestWidget* x) { return cshim_TestWidget_TakeThree(x, 11, 12, 13); }, 3},
        {[](TestWidget* x) { return cshim_TestWidget_TakeFour(x, 11, 12, 13, 14); }, 4},
        {[](TestWidget* x) { return cshim_TestWidget_TakeFive(x, 11, 12, 13, 14, 15); }, 5},
        {[](TestWidget* x) { return cshim_TestWidget_TakeSix(x, 11, 12, 13, 14, 15, 16); }, 6},
    };
    // The trace is cleared before each call. Otherwise the words of the case before, which begin
    // with the same 11, 12 and so on, could pass for this one's, and count would not be 1.
    for (const Case& c : cases) {
        member_trace() = MemberTrace{};
        EXPECT_EQ(c.call(w), 100 + c.words) << c.words << " words";
        EXPECT_EQ(member_trace().object, w) << c.words << " words";
        EXPECT_EQ(member_trace().count, 1);
        // Word i is expected to be 11 + i, so the case with three words must leave 11, 12 and 13
        // in that order.
        for (int i = 0; i < c.words; ++i) EXPECT_EQ(member_trace().words[i], 11u + i) << c.words << " words, word " << i;
    }
    // Six distinct words, none reordered.
    cshim_TestWidget_TakeSix(w, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);
    expect_words({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6});
}

TEST_F(Adapters, WideAndFloatResultsComeBackUnchanged) {
    EXPECT_EQ(cshim_TestWidget_Wide(&g_widget), 0x123456789ABCDEF0ull);
    // The float is compared through its bits, because -0.0f == 0.0f holds and a plain comparison
    // would miss a lost sign.
    const float r = cshim_TestWidget_Ratio(&g_widget);
    u32 bits;
    std::memcpy(&bits, &r, 4);
    EXPECT_EQ(bits, 0x80000000u);  // negative zero, not converted through an integer
}

TEST_F(Adapters, TruthValuesAreZeroOrOne) {
    // The byte values 0xFF and 0x80 count as true but must come back as exactly 1. A plain
    // widening of the byte would give 255 and 128.
    const struct {
        s32 value;
        u32 want;
    } cases[] = {{0, 0}, {1, 1}, {0xFF, 1}, {0x80, 1}};
    for (const auto& c : cases) {
        g_widget.value = c.value;
        EXPECT_EQ(cshim_TestWidget_IsReady(&g_widget), c.want) << c.value;
    }
    // State 6 beside state 7 shows that the answer follows the word passed and is not a constant.
    EXPECT_EQ(cshim_TestWidget_IsInState(&g_widget, 7), 1u);
    EXPECT_EQ(cshim_TestWidget_IsInState(&g_widget, 6), 0u);
    EXPECT_EQ(cshim_TestWidget_Matches(&g_widget, 3, 3, 3), 1u);
    expect_words({3, 3, 3});
    // The outer words are equal and only the middle one differs, so an entry that dropped or
    // repeated a word could wrongly answer true.
    EXPECT_EQ(cshim_TestWidget_Matches(&g_widget, 3, 4, 3), 0u);
}

TEST_F(Adapters, AnglesAreSignExtended) {
    // The cases stand on both sides of the sign bit: 0x7FFF stays 32767, while 0xC000 is 49152 -
    // 65536 = -16384.
    const struct {
        s32 raw;
        s32 want;
    } cases[] = {{0, 0}, {0x7FFF, 32767}, {0x8000, -32768}, {0xFFFF, -1}, {0xC000, -16384}};
    for (const auto& c : cases) {
        g_widget.value = c.raw;
        EXPECT_EQ(cshim_TestWidget_Angle(&g_widget), c.want) << std::hex << c.raw;
    }
}

TEST_F(Adapters, ThisAdjustmentReachesTheWholeObject) {
    // The entry is given the address of second, 16 bytes into the widget, and must step back by
    // that much. The value 77 then shows that the member read the right field, and the trace that
    // it ran on the whole object.
    g_widget.value = 77;
    EXPECT_EQ(cshim_TestBase_ValueFromSecond(&g_widget.second), 77);
    EXPECT_EQ(member_trace().object, &g_widget);
}

// Repeats the kinds of entry with a pointer to the second base. The results match those of the
// direct entries, but the recorded object must be the widget and not the pointer that was passed.
TEST_F(Adapters, EveryKindReachedThroughTheSecondBaseRunsOnTheWholeObject) {
    TestBase* b = &g_widget.second;
    // An s64 result holds the 32-bit counts, the wide value, the truth values and the negative
    // angle alike, so one table serves them. The wide value has its top bit clear and stays
    // positive as an s64.
    struct Case {
        const char* what;
        s64 (*call)(TestBase*);
        s64 want;
        std::vector<u32> words;
    };
    const Case cases[] = {
        {"no words", [](TestBase* x) -> s64 { return cshim_TestBase_Behavior(x); }, 100, {}},
        {"one word", [](TestBase* x) -> s64 { return cshim_TestBase_TakeOne(x, 21); }, 101, {21}},
        {"two words", [](TestBase* x) -> s64 { return cshim_TestBase_TakeTwo(x, 21, 22); }, 102, {21, 22}},
        {"three words", [](TestBase* x) -> s64 { return cshim_TestBase_TakeThree(x, 21, 22, 23); }, 103, {21, 22, 23}},
        {"four words", [](TestBase* x) -> s64 { return cshim_TestBase_TakeFour(x, 21, 22, 23, 24); }, 104,
         {21, 22, 23, 24}},
        {"five words", [](TestBase* x) -> s64 { return cshim_TestBase_TakeFive(x, 21, 22, 23, 24, 25); }, 105,
         {21, 22, 23, 24, 25}},
        {"six words", [](TestBase* x) -> s64 { return cshim_TestBase_TakeSix(x, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6); },
         106, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}},
        {"wide result", [](TestBase* x) -> s64 { return static_cast<s64>(cshim_TestBase_Wide(x)); },
         static_cast<s64>(0x123456789ABCDEF0ull), {}},
        {"truth value", [](TestBase* x) -> s64 { return cshim_TestBase_IsReady(x); }, 1, {}},
        {"truth value, one word", [](TestBase* x) -> s64 { return cshim_TestBase_IsInState(x, 7); }, 1, {7}},
        {"truth value, three words", [](TestBase* x) -> s64 { return cshim_TestBase_Matches(x, 9, 9, 9); }, 1,
         {9, 9, 9}},
        {"angle", [](TestBase* x) -> s64 { return cshim_TestBase_Angle(x); }, -32767, {}},
        {"static member", [](TestBase* x) -> s64 { return cshim_TestBase_Configure(x, 0x51, 0x62); }, 102,
         {0x51, 0x62}},
    };
    for (const Case& c : cases) {
        member_trace() = MemberTrace{};
        g_widget.value = 0x8001;  // a true low byte; as an angle -32767
        EXPECT_EQ(c.call(b), c.want) << c.what;
        EXPECT_EQ(member_trace().object, &g_widget) << c.what;
        EXPECT_EQ(member_trace().count, 1) << c.what;
        // The list in the case sets how many slots are compared, so cases without words check the
        // result, object and count alone.
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(member_trace().words[i], c.words[i]) << c.what << ", word " << i;
    }
    // The float entry is kept out of the table, as turning its result into an s64 would lose the
    // sign of negative zero.
    member_trace() = MemberTrace{};
    const float r = cshim_TestBase_Ratio(b);
    u32 bits;
    std::memcpy(&bits, &r, 4);
    EXPECT_EQ(bits, 0x80000000u);
    EXPECT_EQ(member_trace().object, &g_widget) << "float result";

    // Destroyed in place (no free), and deleted by a free-function destructor.
    alignas(8) static u8 block[sizeof(TestWidget)];
    // Built by placement new in static storage, so the entry can end the object's life while the
    // memory stays usable for the next one.
    TestWidget* w = new (block) TestWidget{};
    // Cleared after the widget is built, so that what the trace shows next comes from the entry
    // alone.
    member_trace() = MemberTrace{};
    cshim_TestBase_Dtor(&w->second);
    EXPECT_EQ(member_trace().destroyed, 1);
    EXPECT_EQ(g_frees, 0);
    // The entry above ended the first widget's life, so a new one is built in the same block
    // before it is deleted.
    w = new (block) TestWidget{};
    member_trace() = MemberTrace{};
    cshim_TestBase_DeleteByFunction(&w->second);
    EXPECT_EQ(member_trace().object, block);
    EXPECT_EQ(member_trace().destroyed, 1);
    // The freed address must be the start of the whole widget. Freeing the pointer that was passed
    // would show block + 16 instead.
    EXPECT_EQ(g_freed_block, block);
    EXPECT_EQ(g_freed_heap, g_game_heap_record);

    // Reverse members hand their bodies the second base's pointer.
    EXPECT_EQ(g_widget.RenderSecond(), 101);
    // Here the adjustment goes the other way: the member is called on the widget, and its body
    // must see the address of second, 16 bytes further on.
    EXPECT_EQ(member_trace().object, &g_widget.second);
    expect_words({0xEF});
    EXPECT_EQ(g_widget.StepSecond(33), 101);
    EXPECT_EQ(member_trace().object, &g_widget.second);
    expect_words({33});
}

TEST_F(Adapters, TruthValuesCountOnlyTheLowByte) {
    // The upper bytes must not count: 0x100 and 0xFFFFFF00 are nonzero words with a zero low byte
    // and so give 0, while 0x101 gives 1.
    const struct {
        s32 value;
        u32 want;
    } cases[] = {{0, 0}, {1, 1}, {0x100, 0}, {0x101, 1}, {static_cast<s32>(0xFFFFFF00u), 0}, {0x80, 1}};
    for (const auto& c : cases) {
        g_widget.value = c.value;
        EXPECT_EQ(cshim_TestWidget_ReadyWord(&g_widget), c.want) << std::hex << c.value;
    }
}

// Checks the three ways to delete: by the destructor, by the destructor from the second base, and
// by a free function. In the last case the count of 1 comes from test_widget_destroy itself.
TEST_F(Adapters, DeletingRunsTheDestructorOnceAndFreesIntoTheGameHeap) {
    struct Case {
        void (*del)(TestWidget*);
        const char* what;
    };
    const Case cases[] = {
        {[](TestWidget* x) { cshim_TestWidget_Delete(x); }, "destructor"},
        {[](TestWidget* x) { cshim_TestBase_Delete(&x->second); }, "destructor through the second base"},
        {[](TestWidget* x) { cshim_TestWidget_DeleteByFunction(x); }, "free-function destructor"},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not once per case, so it is called again here to bring the
        // free and destructor counts back to zero. It must come before the new widget is built.
        SetUp();
        // The cases share one static block. It can be reused because FreeToHeap above only records
        // the free.
        alignas(8) static u8 block[sizeof(TestWidget)];
        TestWidget* w = new (block) TestWidget{};
        c.del(w);
        EXPECT_EQ(member_trace().destroyed, 1) << c.what;
        EXPECT_EQ(g_frees, 1) << c.what;
        // In the second case the entry receives block + 16, so this also proves that the pointer
        // was adjusted before the free.
        EXPECT_EQ(g_freed_block, block) << c.what;
        EXPECT_EQ(g_freed_heap, g_game_heap_record) << c.what << ": freed into the default heap";
    }
}

TEST_F(Adapters, StaticMembersTakeTheObjectFirst) {
    // The result 102 stands for two words: the widget is passed as the object and is not counted
    // among them.
    EXPECT_EQ(cshim_TestWidget_Configure(&g_widget, 0x51, 0x62), 102);
    EXPECT_EQ(member_trace().object, &g_widget);
    expect_words({0x51, 0x62});
    cshim_TestBase_Construct(&g_widget.second);  // adjusted back to the whole object
    EXPECT_EQ(member_trace().object, &g_widget);
    // Construct leaves 5 in the value of the widget it was given, so the field shows that the
    // write landed in the whole object.
    EXPECT_EQ(g_widget.value, 5);
}

TEST_F(Adapters, ConstructorEntriesBuildTheObjectInTheGivenMemory) {
    alignas(8) static u8 block[sizeof(TestWidget)];
    // The memory is filled with a nonzero pattern first, so a field that reads 0 afterwards was
    // set by the constructor and was not zero by chance.
    std::memset(block, 0xAB, sizeof block);
    TestWidget* w = reinterpret_cast<TestWidget*>(block);
    // This entry returns the object it built, and that must be the address passed in.
    EXPECT_EQ(cshim_TestWidget_ctor(w), w);
    EXPECT_EQ(member_trace().constructed, 1);
    EXPECT_EQ(member_trace().object, block);
    EXPECT_EQ(w->value, 0);
    // Filled again, or the zeros from the first construction would satisfy the check below even if
    // the second had built nothing there.
    std::memset(block, 0xAB, sizeof block);
    cshim_TestBase_ctor(&w->second);  // adjusted back to the whole object
    // The trace is not cleared between the two constructions, so the count goes on from 1 to 2.
    EXPECT_EQ(member_trace().constructed, 2);
    EXPECT_EQ(member_trace().object, block);
    // seat is the first field of the whole widget. Had the object been built 16 bytes further on,
    // these bytes would still hold the 0xAB pattern.
    EXPECT_EQ(w->seat, 0u);
}

TEST_F(Adapters, DestructorEntryDestroysWithoutFreeing) {
    alignas(8) static u8 block[sizeof(TestWidget)];
    TestWidget* w = new (block) TestWidget{};
    cshim_TestWidget_Dtor(w);
    EXPECT_EQ(member_trace().destroyed, 1);
    EXPECT_EQ(g_frees, 0) << "a complete destructor leaves the memory to its owner";
}

// Reverse entries run from the member to a free function. Render returns 101 because its body
// records the single mark 0xEE, and SetBackwardTime passes on its own word.
TEST_F(Adapters, ReverseMembersCallTheirBodiesWithTheReceiver) {
    EXPECT_EQ(g_widget.Render(), 101);
    EXPECT_EQ(member_trace().object, &g_widget);
    expect_words({0xEE});
    EXPECT_EQ(g_widget.SetBackwardTime(40), 101);
    expect_words({40});
}

TEST_F(Adapters, SeatsForwardTheirSlotsToTheEntries) {
    using Behavior = Slot<ProcessInterface, 6, s32()>;
    using Two = Slot<ProcessInterface, 7, s32(u32, u32)>;
    // Static like g_widget, so the seat outlives the test just as the widget bound to it does.
    static ProcessSeat seat{};
    seat.put<Behavior>(entry<Behavior, &cshim_TestWidget_Behavior>);
    seat.put<Two>(entry<Two, &cshim_TestWidget_TakeTwo>);
    seat_bind(&g_widget, seat);
    // The two slots are told apart by their results: 100 from Behavior, which records no words,
    // and 102 from TakeTwo.
    EXPECT_EQ(slot_call<Behavior>(&g_widget), 100);
    EXPECT_EQ(member_trace().object, &g_widget);
    EXPECT_EQ(slot_call<Two>(&g_widget, 5u, 6u), 102);
    expect_words({5, 6});
}

TEST_F(Adapters, BuildTableRowsJoinTheTable) {
    // Both words have bits set in their upper and lower halves, so a word cut short or a swapped
    // pair would show.
    EXPECT_EQ(cshim_TestWidget_func_0201c3a8(&g_widget, 0xAAAA0001u, 0xBBBB0002u), 102);
    EXPECT_EQ(member_trace().object, &g_widget);
    expect_words({0xAAAA0001u, 0xBBBB0002u});
    g_widget.value = 0x100;  // the low byte is 0: false
    EXPECT_EQ(cshim_TestWidget_func_0201c3f0(&g_widget), 0u);
    g_widget.value = 0x180;
    EXPECT_EQ(cshim_TestWidget_func_0201c3f0(&g_widget), 1u);
}

// ---- The generator's refusals ----

TEST(AdapterGenerator, RefusesAMalformedRowWithItsLineNumber) {
    // A row has eight columns split by tabs: entry, class, method, signature, result, form, adjust
    // and header. This one is accepted and stands before the row under test.
    const std::string good = "cshim_A_B\tA\tB\ts32(A*)\tpass\tforward\t0\tx.h\n";
    // The rows use another entry name than the good row, so the refusal comes from the fault the
    // case names. The exception is "entry twice", which repeats the good row itself.
    const struct {
        const char* what;
        std::string row;
        const char* error;
    } cases[] = {
        {"too few columns", "cshim_A_C\tA\tC\ts32(A*)\tpass\tforward\t0\n", "expected 8"},
        {"entry not an identifier", "cshim A\tA\tC\ts32(A*)\tpass\tforward\t0\tx.h\n", "not a C identifier"},
        {"class not a name", "cshim_A_C\tA-1\tC\ts32(A*)\tpass\tforward\t0\tx.h\n", "not a class name"},
        {"no parentheses", "cshim_A_C\tA\tC\ts32\tpass\tforward\t0\tx.h\n", "not of the form"},
        {"object not a pointer", "cshim_A_C\tA\tC\ts32(u32)\tpass\tforward\t0\tx.h\n", "object's pointer first"},
        {"seven argument words", "cshim_A_C\tA\tC\ts32(A*, u32, u32, u32, u32, u32, u32, u32)\tpass\tforward\t0\tx.h\n",
         "at most 6"},
        {"unknown result kind", "cshim_A_C\tA\tC\ts32(A*)\tbyte\tforward\t0\tx.h\n", "not pass, bool8 or s16"},
        {"widening a void", "cshim_A_C\tA\tC\tvoid(A*)\tbool8\tforward\t0\tx.h\n", "needs a result type"},
        {"widening a pointer", "cshim_A_C\tA\tC\tA*(A*)\ts16\tforward\t0\tx.h\n", "widens a number"},
        {"unknown form", "cshim_A_C\tA\tC\ts32(A*)\tpass\tsideways\t0\tx.h\n", "not forward, deleting or reverse"},
        {"constructor with arguments", "cshim_A_C\tA\tnew\tvoid(A*, u32)\tpass\tforward\t0\tx.h\n", "object only"},
        {"constructor with a result", "cshim_A_C\tA\tnew\ts32(A*)\tpass\tforward\t0\tx.h\n", "nothing or its object"},
        {"destructor with arguments", "cshim_A_C\tA\t~\tvoid(A*, u32)\tpass\tforward\t0\tx.h\n", "object only"},
        {"destructor with a result", "cshim_A_C\tA\t~\ts32(A*)\tpass\tforward\t0\tx.h\n", "returns nothing"},
        {"function not a name", "cshim_A_C\tA\t::A::1C\ts32(A*)\tpass\tforward\t0\tx.h\n", "not a member name"},
        {"reverse by function", "cshim_A_C\tA\t::f\ts32(A*)\tpass\treverse\t0\tx.h\n", "not a member name"},
        {"deleting with arguments", "cshim_A_C\tA\t~\tvoid(A*, u32)\tpass\tdeleting\t0\tx.h\n", "object only"},
        {"deleting with a result", "cshim_A_C\tA\t~\ts32(A*)\tpass\tdeleting\t0\tx.h\n", "returns nothing"},
        {"reverse with two words", "cshim_A_C\tA\tC\ts32(A*, u32, u32)\tpass\treverse\t0\tx.h\n", "at most 1"},
        {"adjust not a number", "cshim_A_C\tA\tC\ts32(A*)\tpass\tforward\t4x\tx.h\n", "not a byte count"},
        {"header with a quote", "cshim_A_C\tA\tC\ts32(A*)\tpass\tforward\t0\tx\".h\n", "not a project header"},
        {"entry twice", good, "defined twice"},
        {"code in a type", "cshim_A_C\tA\tC\ts32(A*){}\tpass\tforward\t0\tx.h\n", "not of the form"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so an adapters.h found at the end could only have been
        // written by this run.
        TempDir dir;
        // Line 1 a comment, line 2 blank, line 3 a good row, line 4 the case.
        dir.write("members.tsv", "# a comment\n\n" + good + c.row);
        VornaxRunOptions options;
        options.program = build_paths::adaptergen;
        options.args = {dir.file("members.tsv"), dir.path()};
        options.folder = dir.path();
        VornaxRun run = run_vornax(options);
        EXPECT_EQ(run.exit_code, 1) << c.what;
        // The number 4 also shows that the comment and the blank line are counted, so the message
        // points at the row's place in the file.
        EXPECT_NE(run.err.find("members.tsv:4: "), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        // A refusal must come before anything is written, so that a build cannot pick up a header
        // made from half a table.
        EXPECT_FALSE(dir.exists("adapters.h")) << c.what << ": wrote output for a refused table";
    }
}

TEST(AdapterGenerator, HoldsABuildTableToTheBuildFoldersRules) {
    // These rows end in a carriage return and a line feed. The run at the end of the test succeeds
    // with them, which shows that this ending is accepted in both tables.
    const std::string row = "cshim_A_B\tA\tB\ts32(A*)\tpass\tforward\t0\tx.h\r\n";
    const std::string other = "cshim_A_C\tA\tC\ts32(A*, u32)\tpass\tforward\t0\tx.h\r\n";
    const struct {
        const char* what;
        std::string build_table;
        const char* where;  // table:line
        const char* error;
    } cases[] = {
        {"no header line", row, "build.tsv:1: ", "begins with the line '# member-table v1'"},
        {"empty", "", "build.tsv:1: ", "begins with the line"},
        {"another version", "# member-table v2\r\n" + row, "build.tsv:1: ", "begins with the line"},
        {"a blank line", "# member-table v1\r\n" + other + "\r\n" + row, "build.tsv:3: ", "no blank or comment"},
        {"a comment line", "# member-table v1\r\n# note\r\n", "build.tsv:2: ", "no blank or comment"},
        {"a malformed row", "# member-table v1\r\n" + other + "cshim_A_D\tA\tD\ts32(A*)\tpass\tforward\t0\r\n",
         "build.tsv:3: ", "expected 8"},
        {"an entry of the member table", "# member-table v1\r\n" + row, "build.tsv:2: ", "defined twice"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The member table opens with a comment line, which is allowed there although the same
        // thing is refused in a build table.
        dir.write("members.tsv", "# entry\n" + row);
        dir.write("build.tsv", c.build_table);
        VornaxRunOptions options;
        options.program = build_paths::adaptergen;
        options.args = {dir.file("members.tsv"), dir.path(), "--build-table", dir.file("build.tsv")};
        options.folder = dir.path();
        VornaxRun run = run_vornax(options);
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find(c.where), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(dir.exists("adapters.h")) << c.what << ": wrote output for a refused table";
    }
    // A good build table's rows are generated beside the member table's; a
    // missing one is refused.
    TempDir dir;
    dir.write("members.tsv", row);
    dir.write("build.tsv", "# member-table v1\r\n" + other);
    VornaxRunOptions options;
    options.program = build_paths::adaptergen;
    options.args = {dir.file("members.tsv"), dir.path(), "--build-table", dir.file("build.tsv")};
    options.folder = dir.path();
    VornaxRun run = run_vornax(options);
    // Stops the test here on failure, as the header read next would not be there to check.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string header = dir.read("adapters.h");
    // In the declaration the object's pointer becomes self and the words after it are numbered
    // from a1.
    EXPECT_NE(header.find("s32 cshim_A_B(A* self);"), std::string::npos) << header;
    EXPECT_NE(header.find("s32 cshim_A_C(A* self, u32 a1);"), std::string::npos) << header;
    // Only the build table's path changes. The folder still holds the adapters.h of the good run,
    // so this case checks the exit code and the message but not the absence of output.
    options.args = {dir.file("members.tsv"), dir.path(), "--build-table", dir.file("absent.tsv")};
    run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
}

TEST(AdapterGenerator, SpreadsAGoodTableOverItsUnits) {
    TempDir dir;
    // The first line starts with # and is skipped as a comment; it names the columns in their
    // order.
    std::string table = "# entry\tclass\tmethod\tsignature\tresult\tform\tadjust\theader\n";
    for (int i = 0; i < 20; ++i)
        table += "cshim_A_M" + std::to_string(i) + "\tA\tM" + std::to_string(i) + "\ts32(A*, u32)\tpass\tforward\t0\ta.h\n";
    dir.write("members.tsv", table);
    VornaxRunOptions options;
    options.program = build_paths::adaptergen;
    options.args = {dir.file("members.tsv"), dir.path()};
    options.folder = dir.path();
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Counts the definitions over the units. A total of 20 means that no row was lost or written
    // twice, wherever the rows landed.
    int defined = 0;
    for (int k = 0; k < 8; ++k) {
        const std::string unit = dir.read("adapters_" + std::to_string(k) + ".cpp");
        // The search goes on one character past each match. The prefix ends before the number, so
        // M1 and M10 are both found, once each.
        for (size_t at = 0; (at = unit.find("s32 cshim_A_M", at)) != std::string::npos; ++at) ++defined;
    }
    EXPECT_EQ(defined, 20);
    EXPECT_NE(dir.read("adapters.h").find("s32 cshim_A_M19(A* self, u32 a1);"), std::string::npos);
}

TEST(AdapterGenerator, KeepsAHeadersRowsInOneUnit) {
    // Three families, interleaved: each lands whole in a unit of its own, so
    // a program that reaches one class links none of the others' entries.
    TempDir dir;
    std::string table;
    const char* headers[] = {"a.h", "b.h", "c.h"};
    // Row i belongs to family i % 3, so the twelve rows make four per family: family 1 has rows 1,
    // 4, 7 and 10.
    for (int i = 0; i < 12; ++i)
        table += "cshim_F" + std::to_string(i % 3) + "_M" + std::to_string(i) + "\tA\tM\ts32(A*)\tpass\tforward\t0\t" +
                 headers[i % 3] + "\n";
    dir.write("members.tsv", table);
    VornaxRunOptions options;
    options.program = build_paths::adaptergen;
    options.args = {dir.file("members.tsv"), dir.path()};
    options.folder = dir.path();
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    int units_with_rows = 0;
    for (int k = 0; k < 8; ++k) {
        const std::string unit = dir.read("adapters_" + std::to_string(k) + ".cpp");
        int families = 0, rows = 0;
        for (int f = 0; f < 3; ++f) {
            int n = 0;
            const std::string name = "s32 cshim_F" + std::to_string(f) + "_M";
            for (size_t at = 0; (at = unit.find(name, at)) != std::string::npos; ++at) ++n;
            if (n) ++families, rows += n;
            // A family has four rows, so a unit must hold either none or all four; any other
            // number means the family was split.
            EXPECT_TRUE(n == 0 || n == 4) << "family " << f << " split: " << n << " rows in unit " << k;
        }
        EXPECT_LE(families, 1) << "unit " << k;
        if (rows) ++units_with_rows;
    }
    // With whole families and at most one to a unit, the three families must fill exactly three
    // units.
    EXPECT_EQ(units_with_rows, 3);
}

TEST(AdapterGenerator, GivesEachOfTwentyHeadersAUnitOfItsOwn) {
    // Families of different sizes: none shares its unit with another, so a
    // program that reaches one class brings in no other family's bodies.
    TempDir dir;
    std::string table;
    constexpr int kFamilies = 20;
    // Family f gets f % 4 + 1 rows, so the sizes run from one to four; family 6, for example, has
    // three.
    for (int f = 0; f < kFamilies; ++f)
        for (int i = 0; i <= f % 4; ++i)
            table += "cshim_G" + std::to_string(f) + "_M" + std::to_string(i) + "\tA\tM\ts32(A*)\tpass\tforward\t0\th" +
                     std::to_string(f) + ".h\n";
    dir.write("members.tsv", table);
    VornaxRunOptions options;
    options.program = build_paths::adaptergen;
    options.args = {dir.file("members.tsv"), dir.path()};
    options.folder = dir.path();
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // -1 marks a family not met in any unit yet. It is replaced by the unit's number when the
    // family is first found.
    std::vector<int> unit_of(kFamilies, -1);
    for (int k = 0; k < 32; ++k) {
        const std::string unit = dir.read("adapters_" + std::to_string(k) + ".cpp");
        int families = 0;
        for (int f = 0; f < kFamilies; ++f) {
            // The name searched for ends in _M, so family 1 does not also match the entries of
            // families 10 to 19.
            if (unit.find("s32 cshim_G" + std::to_string(f) + "_M") == std::string::npos) continue;
            ++families;
            // A family that already has a unit here has turned up in a second one, so its rows
            // were split.
            EXPECT_EQ(unit_of[f], -1) << "family " << f << " split over units";
            unit_of[f] = k;
        }
        EXPECT_LE(families, 1) << "unit " << k;
    }
    // Without this check an output that left out a family would pass, since the tests above only
    // look at families they find.
    for (int f = 0; f < kFamilies; ++f) EXPECT_NE(unit_of[f], -1) << "family " << f << " written";
}

}  // namespace

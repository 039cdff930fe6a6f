// The destructor census and the destructor entries: the counter, the switch
// read once, the line, and what each entry runs and returns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "hosting/seats/census.h"
#include "hosting/seats/slots.h"
#include "platform/env.h"
#include "tests/hosting/seats/seat_test_support.h"
#include "tests/support/fresh_process.h"

namespace {

// Drives seat tables and destructor entries through a FakeActor or a small counting type, and
// checks how often the object is destroyed, what pointer comes back and what reaches stdout.
// Census tests put a wrapper in slot 16, or call it directly, and compare its output with text
// built here. The dispatch count and the environment switch last for the whole process, so those
// cases run in fresh copies of the program; the entry tests run in place and reset their counters
// first.
int g_destroyed = 0;
// Accepts null because the wrapper is also tried with no object; the 0xDEAD mark shows which
// object reached it.
void destroy_counted(FakeActor* a) {
    ++g_destroyed;
    if (a) a->parameter = 0xDEAD;
}

ActorSeat g_seat;

// Pointers go through the same %p conversion as the expected line needs, so a null actor or table
// compares equal however the C library spells it.
std::string census_line(unsigned long n, const void* actor, const void* table) {
    char line[160];
    std::snprintf(line, sizeof line, "[dtorcall] slot-16 dispatch #%lu  actor %p  table %p\n", n, actor, table);
    return line;
}

TEST(DtorCensus, OffByDefaultTheCounterStillAdvancesAndTheSwitchIsReadOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_DTORCALL_CENSUS");
        g_seat.put<slot::CompleteDestructor>(census_wrapper<&destroy_counted>);
        static FakeActor actor;
        seat_bind(&actor, g_seat);
        StdoutCapture out;
        c.expect(slot_call<slot::CompleteDestructor>(&actor, 0u) == &actor, "the wrapper returns the object");
        c.eq(g_destroyed, 1, "destroyed once");
        c.eq(dtor_census_dispatches(), 1u, "counted");
        // The variable must change after the first dispatch: only then does silence on the second
        // one show that the earlier answer was kept.
        env_set("VORNAX_DTORCALL_CENSUS", "1");
        slot_call<slot::CompleteDestructor>(&actor, 0u);
        c.eq(dtor_census_dispatches(), 2u, "counted again");
        c.eq(out.text(), std::string(), "no line, and the switch is not read again");
    });
}

TEST(DtorCensus, OnFromTheStartTheFirstLineCarriesOne) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_DTORCALL_CENSUS", "yes");
        g_seat.put<slot::CompleteDestructor>(census_wrapper<&destroy_counted>);
        static FakeActor actor;
        seat_bind(&actor, g_seat);
        StdoutCapture out;
        slot_call<slot::CompleteDestructor>(&actor, 0u);
        slot_call<slot::CompleteDestructor>(&actor, 0u);
        c.eq(out.text(), census_line(1, &actor, &g_seat) + census_line(2, &actor, &g_seat), "two lines");
        // A census wrapper called with no object prints a null table.
        census_wrapper<&destroy_counted>(nullptr, 0);
        c.contains(out.text(), census_line(3, nullptr, nullptr), "null object");
    });
}

StdoutCapture* g_out;
std::string g_seen;
void destroy_reading_output(FakeActor*) { g_seen = g_out->text(); }

TEST(DtorCensus, TheLineIsWrittenBeforeTheObjectIsDestroyed) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_DTORCALL_CENSUS", "1");
        static FakeActor actor;
        StdoutCapture capture;
        // Has to be set before the dispatch, since destroy_reading_output follows this pointer
        // while the wrapper is still running.
        g_out = &capture;
        census_wrapper<&destroy_reading_output>(&actor, 0);
        // The actor was never bound to a seat, so its zero table word prints as a null table.
        c.eq(g_seen, census_line(1, &actor, nullptr), "the line was out when the destructor ran");
    });
}

TEST(DtorCensus, AValueBeginningWithZeroOrEmptyKeepsItOff) {
    for (const char* value : {"0", "0x1", "", "00"}) {
        // One process per value, because a second value in the same process would meet the switch
        // already read and a count above 1.
        EXPECT_IN_FRESH_PROCESS([value](Checks& c) {
            env_set("VORNAX_DTORCALL_CENSUS", value);
            static FakeActor actor;
            StdoutCapture out;
            census_wrapper<&destroy_counted>(&actor, 0);
            c.eq(out.text(), std::string(), std::string("value [") + value + "]");
            c.eq(dtor_census_dispatches(), 1u, "counted");
        });
    }
}

// ---- Destructor entries ----

struct Tracked {
    static inline int destructions = 0;
    u32 table = 0;
    ~Tracked() { ++destructions; }
};

TEST(DestructorEntries, EachRunsTheDestructorOnceAndReturnsAsItsFormSays) {
    // Reused for three objects in turn: each entry ends the object's life but leaves this storage
    // for the next placement new.
    alignas(Tracked) static unsigned char storage[sizeof(Tracked)];
    Tracked::destructions = 0;
    auto* object = new (storage) Tracked;
    EXPECT_EQ(complete_destructor_entry(object), object);
    EXPECT_EQ(Tracked::destructions, 1);
    object = new (storage) Tracked;
    compiled_table_destructor_entry(object, 0xFFFFFFFF);
    EXPECT_EQ(Tracked::destructions, 2);
    object = new (storage) Tracked;
    EXPECT_EQ(destroy_word(object), object);
    EXPECT_EQ(Tracked::destructions, 3);
    // destroy-and-free releases through the program's operator delete.
    Tracked* owned = new Tracked;
    // The storage is already released here, so only the pointer values are compared and nothing is
    // read through them.
    EXPECT_EQ(destroy_and_free_word(owned), owned);
    EXPECT_EQ(Tracked::destructions, 4);
}

TEST(DestructorEntries, TheDeletingDestructorDestroysOnceAndReturnsTheObject) {
    static FakeActor actor;
    g_destroyed = 0;
    g_seat.put<slot::DeletingDestructor>(deleting_destructor<&destroy_counted>);
    seat_bind(&actor, g_seat);
    EXPECT_EQ(slot_call<slot::DeletingDestructor>(&actor), &actor);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(actor.parameter, 0xDEADu);
}

}  // namespace

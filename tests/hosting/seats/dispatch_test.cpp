// The dispatch toolkit: synthetic classes of every table shape seated and called
// through their word 0, the thunks' argument and result rules, the compile-time
// refusal of wrong signatures, and the 32-bit pointer conversions.
#include <gtest/gtest.h>

#include <cstdint>

#include "hosting/p32.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"

namespace {

// ---- Synthetic classes, one per shape ----

// A process (18 slots) written as ordinary member functions.
struct Counter {
    // seat_bind writes the table's address into this word and slot_call reads it back, so it has
    // to stay the first member, as it does in each class below.
    P32<const ProcessSeat> table;
    s32 steps = 0;
    // Starts at a value the test never passes, so reading 3 later shows that the argument really
    // arrived.
    s32 last_outcome = -99;

    s32 Behavior() { return ++steps; }
    void AfterBehavior(s32 outcome) { last_outcome = outcome; }
    // The test sees both answers: true at 2 steps, and false at 102 once Render has added its 100.
    bool BeforeBehavior() const { return steps < 3; }
    // Returns nothing where the slot wants a result: the thunk answers 0.
    void Render() { steps += 100; }
};

// An actor (31 slots) whose bodies are plain functions taking the object first,
// as C entries are.
struct Critter {
    P32<const ActorSeat> table;
    s32 hits = 0;
    Player* last_player = nullptr;
};
// Answers 7, which cannot be mistaken for the 0 that a body without a result yields.
s32 critter_kicked(Critter* c, Player* p) {
    ++c->hits;
    c->last_player = p;
    return 7;
}
fx32 critter_aim(Critter*) { return 3 * FX32_ONE; }
// A body that takes a wider argument than the slot passes.
s32 critter_heap(Critter* c, u64 size, Heap*) {
    // The slot hands over 32 bits, so 0xFFFFFFFF arrives as 4294967295 in the u64 and this cast
    // narrows it to -1, which is what the test expects in hits.
    c->hits = static_cast<s32>(size);
    return 1;
}

// A 32-word actor with its own slot 31.
struct Block {
    P32<const BgActorSeat> table;
    s32 slot31_calls = 0;
    // The count rises before the multiplication, so successive calls on one object give 10, then
    // 20. A repeated 10 would mean that the object's state was lost between calls.
    s32 Virtual31() { return ++slot31_calls * 10; }
};

// The collision mesh shape: 13 unnamed slots of the mesh's own signatures.
namespace mesh_slot {
using Query = Slot<CollisionMeshInterface, 3, u32(const s32* point, s32* out)>;
using Callback = Slot<CollisionMeshInterface, 9, u32(u32 a, u32 b, u32 c, u32 d, u32 e)>;
}  // namespace mesh_slot
struct Mesh {
    P32<const CollisionMeshSeat> table;
    u32 order = 0;
    // Needs both pointers to arrive intact: it reads the middle coordinate through one and writes
    // through the other. For {1, 21, 3} it stores 42.
    u32 Query(const s32* point, s32* out) {
        *out = point[1] * 2;
        return 1;
    }
    // Records the arguments in their order, one hex digit each.
    u32 Callback(u32 a, u32 b, u32 c, u32 d, u32 e) {
        // The arguments 1, 2, 3, 4, 5 pack to 0x12345, so two swapped arguments show as two
        // swapped digits. b to e must stay below 16, or they spill into the neighbouring digit.
        order = a << 16 | b << 12 | c << 8 | d << 4 | e;
        return order;
    }
};

// A small class table: destroy, free, then class words.
namespace shape_slot {
using Destroy = Slot<SmallTableInterface, 0, void*()>;
using Radius = Slot<SmallTableInterface, 2, s64()>;
}  // namespace shape_slot
struct Shape {
    // Three words, of which the test fills 0 and 2. Word 1 gets no entry, so nothing may dispatch
    // through it.
    P32<const SmallSeat<3>> table;
    bool destroyed = false;
};
void* shape_destroy(Shape* s) {
    // Marks the object and hands back its address without freeing anything, because the test's
    // Shape lives on the stack and is read again after this call.
    s->destroyed = true;
    return s;
}
// Bit 40 lies outside the low 32 bits, so a result cut to 32 bits would come back as 0.
s64 shape_radius(Shape*) { return s64{1} << 40; }

// These seats have static storage because an object's word 0 has 32 bits for the address. A seat
// on the stack might lie too high to be named by it.
ProcessSeat g_counter_seat;
ActorSeat g_critter_seat;
BgActorSeat g_block_seat;
CollisionMeshSeat g_mesh_seat;
SmallSeat<3> g_shape_seat;

TEST(Dispatch, EachShapeIsSeatedAndCalledThroughWordZero) {
    g_counter_seat.put<slot::Behavior>(entry<slot::Behavior, &Counter::Behavior>);
    g_counter_seat.put<slot::AfterBehavior>(entry<slot::AfterBehavior, &Counter::AfterBehavior>);
    g_counter_seat.put<slot::BeforeBehavior>(entry<slot::BeforeBehavior, &Counter::BeforeBehavior>);
    g_counter_seat.put<slot::Render>(entry<slot::Render, &Counter::Render>);
    Counter counter;
    seat_bind(&counter, g_counter_seat);
    // Binding stores the seat's address and not its entries, which is why several objects can
    // share one table.
    EXPECT_EQ(counter.table.raw, g_counter_seat.address());
    EXPECT_EQ(slot_call<slot::Behavior>(&counter), 1);
    EXPECT_EQ(slot_call<slot::Behavior>(&counter), 2);
    EXPECT_TRUE(slot_call<slot::BeforeBehavior>(&counter));
    slot_call<slot::AfterBehavior>(&counter, 3);
    EXPECT_EQ(counter.last_outcome, 3);
    EXPECT_EQ(slot_call<slot::Render>(&counter), 0) << "a body without a result answers 0";
    // Two Behavior calls give 2 and Render adds 100. The other two bodies leave the count alone,
    // so any other total means that a call reached the wrong slot.
    EXPECT_EQ(counter.steps, 102);
    EXPECT_FALSE(slot_call<slot::BeforeBehavior>(&counter));

    g_critter_seat.put<slot::OnKicked>(entry<slot::OnKicked, &critter_kicked>);
    g_critter_seat.put<slot::OnAimedAtWithEgg>(entry<slot::OnAimedAtWithEgg, &critter_aim>);
    g_critter_seat.put<slot::Virtual34>(entry<slot::Virtual34, &critter_heap>);
    Critter critter;
    seat_bind(&critter, g_critter_seat);
    // An invented address, good for comparison alone. critter_kicked stores it without reading
    // through it, and a body that dereferenced it would crash here.
    auto* player = reinterpret_cast<Player*>(std::uintptr_t{0x1234560});
    EXPECT_EQ(slot_call<slot::OnKicked>(&critter, player), 7);
    EXPECT_EQ(critter.last_player, player);
    EXPECT_EQ(slot_call<slot::OnAimedAtWithEgg>(&critter), 3 * FX32_ONE);
    EXPECT_EQ(slot_call<slot::Virtual34>(&critter, 0xFFFFFFFFu, nullptr), 1);
    EXPECT_EQ(critter.hits, -1) << "the slot's 32-bit size reached the body unchanged";

    g_block_seat.put<slot::BgActorSlot31>(entry<slot::BgActorSlot31, &Block::Virtual31>);
    Block block;
    seat_bind(&block, g_block_seat);
    EXPECT_EQ(slot_call<slot::BgActorSlot31>(&block), 10);
    EXPECT_EQ(slot_call<slot::BgActorSlot31>(&block), 20);

    g_mesh_seat.put<mesh_slot::Query>(entry<mesh_slot::Query, &Mesh::Query>);
    g_mesh_seat.put<mesh_slot::Callback>(entry<mesh_slot::Callback, &Mesh::Callback>);
    Mesh mesh;
    seat_bind(&mesh, g_mesh_seat);
    const s32 point[3] = {1, 21, 3};
    s32 out = 0;
    // The 1 is the body's own result, while the computed value comes back separately through out,
    // so both paths are checked.
    EXPECT_EQ(slot_call<mesh_slot::Query>(&mesh, point, &out), 1u);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(slot_call<mesh_slot::Callback>(&mesh, 1u, 2u, 3u, 4u, 5u), 0x12345u) << "arguments keep their order";

    g_shape_seat.put<shape_slot::Destroy>(entry<shape_slot::Destroy, &shape_destroy>);
    g_shape_seat.put<shape_slot::Radius>(entry<shape_slot::Radius, &shape_radius>);
    Shape shape;
    seat_bind(&shape, g_shape_seat);
    // Destroy's result is compared with the object's own address, which shows that a pointer
    // result survives the thunk at full width.
    EXPECT_EQ(slot_call<shape_slot::Destroy>(&shape), &shape);
    EXPECT_TRUE(shape.destroyed);
    EXPECT_EQ(slot_call<shape_slot::Radius>(&shape), s64{1} << 40) << "a 64-bit result comes back whole";
}

TEST(Dispatch, ObjectsOfOneClassDispatchThroughTheSeatTheyHold) {
    // Seats lie below 4 GiB, as the image, the arena and host statics do.
    static ProcessSeat a, b;
    a.put<slot::InitResources>(returns<slot::InitResources, 1>);
    b.put<slot::InitResources>(returns<slot::InitResources, -1>);
    // Both objects have the same C++ type, so the differing answers below can come only from the
    // table each one holds.
    Counter first, second;
    seat_bind(&first, a);
    seat_bind(&second, b);
    EXPECT_EQ(slot_call<slot::InitResources>(&first), 1);
    EXPECT_EQ(slot_call<slot::InitResources>(&second), -1);
    seat_bind(&second, a);
    EXPECT_EQ(slot_call<slot::InitResources>(&second), 1) << "rebinding word 0 changes the class's table";
}

TEST(Dispatch, ConstantBodiesIgnoreTheirArguments) {
    static ActorSeat t;
    t.put<slot::OnPushed>(returns<slot::OnPushed, 0>);
    t.put<slot::AfterRender>(empty<slot::AfterRender>);
    t.put<slot::OnHeapCreated>(returns<slot::OnHeapCreated, true>);
    t.put<slot::OnPendingDestroy>(empty<slot::OnPendingDestroy>);
    Critter c;
    seat_bind(&c, t);
    // The critter's own address stands in for a Player, which is fine because the constant body
    // does not look at its arguments.
    EXPECT_EQ(slot_call<slot::OnPushed>(&c, reinterpret_cast<Player*>(&c)), 0);
    slot_call<slot::AfterRender>(&c, 2);
    EXPECT_TRUE(slot_call<slot::OnHeapCreated>(&c));
    EXPECT_FALSE(slot_call<slot::OnPendingDestroy>(&c)) << "an empty body in a slot with a result answers 0";
    // No critter body is seated in this table, so a changed count would mean that a constant entry
    // had written to the object.
    EXPECT_EQ(c.hits, 0);
    EXPECT_NE(entry_word(returns<slot::OnPushed, 0>), entry_word(returns<slot::OnKicked, 0>))
        << "each slot has its own constant body, of its own signature";
}

TEST(Dispatch, SeatedEntryIsNullForAnUnseatedObjectOrAZeroWord) {
    static GraphicsBlockSeat t;
    struct BlockObject {
        u32 table;
    } none{0}, seated{0};
    // Word 0 is still zero, so the lookup has to stop there and must not read a table at address
    // 0.
    EXPECT_EQ(seated_entry<graphics_slot::RenderBeat>(&none), nullptr);
    seat_bind(&seated, t);
    // Now there is a table, but its static storage starts zeroed and the slot is still empty. That
    // second kind of zero answers null as well.
    EXPECT_EQ(seated_entry<graphics_slot::RenderBeat>(&seated), nullptr);
    // The slot is filled after binding and is found without a second seat_bind, because the object
    // refers to the table and holds no copy of it.
    t.put<graphics_slot::RenderBeat>(empty<graphics_slot::RenderBeat>);
    EXPECT_EQ(seated_entry<graphics_slot::RenderBeat>(&seated), empty<graphics_slot::RenderBeat>);
    // The lookup needs nothing from the static type: through a void* it still finds the table in
    // the first word.
    void* as_void = &seated;
    EXPECT_EQ(seated_entry<graphics_slot::RenderBeat>(as_void), empty<graphics_slot::RenderBeat>);
}

// The empty body as a family of one parameter, as seat_fill_all takes it.
template <class S> using EmptyFamily = seat_detail::Empty<S>;

TEST(Dispatch, FillAllPutsEachSlotsOwnEntry) {
    // A local seat is enough here because no object is bound to it, so its address never has to
    // fit a 32-bit word.
    ActorSeat t = {};
    seat_fill_all<EmptyFamily>(t);
    EXPECT_EQ(t.get<slot::InitResources>(), empty<slot::InitResources>);
    EXPECT_EQ(t.get<slot::OnAimedAtWithEggReturnVec>(), empty<slot::OnAimedAtWithEggReturnVec>);
    // -1 means that no bad word was found. A slot the fill had skipped would still be zero from
    // the initialiser, and its index would be returned.
    EXPECT_EQ(seat_first_bad_word(t), -1);
}

TEST(SeatWords, ConsoleAddressesAndZeroAreNotHostEntries) {
    struct Case {
        u32 word;
        bool host;
    };
    // Neighbouring values pin the edges: 0x01FEFFFF is accepted and 0x01FF0000 refused, then
    // 0x023FFFFF is refused and 0x02400000 accepted. Zero is refused separately, as the mark of an
    // empty slot.
    const Case cases[] = {
        {0, false},          {0x01FEFFFF, true},  {0x01FF0000, false}, {0x02000000, false},
        {0x023FFFFF, false}, {0x02400000, true},  {0x10001234, true},  {0xFFFFFFFF, true},
    };
    for (const Case& c : cases) EXPECT_EQ(seat_word_is_host_entry(c.word), c.host) << std::hex << c.word;
    // Holds two bad words, a console address at index 2 and a zero at index 3. The search reports
    // the first, sees neither when limited to two words, and moves on to index 3 once word 2 is
    // repaired.
    u32 words[5] = {0x10000000, 0x10000004, 0x02000010, 0, 0x10000008};
    EXPECT_EQ(seat_first_bad_word(words, 5), 2);
    EXPECT_EQ(seat_first_bad_word(words, 2), -1);
    words[2] = 0x10000010;
    EXPECT_EQ(seat_first_bad_word(words, 5), 3);
}

// ---- Wrong signatures do not compile ----

s32 takes_nothing(Critter*) { return 0; }
// This function and the two after it are never called. Their signatures alone matter, as bodies
// that the assertions below must refuse.
s32 takes_int_pointer(Critter*, int*) { return 0; }
Critter* returns_pointer(Critter*) { return nullptr; }
s32 takes_value(Critter) { return 0; }

// A body fits a slot only with the slot's arguments and a result that converts.
static_assert(SlotBody<slot::Behavior, &takes_nothing>);
static_assert(SlotBody<slot::Behavior, &Counter::Behavior>);
static_assert(SlotBody<slot::Render, &Counter::Render>, "no result: the thunk answers 0");
static_assert(SlotBody<slot::BeforeBehavior, &Counter::BeforeBehavior>, "a const member");
static_assert(!SlotBody<slot::AfterBehavior, &takes_int_pointer>, "the outcome is no pointer");
static_assert(!SlotBody<slot::OnKicked, &takes_int_pointer>, "a Player* is no int*");
static_assert(!SlotBody<slot::Behavior, &takes_int_pointer>, "the body wants an argument the slot has not");
static_assert(!SlotBody<slot::Behavior, &returns_pointer>, "a pointer result does not become a step result");
static_assert(!SlotBody<slot::Behavior, &takes_value>, "the receiver is a pointer");
// Counter::Behavior has no parameter to receive the outcome. Refusing it keeps a slot's argument
// from being dropped silently.
static_assert(!SlotBody<slot::AfterBehavior, &Counter::Behavior>, "AfterBehavior passes an outcome");

// The call checks the arguments and the object.
static_assert(SlotCallable<slot::Behavior, Counter>);
static_assert(!SlotCallable<slot::Behavior, Counter, int>, "Behavior takes no argument");
static_assert(!SlotCallable<slot::AfterBehavior, Counter>, "AfterBehavior needs its outcome");
// The slot suits the class here, so the int* in place of a Player* is what gets this call refused.
static_assert(!SlotCallable<slot::OnKicked, Critter, int*>);
static_assert(!SlotCallable<slot::Behavior, const Counter>, "a const object cannot be dispatched");

// A class that names its interface takes only that interface's slots.
struct NamedProcess {
    using seat_interface = ProcessInterface;
    u32 table;
};
static_assert(SlotCallable<slot::Behavior, NamedProcess>);
// The argument type is the right one, which leaves the interface as the reason for the refusal.
static_assert(!SlotCallable<slot::OnKicked, NamedProcess, Player*>, "an actor slot on a plain process");
static_assert(!SlotCallable<slot::BgActorSlot31, NamedProcess>);

// A table takes only slots of its interface and within its words.
static_assert(slot_fits<slot::Behavior, ActorInterface, 31>);
// A 31-word table ends at index 30, so index 31 would lie one word past its end.
static_assert(!slot_fits<slot::BgActorSlot31, ActorInterface, 31>, "slot 31 needs the 32-word shape");
static_assert(!slot_fits<slot::OnKicked, ProcessInterface, 18>);
// Index 3 lies well within 31 words, so this refusal rests on the interface and not on the table's
// size.
static_assert(!slot_fits<mesh_slot::Query, ActorInterface, 31>, "a mesh slot in an actor table");
static_assert(!slot_fits<slot::Behavior, CollisionMeshInterface, 13>);
// CanPut varies the slot and gives it that slot's own entry type. PutsEntry below holds the slot
// at Behavior and varies the pointer offered, so a mismatched entry can be tested.
template <class S, class T>
concept CanPut = requires(T t, typename S::entry_type* e) { t.template put<S>(e); };
static_assert(CanPut<slot::Behavior, ActorSeat>);
template <class T, class F>
concept PutsEntry = requires(T t, F f) { t.template put<slot::Behavior>(f); };
static_assert(PutsEntry<ActorSeat, slot::Behavior::entry_type*>);
static_assert(!PutsEntry<ActorSeat, slot::AfterBehavior::entry_type*>, "an entry of another slot's shape");
// The body has to go through entry<> first, since the table's words are called with the slot's own
// signature and not with Critter*.
static_assert(!PutsEntry<ActorSeat, s32 (*)(Critter*)>, "a raw body, not its thunk");

// ---- 32-bit pointers and entry words ----

TEST(Fn32, FromRawNamesTheSameEntry) {
    // The word is the entry's address in 32 bits. Turning it back must give the same function
    // pointer, and the call through it must reach takes_nothing, which answers 0.
    const u32 word = entry_word(entry<slot::Behavior, &takes_nothing>);
    const auto f = Fn32<slot::Behavior::entry_type>::from_raw(word);
    EXPECT_EQ(f.get(), (entry<slot::Behavior, &takes_nothing>));
    Critter c;
    EXPECT_EQ(f(&c), 0);
    // A zero word makes a false Fn32, so an empty slot can be tested for before it is called.
    EXPECT_FALSE(Fn32<void()>::from_raw(0));
}

}  // namespace

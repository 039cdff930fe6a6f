// Cost of one seat dispatch (the object's word 0 -> the seat's word -> the
// thunk -> the member function) through a table the process unit's seat
// builder writes from a row, against two ordinary indirect calls (a native
// function pointer whose target calls through a second one) and one C++
// virtual call. The member function is kept out of line so that every step of
// the chain runs.
#include <benchmark/benchmark.h>

#include "hosting/units/process_unit.h"

namespace {

struct Walker {
    P32<const ProcessSeat> table;
    s32 steps;
    __attribute__((noinline)) s32 Behavior() {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
};

struct Walker_row : ProcessRow<Walker_row> {
    using cls = Walker;
    using own = OwnSlots<Own<slot::Behavior, &Walker::Behavior>>;
};
Walker g_walker;

// The usual case: the member function is defined where its seat is built, so
// the thunk holds the body itself.
struct InlineWalker {
    P32<const ProcessSeat> table;
    s32 steps;
    s32 Behavior() { return ++steps; }
};
struct InlineWalker_row : ProcessRow<InlineWalker_row> {
    using cls = InlineWalker;
    using own = OwnSlots<Own<slot::Behavior, &InlineWalker::Behavior>>;
};
InlineWalker g_inline_walker;

void BM_SeatDispatchInlineBody(benchmark::State& state) {
    ProcessUnit<InlineWalker_row>::seat();
    seat_bind(&g_inline_walker, ProcessUnit<InlineWalker_row>::table());
    InlineWalker* walker = &g_inline_walker;
    for (auto _ : state) {
        benchmark::DoNotOptimize(walker);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(walker));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeatDispatchInlineBody);

void BM_SeatDispatch(benchmark::State& state) {
    ProcessUnit<Walker_row>::seat();
    seat_bind(&g_walker, ProcessUnit<Walker_row>::table());
    Walker* walker = &g_walker;
    for (auto _ : state) {
        benchmark::DoNotOptimize(walker);
        benchmark::DoNotOptimize(slot_call<slot::Behavior>(walker));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeatDispatch);

}  // namespace

// Two indirect calls: through a pointer to a function that calls through a
// second pointer. The pointers have external linkage, so that neither call can
// be turned into a direct one.
struct Native {
    s32 steps;
};
using NativeStep = s32 (*)(Native*);
__attribute__((noinline)) s32 native_body(Native* n) {
    benchmark::DoNotOptimize(n);
    return ++n->steps;
}
extern NativeStep g_native_inner;
NativeStep g_native_inner = &native_body;
__attribute__((noinline)) s32 native_outer(Native* n) { return g_native_inner(n); }
extern NativeStep g_native_outer;
NativeStep g_native_outer = &native_outer;

namespace {

Native g_native;

void BM_TwoIndirectCalls(benchmark::State& state) {
    Native* n = &g_native;
    NativeStep* outer = &g_native_outer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(outer);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize((*outer)(n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoIndirectCalls);

// A C++ virtual call to an out-of-line body, for scale.
struct VirtualBase {
    virtual s32 Behavior() = 0;
    virtual ~VirtualBase() = default;
};
struct VirtualWalker final : VirtualBase {
    s32 steps = 0;
    __attribute__((noinline)) s32 Behavior() override {
        benchmark::DoNotOptimize(this);
        return ++steps;
    }
};
VirtualWalker g_virtual;

void BM_CxxVirtualCall(benchmark::State& state) {
    VirtualBase* v = &g_virtual;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(v->Behavior());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CxxVirtualCall);

}  // namespace

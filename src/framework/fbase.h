// The process base: fBase_c, the record of every live object that takes part
// in the frame (scenes, actors, the player, auxiliary processes), its 18-slot
// interface with the default bodies, the resource loader a process may own, and
// StepIfReady, the one rule by which each phase runs one process. dBase_c sits
// between fBase_c and the actor and scene bases and changes one default.
//
// Start: a process is constructed by its factory through CreateProcessById
// (process_create.h); it leaves through MarkForDestruction, the tree pass and
// the cleanup list (process_list.h). State: the records live in the game heap;
// the serial counter and the failed-link counter are host statics. Game thread
// only.
#pragma once

#include "hosting/p32.h"
#include "hosting/seats/slots.h"
#include "hosting/types.h"

struct fBase_c;
struct Heap;

// A process's node in the scene tree.
struct ProcessTreeNode {
    P32<ProcessTreeNode> parent;
    P32<ProcessTreeNode> firstChild;
    P32<ProcessTreeNode> prev;
    P32<ProcessTreeNode> next;
    P32<fBase_c> owner;
};
static_assert(sizeof(ProcessTreeNode) == 20);

// A process's node in one of the process lists.
struct ProcessListNode {
    P32<ProcessListNode> prev;
    P32<ProcessListNode> next;
    P32<fBase_c> owner;
    u16 priority;
    u16 wantedPriority;
};
static_assert(sizeof(ProcessListNode) == 16);

// ---- The resource loader ----

// Slot 2 loads one item and answers the item's new state (2: finished); slot 3
// releases one item.
struct ResourceLoaderInterface {};
using ResourceLoaderSeat = Seat<ResourceLoaderInterface, 4>;
namespace loader_slot {
using LoadItem = Slot<ResourceLoaderInterface, 2, u16(u32 item)>;
using ReleaseItem = Slot<ResourceLoaderInterface, 3, void(u32 item)>;
}  // namespace loader_slot

inline constexpr u16 kLoaderNotStarted = 0, kLoaderLoading = 1, kLoaderFinished = 2;

struct ResourceLoader {
    using seat_interface = ResourceLoaderInterface;
    u32 seat;
    u16 loadState;
    s16 loadedCount;
    P32<u32> items;  // null-terminated item words
    u16 itemProgress;  // reset to 0 whenever an item finishes
    u16 pad;
    // The class's own data follows.
};
static_assert(sizeof(ResourceLoader) == 16);

// Loads from the item the loaded count names; returns 2 when the array is null
// or the loader already finished; without `all`, returns 2 after one finished item.
u16 LoaderStep(ResourceLoader* loader, bool all);

// ---- fBase_c ----

inline constexpr u8 kProcessPending = 0, kProcessCreated = 1, kProcessDying = 2;

// The flag byte.
inline constexpr u8 kPauseDescendants = 1 << 0, kPaused = 1 << 1, kHideDescendants = 1 << 2, kHidden = 1 << 3;

// StepIfReady's outcomes as the After slots receive them.
inline constexpr s32 kOutcomeRefused = 0, kOutcomeFailed = 1, kOutcomeDone = 2, kOutcomeNotYet = 3;

struct fBase_c {
    using seat_interface = ProcessInterface;

    u32 seat;
    u32 serialId;
    u32 param;
    u16 profileId;
    u8 state;
    u8 shouldBeKilled;
    u8 deferredAdd;
    u8 recreateRequest;
    u8 kind;
    u8 flags;
    ProcessTreeNode treeNode;
    ProcessListNode nodeA;  // create list, then behaviour list, then cleanup list
    ProcessListNode nodeB;  // render list
    P32<ResourceLoader> loader;
    P32<Heap> ownHeap;

    // Installs the fBase_c seat and takes the creation globals.
    fBase_c();
    ~fBase_c();

    // Slot bodies of fBase_c.
    s32 InitResources() { return 1; }
    bool BeforeInitResources() { return true; }
    void AfterInitResources(s32 outcome);
    s32 CleanupResources() { return 1; }
    bool BeforeCleanupResources();
    void AfterCleanupResources(s32 outcome);
    s32 Behavior() { return 1; }
    bool BeforeBehavior();
    void AfterBehavior(s32) {}
    s32 Render() { return 1; }
    bool BeforeRender();
    void AfterRender(s32) {}
    bool OnPendingDestroy() { return false; }
    // Own-heap creation: a SolidHeap of `size` bytes from the parent heap, current
    // while OnHeapCreated runs, then fitted; 0 (and the process marked) when that
    // fails, 1 at once when the process already has one.
    s32 Virtual34(u32 size, Heap* parent);
    s32 Virtual38(u32 size, Heap* parent);
    bool OnHeapCreated() { return true; }

    // Sets shouldBeKilled and calls OnPendingDestroy once; nothing for a process
    // already marked or dying.
    bool MarkForDestruction();
    // Advances a loading loader by one item; whether it is no longer loading.
    bool IsLoaderIdle();
    // Releases the loader's items, last first.
    void ReleaseResources();
    // The parent process in the tree, or null.
    fBase_c* GetParent() const;
};
static_assert(sizeof(fBase_c) == 0x50);
static_assert(offsetof(fBase_c, profileId) == 12);
static_assert(offsetof(fBase_c, flags) == 19);
static_assert(offsetof(fBase_c, treeNode) == 20);
static_assert(offsetof(fBase_c, nodeA) == 40);
static_assert(offsetof(fBase_c, nodeB) == 56);
static_assert(offsetof(fBase_c, loader) == 72);
static_assert(offsetof(fBase_c, ownHeap) == 76);

// dBase_c: an init whose main slot failed marks the process for destruction.
struct dBase_c : fBase_c {
    void AfterInitResources(s32 outcome);
};
static_assert(sizeof(dBase_c) == sizeof(fBase_c));

// ---- The step rule ----

// Before slot refuses: After(0), 0. Otherwise r = Main(); After(3 for -1, 2 for
// 1, 1 for anything else); r.
template <class Main, class Before, class After> inline s32 StepIfReady(fBase_c* process) {
    if (!slot_call<Before>(process)) {
        slot_call<After>(process, kOutcomeRefused);
        return 0;
    }
    const s32 r = slot_call<Main>(process);
    slot_call<After>(process, r == -1 ? kOutcomeNotYet : r == 1 ? kOutcomeDone : kOutcomeFailed);
    return r;
}

// ---- Seats ----

// Writes fBase_c's defaults into every process slot of a seat (slots 16 and 17
// the census wrapper and the deleting destructor of fBase_c itself); a class
// seats its own words over them.
template <class I, int N> void fbase_seat_defaults(Seat<I, N>& seat);
template <class I, int N> void dbase_seat_defaults(Seat<I, N>& seat);
const ProcessSeat& fbase_seat();
const ProcessSeat& dbase_seat();
// A process record of `size` bytes from the game heap with the process base
// constructed in it; null when the heap cannot give it.
fBase_c* process_record_new(u32 size);
// The ends of a scene's own destructor seats: slot 16 counts the object in the
// destructor census, then runs dBase_c's complete destructor; slot 17 runs
// dBase_c's deleting one.
void* dbase_census_complete(void* self, u32 ignored);
void* dbase_deleting(void* self);
// dBase_c's complete destructor entry itself (slot 16 of its seat).
void* dbase_complete(void* self, u32 ignored);

// The failed tree links (a second top-level process).
u32& process_failed_links();
// The running serial counter.
u32& process_serial_counter();

// ---- Template bodies ----

#include "hosting/seats/census.h"

namespace fbase_detail {
void destroy(fBase_c* process);
}

template <class I, int N> void fbase_seat_defaults(Seat<I, N>& seat) {
    using namespace slot;
    seat.template put<InitResources>(entry<InitResources, &fBase_c::InitResources>);
    seat.template put<BeforeInitResources>(entry<BeforeInitResources, &fBase_c::BeforeInitResources>);
    seat.template put<AfterInitResources>(entry<AfterInitResources, &fBase_c::AfterInitResources>);
    seat.template put<CleanupResources>(entry<CleanupResources, &fBase_c::CleanupResources>);
    seat.template put<BeforeCleanupResources>(entry<BeforeCleanupResources, &fBase_c::BeforeCleanupResources>);
    seat.template put<AfterCleanupResources>(entry<AfterCleanupResources, &fBase_c::AfterCleanupResources>);
    seat.template put<Behavior>(entry<Behavior, &fBase_c::Behavior>);
    seat.template put<BeforeBehavior>(entry<BeforeBehavior, &fBase_c::BeforeBehavior>);
    seat.template put<AfterBehavior>(entry<AfterBehavior, &fBase_c::AfterBehavior>);
    seat.template put<Render>(entry<Render, &fBase_c::Render>);
    seat.template put<BeforeRender>(entry<BeforeRender, &fBase_c::BeforeRender>);
    seat.template put<AfterRender>(entry<AfterRender, &fBase_c::AfterRender>);
    seat.template put<OnPendingDestroy>(entry<OnPendingDestroy, &fBase_c::OnPendingDestroy>);
    seat.template put<Virtual34>(entry<Virtual34, &fBase_c::Virtual34>);
    seat.template put<Virtual38>(entry<Virtual38, &fBase_c::Virtual38>);
    seat.template put<OnHeapCreated>(entry<OnHeapCreated, &fBase_c::OnHeapCreated>);
    seat.template put<CompleteDestructor>(census_wrapper<&fbase_detail::destroy>);
    seat.template put<DeletingDestructor>(deleting_destructor<&fbase_detail::destroy>);
}

template <class I, int N> void dbase_seat_defaults(Seat<I, N>& seat) {
    fbase_seat_defaults(seat);
    seat.template put<slot::AfterInitResources>(entry<slot::AfterInitResources, &dBase_c::AfterInitResources>);
}

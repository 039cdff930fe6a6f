/*
 * Builds the process record and carries it through its life, mostly as default bodies for the
 * process slots. The constructor takes the creation globals, links the record into the scene tree
 * and inherits pause and hide flags from the parent. A finished init moves it from the create list
 * to the behaviour and render lists. MarkForDestruction then makes both Before slots refuse, and a
 * finished cleanup unlinks the record, destroys it and returns its memory. One list node serves
 * the create, behaviour and cleanup lists in turn, so it must leave one list before it enters the
 * next.
 */
#include "src/framework/fbase.h"

#include <new>

#include "hosting/image_band.h"
#include "hosting/seats/census.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"

namespace {
// The serial number the next process gets and the count of processes the
// scene tree refused: the world's own counters, so they live in the image.
struct ProcessBaseWords {
    u32 serial_counter;
    u32 failed_links;
};
VX_IMAGE_BAND_OBJECT(ProcessBaseWords, vx_process_base_words, 16);
}  // namespace

u32& process_failed_links() { return vx_process_base_words.failed_links; }
u32& process_serial_counter() { return vx_process_base_words.serial_counter; }

namespace fbase_detail {
void destroy(fBase_c* process) { process->~fBase_c(); }
}  // namespace fbase_detail

const ProcessSeat& fbase_seat() {
    // Filled at the first call and shared from then on by every caller.
    static const ProcessSeat seat = [] {
        ProcessSeat s{};
        fbase_seat_defaults(s);
        return s;
    }();
    return seat;
}

const ProcessSeat& dbase_seat() {
    static const ProcessSeat seat = [] {
        ProcessSeat s{};
        dbase_seat_defaults(s);
        return s;
    }();
    return seat;
}

void* dbase_census_complete(void* self, u32 ignored) {
    dtor_census_count(self);
    return dbase_seat().get<slot::CompleteDestructor>()(self, ignored);
}
void* dbase_deleting(void* self) { return dbase_seat().get<slot::DeletingDestructor>()(self); }
void* dbase_complete(void* self, u32 ignored) { return dbase_seat().get<slot::CompleteDestructor>()(self, ignored); }

// ---- Construction and destruction ----

fBase_c* process_record_new(u32 size) {
    void* block = Memory::operator_new(size);
    if (!block) return nullptr;
    return new (block) fBase_c;
}

fBase_c::fBase_c() {
    seat_bind(this, fbase_seat());
    treeNode = {};
    treeNode.owner = this;
    nodeA = {};
    nodeA.owner = this;
    nodeB = {};
    nodeB.owner = this;
    serialId = vx_process_base_words.serial_counter++;
    // The constructor has no arguments, so whoever creates a process must set these globals first.
    const CreateGlobals& g = create_globals();
    param = g.param;
    profileId = g.profileId;
    kind = g.kind;
    // A refused link is only counted, and construction goes on.
    if (!ProcessTree::Insert(ProcessManager::SceneTree(), &treeNode, g.parent)) ++vx_process_base_words.failed_links;
    // Without a profile record the priorities keep the zeros set above.
    if (const SpawnInfo* info = profile_record(profileId)) {
        nodeA.priority = nodeA.wantedPriority = info->behaviorPriority;
        nodeB.priority = nodeB.wantedPriority = info->renderPriority;
    }
    // Must follow Insert, since the parent is found through the tree. A child inherits only the
    // effect: a parent with kPauseDescendants (1) gives the child kPaused (2), which in turn
    // pauses the grandchild.
    if (const fBase_c* parent = GetParent()) {
        if (parent->flags & (kPauseDescendants | kPaused)) flags |= kPaused;
        if (parent->flags & (kHideDescendants | kHidden)) flags |= kHidden;
    }
}

fBase_c::~fBase_c() {
    ProcessList::ForgetCurrentNode(&nodeB);
    ProcessList::ForgetCurrentNode(&nodeA);
}

fBase_c* fBase_c::GetParent() const { return ProcessTree::GetParent(this); }

// ---- Slot bodies ----

void fBase_c::AfterInitResources(s32 outcome) {
    // Any other outcome leaves the process pending on the create list.
    if (outcome != kOutcomeDone) return;
    ProcessList::Remove(ProcessManager::CreateList(), &nodeA);
    // In the behaviour phase the process enters neither list here. It is already off the create
    // list and keeps its pending state, with deferredAdd recording that the insertion is still
    // owed.
    if (process_phase() == kPhaseBehavior) {
        deferredAdd = 1;
        return;
    }
    ProcessList::InsertByPriority(ProcessManager::BehaviorList(), &nodeA);
    ProcessList::InsertByPriority(ProcessManager::RenderList(), &nodeB);
    state = kProcessCreated;
}

void dBase_c::AfterInitResources(s32 outcome) {
    if (outcome == kOutcomeFailed) MarkForDestruction();
    fBase_c::AfterInitResources(outcome);
}

bool fBase_c::BeforeCleanupResources() {
    // Asking has a side effect: IsLoaderIdle advances a loading loader by one item. Cleanup is
    // refused until loading ends and the last child has left the tree, so children go before their
    // parent.
    if (loader && !IsLoaderIdle()) return false;
    return !treeNode.firstChild;
}

void fBase_c::AfterCleanupResources(s32 outcome) {
    if (outcome != kOutcomeDone) return;
    ProcessTree::Remove(ProcessManager::SceneTree(), &treeNode);
    ProcessList::Remove(ProcessManager::CleanupList(), &nodeA);
    if (Heap* heap = ownHeap) {
        ownHeap = nullptr;
        heap->Teardown();
    }
    if (loader) ReleaseResources();
    // Goes through the slot so that a derived class's destructor runs. The record must not be
    // touched after this, as the next line frees its memory.
    slot_call<slot::CompleteDestructor>(this, 0u);
    Memory::FreeToHeap(this, static_cast<Heap*>(Memory::game_heap()));
}

bool fBase_c::BeforeBehavior() { return !shouldBeKilled && !(flags & kPaused); }
bool fBase_c::BeforeRender() { return !shouldBeKilled && !(flags & kHidden); }

namespace {
s32 own_heap(fBase_c* process, u32 size, Heap* parent) {
    if (process->ownHeap) return 1;
    SolidHeap* heap = SolidHeap::Create(size, parent, 32);
    if (!heap) {
        process->MarkForDestruction();
        return 0;
    }
    // The hook's allocations land in the new heap while it is current. The previous heap comes
    // back before the result is tested, so both outcomes restore it.
    Heap* previous = heap->MakeCurrent();
    const bool made = slot_call<slot::OnHeapCreated>(process);
    Memory::SetCurrentHeap(previous);
    if (!made) {
        heap->Teardown();
        process->MarkForDestruction();
        return 0;
    }
    heap->ShrinkToFit();
    process->ownHeap = heap;
    return 1;
}
}  // namespace

s32 fBase_c::Virtual34(u32 size, Heap* parent) { return own_heap(this, size, parent); }
s32 fBase_c::Virtual38(u32 size, Heap* parent) { return own_heap(this, size, parent); }

bool fBase_c::MarkForDestruction() {
    if (shouldBeKilled || state == kProcessDying) return false;
    // Set before the slot call, so a nested call from OnPendingDestroy returns false instead of
    // recursing.
    shouldBeKilled = 1;
    return slot_call<slot::OnPendingDestroy>(this);
}

// ---- The resource loader ----

u16 LoaderStep(ResourceLoader* loader, bool all) {
    if (!loader->items || loader->loadState == kLoaderFinished) return kLoaderFinished;
    for (;;) {
        // The loaded count is also the index of the next item. An unfinished item leaves it
        // unchanged, so the next call asks for the same item again.
        const u32 item = loader->items.get()[loader->loadedCount];
        if (item == 0) return loader->loadState;
        loader->loadState = slot_call<loader_slot::LoadItem>(loader, item);
        if (loader->loadState != kLoaderFinished) return loader->loadState;
        ++loader->loadedCount;
        loader->itemProgress = 0;
        if (!all) return kLoaderFinished;
    }
}

bool fBase_c::IsLoaderIdle() {
    ResourceLoader* l = loader;
    if (l->loadState == kLoaderLoading) l->loadState = LoaderStep(l, false);
    return l->loadState != kLoaderLoading;
}

void fBase_c::ReleaseResources() {
    ResourceLoader* l = loader;
    if (!l->items || l->loadState == kLoaderNotStarted) return;
    while (--l->loadedCount >= 0) slot_call<loader_slot::ReleaseItem>(l, l->items.get()[l->loadedCount]);
}

#include "hosting/actors/quarantine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "host/settings/env_switch.h"
#include "hosting/actors/actor_record.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/actors/actor_services.h"
#include "hosting/guard/guard.h"
#include "hosting/image_band.h"
#include "platform/call_stack.h"

namespace {

// Which actors are frozen and which classes are latched off: what the game's
// frame runs depends on it, so it lives in the image and a savestate carries
// it (a restore brings back the world's own frozen set, never this run's).
// A frozen actor is kept by its address, only ever compared.
struct QuarantineWorld {
    std::uintptr_t frozen[kQuarantineFrozenMost];
    u32 frozen_count;
    u8 fault_count[kProfileTableEntries];
    bool latched[kProfileTableEntries];
};
VX_IMAGE_BAND_OBJECT(QuarantineWorld, vornax_band_quarantine, 3104);
QuarantineWorld& world() { return vornax_band_quarantine; }

// The running step's hints for the fault handler, cleared before and after
// every guarded step (so never set when a savestate is taken or restored).
struct QuarantineHints {
    void* declining_actor;  // hint: the actor that declined in the running step
    void* walker_node;      // hint: the node the walker is about to run
    bool report_in_progress;
};
QuarantineHints g_q;

// VORNAX_FAULTS_FATAL as the filter sees it: read once, before the first
// guarded step, never inside the fault handler.
int g_fatal_in_filter = -1;

bool is_frozen(const void* actor) {
    for (u32 i = 0; i < world().frozen_count; ++i)
        if (world().frozen[i] == reinterpret_cast<std::uintptr_t>(actor)) return true;
    return false;
}

// The owner of a published walker node (its third word), or null.
void* walker_owner() {
    void* node = g_q.walker_node;
    if (!node || !memory_readable(node, kListNodeBytes)) return nullptr;
    return word_as_pointer(record_read<u32>(node, kListNodeOwnerOffset));
}

void clear_hints() {
    g_q.declining_actor = nullptr;
    g_q.walker_node = nullptr;
}

const char* class_name_of(u32 id) {
    ActorClassNameHook* hook = actor_class_name_hook();
    return id == 0xFFFF || !hook ? "?" : hook(id);
}

void log_event(void* actor, u32 id, u32 code, u32 offset) {
    const char* folder = crash_folder_path();
    if (!folder || !folder[0]) return;
    const std::string path = std::string(folder) + "/quarantine.log";
    std::FILE* log = std::fopen(path.c_str(), "a");
    if (!log) return;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::fprintf(log, "%04u-%02u-%02u %02u:%02u:%02u level %d actor %p id %u (%s) code %08x off +%08x\n",
                 static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                 static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                 static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec), level_current(), actor, id,
                 class_name_of(id), code, offset);
    std::fclose(log);
}

u32 offset_of(std::uintptr_t address) {
    return static_cast<u32>(address - program_image_base());
}

// Inside the fault handler: the fault report, then take the fault unless every
// fault is to end the process.
GuardVerdict quarantine_filter(const GuardFault& fault, void*) {
    const bool fatal = g_fatal_in_filter == 1;
    const bool already = (g_q.declining_actor && is_frozen(g_q.declining_actor)) ||
                         (g_q.walker_node && is_frozen(walker_owner()));
    if (!g_q.report_in_progress && !already)
        crash_dump_request(fault.siginfo, fault.ucontext, fault.code, fatal ? "quarantine-fatal" : "quarantine");
    return fatal ? GuardVerdict::PassOn : GuardVerdict::Take;
}

// Back on the fiber: freeze whom the fault belongs to.
void quarantine_handler(const GuardFault& fault, void* stepped) {
    void* actor = g_q.declining_actor;
    if (!actor) actor = walker_owner();
    if (!actor) actor = stepped;
    quarantine_freeze_actor(actor, fault.code, offset_of(fault.address));
    clear_hints();
}

[[noreturn]] void decline(const char* reason) {
    const char* text = reason ? reason : "actor decline";
    if (switch_present("VORNAX_FAULTS_FATAL")) {
        std::fprintf(stderr, "  (VORNAX_FAULTS_FATAL: %s -> hard abort)\n", text);
        std::fflush(stderr);
        std::abort();
    }
    std::fprintf(stderr, "  (quarantining actor: %s)\n", text);
    std::fflush(stderr);
    guard_raise(kFaultAccessViolation);
}

struct StepCall {
    ProcessStep* step;
    void* actor;
    bool skipped;
};

// Inside the guard: the class latch is read from the record there, so that a
// record that cannot be read faults into the quarantine like a faulting step
// (and costs no readability probe when it can).
void guarded_step(void* context) {
    auto* call = static_cast<StepCall*>(context);
    const u32 id = record_read<u16>(call->actor, kActorClassIdOffset);
    if (id < kProfileTableEntries && world().latched[id]) {
        call->skipped = true;
        return;
    }
    call->step(call->actor);
}

}  // namespace

void actor_quarantine(const char* reason) { decline(reason); }

void actor_quarantine_msg(void* actor, const char* reason) {
    g_q.declining_actor = actor;
    decline(reason);
}

int process_call_guarded(ProcessStep* step, void* actor) {
    if (is_frozen(actor)) return 1;
    if (g_fatal_in_filter < 0) g_fatal_in_filter = switch_present("VORNAX_FAULTS_FATAL") ? 1 : 0;
    clear_hints();
    StepCall call{step, actor, false};
    GuardHooks hooks;
    hooks.filter = quarantine_filter;
    hooks.handler = quarantine_handler;
    hooks.context = actor;
    guarded_call(guarded_step, &call, &hooks);
    clear_hints();
    return call.skipped ? 1 : 0;
}

void quarantine_freeze_actor(void* actor, u32 code, u32 offset) {
    const u32 id = actor_class_id_or_none(actor);
    bool latched_now = false;
    if (id < kProfileTableEntries && id != kPlayerClassId) {
        if (world().fault_count[id] < 255) ++world().fault_count[id];
        if (world().fault_count[id] >= 2 && !world().latched[id]) {
            world().latched[id] = true;
            latched_now = true;
        }
    }
    if (!is_frozen(actor) && world().frozen_count < kQuarantineFrozenMost)
        world().frozen[world().frozen_count++] = reinterpret_cast<std::uintptr_t>(actor);
    if (!g_q.report_in_progress) log_event(actor, id, code, offset);
    std::fprintf(stderr, "[quarantine] actor %p id %u (%s) faulted (code %08x +%08x) -- FROZEN, frame continues%s\n",
                 actor, id, class_name_of(id), code, offset, latched_now ? " (class latched off, rate-limited)" : "");
    std::fflush(stderr);
    g_q.report_in_progress = false;
}

bool actor_is_quarantined(const void* actor) { return is_frozen(actor); }
u32 quarantine_frozen_count() { return world().frozen_count; }

void quarantine_reset() {
    world().frozen_count = 0;
    std::memset(world().fault_count, 0, sizeof world().fault_count);
    std::memset(world().latched, 0, sizeof world().latched);
    clear_hints();
}

void quarantine_walker_hint(void* node) { g_q.walker_node = node; }
bool& quarantine_report_in_progress() { return g_q.report_in_progress; }

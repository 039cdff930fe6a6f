// The list trace of the host frame pass and the host tick.
#include <cstdio>
#include <string_view>

#include "diag/actors/frame_passes.h"
#include "host/settings/env_switch.h"
#include "hosting/seats/slots.h"
#include "src/framework/process_list.h"

namespace {

// Caps the walk, so a list whose links run in a circle still ends its line after 4096 nodes.
constexpr u32 kNodeBound = 4096;

// The detail level: 0 off, else at least 1.
int trace_level() {
    static const int level = [] {
        if (!switch_present("VORNAX_TRACE_LISTS")) return 0;
        // Once the switch counts as present the level cannot be 0: numbers below 1 are raised to
        // 1, so a value of 0 or -3 still gives the plain trace.
        const long n = switch_number("VORNAX_TRACE_LISTS", 1);
        return n < 1 ? 1 : static_cast<int>(n);
    }();
    return level;
}

const void* word_ptr(u32 word) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word)); }

}  // namespace

void list_trace(const char* name, ProcessList* list) {
    const int level = trace_level();
    if (level == 0 || !list) return;
    static u32 behaviour_passes = 0, other_passes = 0;
    const bool behaviour = std::string_view(name) == "behaviour";
    // Passes are numbered from 1, and calls made with tracing off are not counted. All names other
    // than "behaviour" share the second counter, so one call each for two such lists prints passes
    // 1 and 2.
    const u32 pass = ++(behaviour ? behaviour_passes : other_passes);
    std::printf("  [list] %s head %08x cb %08x pass %u:", name, list->head.raw, list->step.raw, pass);
    u32 n = 0;
    for (ProcessListNode* node = list->head; node && n < kNodeBound; node = node->next, ++n) {
        const fBase_c* owner = node->owner;
        // The seat is a word holding the address of the actor's method table. A node without an
        // owner gets a null table, and its entry prints zeros and null pointers instead of reading
        // through it.
        const u32* table = owner ? reinterpret_cast<const u32*>(static_cast<std::uintptr_t>(owner->seat)) : nullptr;
        std::printf(" {node %p actor %p id %u alive %u kill %u pause %u vt %p", static_cast<void*>(node),
                    static_cast<const void*>(owner), owner ? owner->profileId : 0u, owner ? owner->state : 0u,
                    owner ? owner->shouldBeKilled : 0u, owner ? (owner->flags & kPaused ? 1u : 0u) : 0u,
                    static_cast<const void*>(table));
        if (level >= 2)
            std::printf(" beh %p bbeh %p ren %p bren %p", table ? word_ptr(table[slot::Behavior::index]) : nullptr,
                        table ? word_ptr(table[slot::BeforeBehavior::index]) : nullptr,
                        table ? word_ptr(table[slot::Render::index]) : nullptr,
                        table ? word_ptr(table[slot::BeforeRender::index]) : nullptr);
        std::printf("}");
    }
    std::printf("\n");
}

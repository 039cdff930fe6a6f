/*
 * Wraps two of the minigame base's slot bodies, passing their answers through unchanged while
 * counting into one shared record.
 */
#include "src/minigames/framework/mg_counting_slots.h"

#include "src/minigames/framework/mg_base.h"

namespace {
MgCountingSlots g_counts;
}

bool mg_counting_before_init_resources(dScMgBase_c* self) {
    ++g_counts.slot1_entries;
    return self->BeforeInitResources();
}

bool mg_counting_before_behavior(dScMgBase_c* self) {
    ++g_counts.slot7_entries;
    if (self->panelOpen) ++g_counts.panel_open_before;
    const bool go_on = self->BeforeBehavior();
    if (!go_on) ++g_counts.slot7_refusals;
    // Sampled again because the body can open or close the panel.
    if (self->panelOpen) ++g_counts.panel_open_after;
    return go_on;
}

MgCountingSlots mg_counting_slots() { return g_counts; }

// Slot 10 of the actor seats with the host's object view distance, and the
// probes that list what each hosted class renders.
//
// With the ObjectViewDistance setting above 0 an actor within the chosen
// distance of the camera's look-at point renders even where the game's own
// range rule would hide it (its flag bit 3 is cleared around the base
// BeforeRender), and one beyond it does not render. The body sits in slot 10 of
// the default template (object_distance_gate) and of the actor template
// (actor_before_render, the gate then the "[bren]" probe); every registered
// class's render thunk calls actor_probe_report, the TREE class's render slot
// is tree_render_probe.
//
// Start and stop: none. Hooks no register. State (process-wide, game thread):
// the culled-line latch, the three probe switches (VORNAX_ACTOR_PROBE and
// VORNAX_GAMEPLAY_PROBE, read on first use), the 64-entry id list and the 32-entry name list (they only
// grow), the tree-probe latch; the setting is read on every call.
#pragma once

#include "hosting/seats/seat_services.h"

// The distance limit in whole units for setting 0..4: -1 (no culling), 2000,
// 6000, 16000, 0 (no limit); -1 for any larger index.
int object_distance_limit(int index);

// The fault quarantine: each actor step runs as a guarded call (hosting/guard);
// an actor whose step faults, or that declines a request it cannot host
// (actor_quarantine), is frozen (never stepped again), a class whose actors
// fault twice is switched off, each event is logged in the crash folder's
// "quarantine.log" and on standard error, and the frame goes on.
// VORNAX_FAULTS_FATAL turns every decline into an abort and every fault into a
// crash report and the end of the process.
//
// State (cleared by quarantine_reset): the frozen list (256 actors at most), a
// fault count and a latch per class id 0..511, kept in the image so that a
// savestate carries them with the world; and, for the running step only, the
// two hint words (the actor that declined, the list node the walker is about to
// run) and the report-in-progress flag of the crash reports.
#pragma once

#include "hosting/types.h"

// An actor's step: one phase of the process on the actor's record.
using ProcessStep = void(void* actor);

inline constexpr u32 kQuarantineFrozenMost = 256;

// Never return. They print "  (quarantining actor: %s)" and raise an access
// violation that the guarded step around the caller turns into the freeze; the
// reason may be null ("actor decline"). actor_quarantine_msg first names the
// actor to freeze (else the walker's node or the stepped actor is frozen).
[[noreturn]] void actor_quarantine(const char* reason);
[[noreturn]] void actor_quarantine_msg(void* actor, const char* reason);

// Runs step(actor) guarded. Returns 1 when the actor was skipped (frozen, or
// its class latched off), 0 after a step, faulted or not.
int process_call_guarded(ProcessStep* step, void* actor);
// The step routine of the process lists: numbers the node within its list walk
// (*node_counter restarts when the walker is at the list's first node), traces
// it under VORNAX_LIST_CANARY, runs the guarded step and the fader watch.
int process_list_canary(ProcessStep* step, void* actor, void* list_head, int* node_counter);

// Freezes an actor (see above); the code and the offset of the faulting address
// from the program's image base go into the log.
void quarantine_freeze_actor(void* actor, u32 code, u32 offset);
bool actor_is_quarantined(const void* actor);
u32 quarantine_frozen_count();
// Empties the frozen list and clears every count and latch.
void quarantine_reset();
// The walker publishes the node it is about to run here (null when none).
void quarantine_walker_hint(void* node);
// Set by the crash reports while they write a report for the quarantine.
bool& quarantine_report_in_progress();

// With VORNAX_FADER_WATCH: a line when the actor's step changed the current
// fader or its table.
void fader_watch(void* actor);
// With VORNAX_SCENE_CANARY: checks that every scene-tree node's owner points
// back at it (standard output).
void scene_canary(const char* label);

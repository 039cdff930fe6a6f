// The host's command consumer, in place of the sound processor's command
// handler: it executes the batches the game's sound library flushed into its
// ring (snd_command.h) on the sequencer (sseq.h) and publishes in the status
// block how many it has executed. It runs synchronously, whenever the game asks
// how far the sound side has got and once a frame from the frame drain; there
// is no sound thread.
//
// Start: with the process (counters at 0). Reset: snd_queue_reset after a
// savestate or rollback restore. State: host statics of this unit.
#pragma once

#include "hosting/types.h"

struct SndCommand;

// Executes every flushed batch not yet executed.
void snd_queue_run();
// Runs the sound start-up when it has not run and the queue unless a run is in
// progress; the status block's executed count (0 without a block).
u32 snd_queue_executed();
// The executed count as it stands, without running anything.
u32 snd_queue_executed_count();
// The status block the game published (null before its SET_STATUS_BLOCK).
struct SndStatusBlock;
SndStatusBlock* snd_queue_status_block();
// Executes one command.
void snd_command_consume(const SndCommand* node);
// After a restore: counters 0, the status block forgotten, the pool seeded again.
void snd_queue_reset();
// The command trace ("[snd] op ..."), switched on by the sound start-up.
void snd_consumer_set_trace(bool on);

// Tests only: the consumer as at process start, and its executed count set
// (with the status block's word) as if that many batches had run.
void snd_consumer_reset_for_tests();
void snd_consumer_set_executed_for_tests(u32 executed);

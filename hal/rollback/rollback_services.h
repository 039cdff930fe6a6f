// What the rollback ring needs of its neighbours that no header below declares:
// the host words outside the arena and the image that a snapshot carries, and
// the sound engine's replay hold (the state-hash frame counter is state sync's,
// in hal/online/state_sync.h). The owners provide the bodies; until they are
// built, stand-ins in seams/ do.
#pragma once

#include "hal/online/state_sync.h"
#include "hosting/types.h"

// The versus match flow's match-end block (match_end_block_words() words).
int match_end_block_words();
void match_end_block_get(u32* words);
void match_end_block_set(const u32* words);

// While set, the sound mixer holds its output back.
void snd_replay_mute(int flag);

// The console words the frame loop's wait depends on that no header below
// declares: the radio's queue record (its cursor is the fourth word; in the
// console image, hal/rollback/rollback_det.cpp).
u32* data_020a89b0();

// A stretch of the console image.
struct ImageRange {
    const u8* base;
    unsigned size;
};
// The radio's command queue in the console image: at most `capacity` ranges.
int radio_command_queue_ranges(ImageRange* out, int capacity);

// The backup-state query over channel 8 of the inter-processor FIFO: a one-word
// request whose answer lands in a query row, the wait for it, and the boot step
// that reads the state.
#pragma once

#include "hosting/types.h"
#include "src/system/pxi.h"

// The one-word request for query `index` (0-3, one result row each): 0 sent,
// 1 busy (a request is in flight). The answer's byte goes to `out`.
u32 pxi_ch8_short_request(u32 index, u8* out, PxiCh8Completion* completion, void* result);
// Sends the request and waits for its answer: the completion value, 1 when the
// channel was busy, 2 when no answer came.
u32 pxi_ch8_wait_result(u32 index, u8* out);
// The completion that stores the value into a u32 result word.
void pxi_store_result(u32 value, void* out);
// Spins until no channel-8 request is in flight; false when none ended the
// request within the spin's bound (the modelled second processor answers inside
// the send or never).
bool SpinWaitFlag();
// Query 0: on success *top = bit 3 and *bottom = bit 2 of the answer. Returns 0
// or the error.
u32 backup_state_query(u32* top, u32* bottom);
// The boot step of the game's init tail.
void backup_state_read();
// The channel-8 request with command 14: 0 sent, 1 busy.
u32 pxi_ch8_command14(PxiCh8Completion* completion, void* result);
// The game's setter of the setting byte: stores it and passes on its mode.
void backup_setting_set(u8 value);
// The mode of a setting byte: 1 for 0, 2 for 1, 0 for any other value.
u32 backup_setting_mode(u8 value);

// ---- The game's words (in the console image) ----

// The byte the boot step clears when the query answers both bits 0 (1 at start).
u8& backup_state_flag();
// The word the boot step sets to 1234.
u32& backup_state_word();
// The stored setting byte the boot step hands to the setter, and the byte the
// setter stores it in.
u8& backup_setting_stored();
u8& backup_setting_current();
// Where the setter passes its value on: the sound output it selects, which
// makes the game's sound option the one of that output (src/sound).
void backup_setting_pass_on(u32 value);

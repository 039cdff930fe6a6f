// hosting/entries: the C entries outside the member table that do more than
// forward: they guard against a missing table slot or a null file reference,
// count calls for a census, read an environment switch, make sure the sound
// system is up, normalise a truth value or check a layout of the image. Calls
// hal/sdat (the one-time sound start-up), hal/memory (the halfword copy),
// qvo/io's register audit and host/settings; the game classes they reach are
// declared in hosting/entries/entries_services.h. No start or stop: the
// entries keep only the few census words and caches named below, in this
// unit's statics (they are host diagnostics, not game state), and the heap
// self-check's failure byte in hosting/entries/heap_entries.cpp. They hook no
// register.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"

// An empty method: no effect, no result.
void cshim_Nop(void* self);

// ---- Guarded entries ----

// Installs the shared cylinder shadow file on a shadow model: 1 when the model
// then holds a file. A model whose table lacks its set-file slot (slot 2) gets
// none and 0, with one line on standard error the first time in the process.
u32 InitCylinder(void* shadow_model);
// The animation file of a file reference; null, with a line on standard error
// each time, for a null reference (a hole in a table of references).
void* cshim_SharedFilePtr_LoadBCA(SharedFilePtr* file);

// ---- Heaps through their table ----

struct Heap;
// Slot 9: the largest block the heap can still hand out with alignment 4.
u32 cshim_CallSlot9(Heap* heap);
// Slot 6, the heap's dump (empty in both heap kinds); 0.
u32 cshim_CallSlot6(Heap* heap);
// Slot 7: resizes a block of the heap; the slot's answer.
u32 cshim_CallSlot7(Heap* heap, void* block, u32 size);
// Slot 5, the heap's self-check: 1 when it holds; else the failure flag
// (heap_check_failed_flag) is set and 0.
u32 cshim_Heap_SelfCheck(Heap* heap);
// The byte a failed self-check sets; nothing clears it.
u8& heap_check_failed_flag();

// ---- The adventure's translucency ----

// The polygon alpha (1..31) the other player's model is drawn with in the
// co-op adventure: VORNAX_ADVENTURE_ALPHA (a number, clamped), 12 when unset;
// read on the first call.
u32 adventure_alpha();
// Sets the alpha of every material of the model to adventure_alpha(); a null
// model is left alone.
void cshim_Model_SetAdventureAlpha(void* model);

// ---- Sound on first use ----

// Starts the sound system when it has not started (sound_init_hosted), then
// plays a sound of the kind on the system sound handle.
void cshim_Sound_EnsureInit(u32 kind, u32 id);
// The same start-up, then the layer-1 music track (negative stops it).
void cshim_Sound_EnsureInitMusic(s32 track);

// ---- Audited copy ----

// A halfword copy (source first) that the 2D-register audit counts while
// VORNAX_PPU_AUDIT is set.
void copy_halfwords_audited(const void* source, void* destination, s32 byte_count);

// ---- The soft reset's fader census ----

// FaderBrightness::SetForwardTime and FaderBrightness::IsAtEnd, counted when
// the soft-reset latch is up and the fader is the soft reset's own brightness
// fader; they always forward.
void cshim_FaderBrightness_SetForwardTimeCounted(void* fader, u32 frames);
u32 cshim_FaderBrightness_IsAtEndCounted(void* fader);
// The two counts (SetForwardTime first); never reset.
void fader_census_counts(u32* set_forward_time, u32* is_at_end);

// ---- Versus ----

// The infection mode's timer override in frames (VORNAX_VS_GARRO_TIME seconds
// times 60); 0 when the infection mode is off or the time is absent or not
// positive.
u32 vs_infection_timer_frames();

// ---- Player flags ----

// Sets (non-zero low byte) or clears a flag of the player; only the argument's
// low byte counts.
void Player_SetFlag(void* player, u32 flag);
// Starts a change of character; the flag's low byte decides, as above.
void cshim_Player_BeginCharacterChange(void* player, u32 a, u32 b, u32 flag);

// ---- Graphics bank layout ----

// 1 when the two VRAM-bank words 0x609c and 0x60a0 lie 20 and 24 bytes after
// the start of the bank-state block; else 0 after a line on standard error.
u32 gx_bank_band_check();

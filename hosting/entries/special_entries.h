// hosting/entries: the C entries outside the member table. Most do more than
// forward: they guard against a missing table slot or a null file reference,
// count calls for a census, read an environment switch, make sure the sound
// system is up, normalise a truth value, start an actor in its first state or
// check a layout of the image; beside them the aliases that pass their
// arguments on to a free function, and forwarders to a field or flag of a
// record. The entries here (hosting/entries/special_entries.cpp) call the
// sound library, the halfword copy and the register audit through
// hosting/entries/entries_services.h, and host/settings. The entries that need
// whole game classes (the aliases, destructors, forwarders, the countdown and
// the debug break) live with the game's framework, in
// src/framework/aliases.cpp and src/framework/*_entries.cpp. No start or
// stop: the entries keep only the few census words, caches and report latches
// named below, in their units' statics (they are host diagnostics, not game
// state). They hook no register.
#pragma once

#include "hosting/types.h"

struct GxBankBand;

// ---- Guarded entries ----

struct SharedFilePtr;

// Installs the shared cylinder shadow file on a shadow model: 1 when the model
// then holds a file. A model whose table lacks its set-file slot (slot 2) gets
// none and 0, with one line on standard error the first time in the process.
u32 InitCylinder(void* shadow_model);
// The animation file of a file reference; null, with a line on standard error
// each time, for a null reference (a hole in a table of references).
void* shared_file_load_bca_guarded(SharedFilePtr* file);

// ---- The adventure's translucency ----

// The polygon alpha (1..31) the other player's model is drawn with in the
// co-op adventure: VORNAX_ADVENTURE_ALPHA (a number, clamped), 12 when unset;
// read on the first call.
u32 adventure_alpha();
// Sets the alpha of every material of the model to adventure_alpha(); a null
// model is left alone.
void model_set_adventure_alpha(void* model);

// ---- Sound on first use ----

// Starts the sound system when it has not started (sound_init_hosted), then
// plays a sound of the kind on the system sound handle.
void sound_ensure_init_play(u32 kind, u32 id);
// The same start-up, then the layer-1 music track (negative stops it).
void sound_ensure_init_music(s32 track);

// ---- Audited copy ----

// A halfword copy (source first) that the 2D-register audit counts while
// VORNAX_PPU_AUDIT is set.
void copy_halfwords_audited(const void* source, void* destination, s32 byte_count);

// ---- The soft reset's fader census ----

// FaderBrightness::SetForwardTime and FaderBrightness::IsAtEnd, counted when
// the soft-reset latch is up and the fader is the soft reset's own brightness
// fader; they always forward.
void fader_brightness_set_forward_time_counted(void* fader, u32 frames);
u32 fader_brightness_is_at_end_counted(void* fader);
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
void Player_BeginCharacterChange(void* player, u32 a, u32 b, u32 flag);

// ---- Countdown, debug break ----

// Null gives 0; else the actor's tumble countdown byte goes down by one when
// above zero, and its new value is returned.
u32 count_down_tumble(void* actor);
// The developer break of the key combination: one line the first time, then
// nothing; the game goes on.
void debug_break();

// ---- Aliases: the same arguments passed on to a free function ----

// TextureTransformer::BindMaterials (a BTA file's materials by name).
void BindTextureAnim(void* model_file, void* transform_file);
// The byte fill; returns the destination.
void* abi_memset(void* destination, s32 value, u32 byte_count);

// ---- Forwarders to a field or flag of a record ----

struct dBgCh_Actr;
struct fBase_c;
// The top four bits of a process's parameter word.
u32 ParamWord_TopNibble(fBase_c* process);

// ---- Members reached through a seat ----


// ---- Graphics bank layout ----

// 1 when the two VRAM-bank words 0x609c and 0x60a0 lie 20 and 24 bytes after
// the start of the bank-state block; else 0 after a line on standard error.
u32 gx_bank_band_check();
// The same check on a given layout.
u32 gx_bank_band_holds(const GxBankBand& band);

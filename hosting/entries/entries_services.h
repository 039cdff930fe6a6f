// What the special C entries use of other services: the shadow model's
// cylinder shadow, the shared file references' animation load, the models'
// materials, the system sound handle, the faders of the soft reset, the
// versus mode's infection switches, the player's flags, the 2D engine's
// bank-state block, not all built yet; and the sound library's start-up and
// music, the halfword copy and the 2D-register audit below them. Their owners provide the bodies; until then
// the stand-ins in seams/models.cpp, seams/sound_entry_points.cpp,
// seams/fader.cpp, seams/versus.cpp, seams/player.cpp and seams/display_2d.cpp
// do.
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;

// ShadowModel::InitCylinder: installs the shared cylinder shadow file through
// the model's set-file slot (with 1 and -1).
void shadow_model_init_cylinder(void* shadow_model);
// Whether a model holds a file.
bool model_has_file(const void* model);
// SharedFilePtr::LoadBCA: the reference's file loaded as an animation.
void* shared_file_load_bca(SharedFilePtr* file);

// The 5-bit polygon alpha of every material of a model (Model::SetAlpha on
// its data; nothing for a model without its file).
void model_set_alpha(void* model, u32 alpha);

namespace Sound {
// Plays a sound of a kind and id on the system sound handle.
void PlayOnSystemHandle(u32 kind, u32 id);
// The layer-1 music track (negative stops it); the game's sound entry point.
void LoadAndSetMusic_Layer1(s32 id);
}  // namespace Sound

// ---- The sound library (hal/sdat/sound.h) ----

// Once per process; a call that reaches it again while it runs returns at once.
void sound_init_hosted();

// ---- The memory routines (hal/memory/memory_helpers.h) ----

namespace Memory {
// Copies halfwords, the count rounded up to whole halfwords (nothing for 0 or less).
void Copy16(const void* source, void* destination, s32 byte_count);
}  // namespace Memory

// ---- The register audit (qvo/io/register_audit.h) ----

// True when VORNAX_PPU_AUDIT is set non-empty (read once).
bool ppu_audit_enabled();
// A halfword block copy (copy_halfwords_audited), before it copies.
void ppu_audit_copy_half(const void* source, const void* destination, u32 bytes);

// The game's soft-reset latch byte, the static brightness fader that the soft
// reset starts and polls, and that fader class's two methods.
u8 soft_reset_latch();
void* soft_reset_brightness_fader();
void fader_brightness_set_forward_time(void* fader, u32 frames);
u32 fader_brightness_is_at_end(void* fader);

// The versus mode's infection switches, read once.
struct VsInfectionSwitches {
    bool infection;    // VORNAX_VS_GARRO_INFECTION
    bool time_set;     // VORNAX_VS_GARRO_TIME is present
    long seconds;      // its value
};
const VsInfectionSwitches& vs_infection_switches();

// The player's flag (set or clear) and its character change.
void player_flag_set(void* player, bool on);
void player_begin_character_change(void* player, u32 a, u32 b, bool flag);

// Where the two VRAM-bank words that the bank setters write lie in the image,
// and where the bank-state block that reads them starts.
struct GxBankBand {
    const void* block;
    const void* word_609c;
    const void* word_60a0;
};
GxBankBand gx_bank_band();

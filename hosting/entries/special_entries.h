// hosting/entries: the C entries outside the member table. Most do more than
// forward: they guard against a missing table slot or a null file reference,
// count calls for a census, read an environment switch, make sure the sound
// system is up, normalise a truth value, start an actor in its first state or
// check a layout of the image; beside them the aliases that pass their
// arguments on to a free function, and forwarders to a field or flag of a
// record. The entries here (hosting/entries/special_entries.cpp) call the
// sound library, the halfword copy and the register audit through
// hosting/entries/entries_services.h, and host/settings. The entries that need
// whole game classes (the aliases, constructors, destructors, forwarders, the
// heap and first-state entries) live with the game's framework, in
// src/framework/aliases.cpp and src/framework/*_entries.cpp. No start or
// stop: the entries keep only the few census words, caches and report latches
// named below, in their units' statics (they are host diagnostics, not game
// state), and the heap self-check's failure byte in
// src/framework/heap_entries.cpp. They hook no register.
#pragma once

#include "hosting/types.h"

struct GxBankBand;

// An empty method: no effect, no result.
void cshim_Nop(void* self);

// ---- Guarded entries ----

struct SharedFilePtr;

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
// The constructors of the two heap classes: the record built in place over an
// arena the caller made (its bytes and size, the parent, the arena's head as
// allocator), failing allocations fatal; the record is returned.
struct ExpandingHeap;
struct SolidHeap;
ExpandingHeap* cshim_ExpandingHeap_ctor(ExpandingHeap* heap, void* arena, u32 size, Heap* parent, void* allocator);
SolidHeap* cshim_SolidHeap_ctor(SolidHeap* heap, void* arena, u32 size, Heap* parent, void* allocator);
// dBgActor_c's constructor: the actor base, its model and its moving mesh,
// then the shared dBgActor_c table; the object is returned.
struct dBgActor_c;
dBgActor_c* cshim_dBgActor_c_ctor(dBgActor_c* actor);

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

// ---- First states, countdown, debug break ----

// Starts an actor in entry 0 of its state table (Actor_SetStateAndEnter).
u32 cshim_Actor_EnterState0(void* actor);
// The same through the water enemies' shared change routine (Ripplet, BlubFin,
// Shark, MantaRay, WaterRing), with index 0.
u32 cshim_Ripplet_EnterState0(void* actor);
// Null gives 0; else the actor's tumble countdown byte goes down by one when
// above zero, and its new value is returned.
u32 cshim_CountDownTumble(void* actor);
// The developer break of the key combination: one line the first time, then
// nothing; the game goes on.
void cshim_DebugBreak();

// ---- Aliases: the same arguments passed on to a free function ----

// BTP::BindToModel (the model file's textures for a texture-sequence file).
void cshim_BMD_BindTextures(void* model_file, void* sequence_file);
// BMD::RelocateTextureList.
void* cshim_BMD_RelocateTextureList(SharedFilePtr* handle);
// TextureTransformer::BindMaterials (a BTA file's materials by name).
void BindTextureAnim(void* model_file, void* transform_file);
// Checks and relocates a loaded model file once (its size is the loaded
// extent); a refused file stays as it is, with one line.
void cshim_ModelFile_Relocate(void* model_file);
// dActor_c::FindWithUniqueId.
void* cshim_dActor_c_FindWithUniqueId(u32 unique_id);
// The byte-wise string compare: <0, 0 or >0 by the first differing byte,
// compared unsigned.
s32 cshim_CompareStrings(const char* a, const char* b);
// The byte fill; returns the destination.
void* abi_memset(void* destination, s32 value, u32 byte_count);
// The system layer's display reset (the game init's) and its timer-0
// interrupt handler (the tick's overflow count).
void cshim_DisplayReset();
void cshim_TickOverflow(void* argument);
// ReleaseStageWipeOverride: drops the fader override when it is stage wipe 6
// (null then), else answers stage wipe 6.
void* cshim_Blend_Release();

// ---- Forwarders to a field or flag of a record ----

struct dBgCh;
struct dBgCh_Actr;
struct dBgPi;
struct fBase_c;
// A checker's own polygon info (every checker kind keeps it after the base).
dBgPi* cshim_dBgCh_GetPolyInfo(dBgCh* checker);
// 1 when the actor checker's sphere touched a wall in its last check.
u32 cshim_BgCh_WallContact(dBgCh_Actr* checker);
// Pass-through bit 4 (0x10) of a checker, set and cleared.
void cshim_BgCh_SetFlag10(dBgCh* checker);
void cshim_BgCh_ClearFlag10(dBgCh* checker);
// The top four bits of a process's parameter word.
u32 ParamWord_TopNibble(fBase_c* process);
// SlotTable12::Take (owner, star, kind): the entry, or -1.
s32 cshim_SlotTable12_TakeForPlayer(void* owner, s32 star, s32 kind);

// ---- Complete destructors and members reached through a seat ----
// (src/framework/destructor_entries.cpp; the arrow sign's complete
// destructor is its own, ArrowSignRight::Destroy)

struct dBgW;
struct dBgW_Kc;
struct Fader;
struct FaderBrightness;
struct FaderColor;
struct dFdDummy_c;
struct FaderWipe;
struct dWipe_c;
struct ParticleEmitter;
namespace dPa_c {
struct simpleCallback_c;
}
// The collision meshes' complete destructors: word 0 back to the mesh base's
// table; the collision world's list is left alone. Null does nothing.
void cshim_dBgW_Dtor(dBgW* mesh);
void cshim_dBgW_Kc_Dtor(dBgW_Kc* mesh);
// The faders' complete destructors: slot 0 of the named class's own seat.
void cshim_Fader_Dtor(Fader* fader);
void cshim_FaderBrightness_Dtor(FaderBrightness* fader);
void cshim_FaderColor_Dtor(FaderColor* fader);
void cshim_dFdDummy_c_Dtor(dFdDummy_c* fader);
void cshim_FaderWipe_Dtor(FaderWipe* fader);
// The window wipe's SetToStart (its seat's own slot 9).
void cshim_dWipe_c_SetToStart(dWipe_c* wipe);
// The plain particle callback's Apply on an emitter (its class table's first word).
void cshim_dPa_c_level_c_simpleCallback_c_Apply(dPa_c::simpleCallback_c* callback, ParticleEmitter* emitter);

// ---- Graphics bank layout ----

// 1 when the two VRAM-bank words 0x609c and 0x60a0 lie 20 and 24 bytes after
// the start of the bank-state block; else 0 after a line on standard error.
u32 gx_bank_band_check();
// The same check on a given layout.
u32 gx_bank_band_holds(const GxBankBand& band);

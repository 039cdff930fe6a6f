// What the static initialisers, the cartridge's constructor walk and the
// host-pointer check call of other services, by the names those services go
// by. Each body lives with its own service; until it is built, a stand-in in
// seams/ does the least (seams/README.md).
#pragma once

#include "hosting/types.h"

// ---- System software (hal/cartridge, hal/threads) ----
// Registers the two card hooks with the register layer (and the exit summary
// when the trace level asks for it), once: later calls do nothing.
bool card_hooks_register();
// The seat of process start: the first call seats the table, later ones do nothing.
void irq_table_seat_once();
// The HBlank exit report (always) and the timer-0 census (VORNAX_IRQ_CENSUS).
// Idempotent.
void irq_exit_reports_register();
// Builds the boot threads (main, id 0, priority 0x10; idle, id 1, priority
// 0x20). Idempotent; every boot-thread routine calls it first.
void thread_boot();
// The threads' part of process start, once: the start-up proof under
// VORNAX_THREAD_PROOF, then the exit report's registration.
void thread_static_init();
// Where the thread manager places its three named words (data_020a6134, the
// manager; data_020a613c, its current thread; data_020a6148, its table), or
// null for any other name.
const void* thread_manager_symbol_home(const char* name);

// ---- The inter-processor layer (hal/ipc) ----
// A model of the second processor; the host's own answers from the start.
struct ProcessorModel;
// Accepted when the model has a power-on and a word function.
bool ipc_model_attach(const ProcessorModel* model);
extern const ProcessorModel kHostArm7;

// ---- The sound library (hal/sdat) ----
// The sound processor's status block, which the sound pool's proof checks.
struct SndStatusBlock;
SndStatusBlock& snd_status_block();

// ---- Seats and host objects built before main ----
void wipe_record_init();               // the wipe record: table pointer set, the rest cleared
void seat_wipe_class_table();          // the wipe class's 12-slot table
void seat_collider_and_scene_base_tables();
void card_library_work_init();         // the card library's work block's first contents
void seat_irq_following_table();       // the 12 slots after the interrupt table
void seat_fader_tables_checked();      // the fader table seat and its check
void seat2_traced_deleting_destructors();  // Clipper's and ShadowModel's traced D0 slots
void narrow_return_probe_arm();

// ---- The cartridge's static initialisers (bodies of the game's code) ----
void __sinit_02073a24();  // fills the camera-state table from the cartridge's constants
void __sinit_02073e6c();
void __sinit_02074d90();
void __sinit_02074da8();
void __sinit_02074dc4();
void __sinit_02074e44();
void __sinit_02074e84();  // the static Clipper
void __sinit_02074edc();  // the two fader globals
void __sinit_02074f80();
void __sinit_02074fb8();
void __sinit_02074fe4();
void __sinit_0207501c();  // the global line collision checker
void __sinit_02075054();
void __sinit_020750b8();
void __sinit_020750ec();
void __sinit_0207511c();
void __sinit_02075154();

// ---- Game words the walk looks at ----
// The head word of the game's global-object (destructor) chain, data_020aa3f0;
// each link's first word is the next link.
u32& game_dtor_chain_head();
// The camera-state table: 19 blocks of 4 words.
u32* camera_state_table();
// The two fader globals and the tables they may point at, as the walk's fader
// check reads them.
struct FaderCheckFacts {
    u32 colour_vptr;         // data_0209f5e8's table word
    u32 brightness_vptr;     // data_0209f5d0's table word
    u32 colour_table;        // data_0208eb2c
    u32 brightness_table;    // data_0208eacc
    u32 third_table;         // data_0208eafc
    const u32* colour_words; // the 34 words the colour-fader seat owns, from data_0208eb2c
    bool seated_before_walk; // the fader tables were seated before main
};
FaderCheckFacts fader_check_facts();

// ---- The four tables the host-pointer check walks ----
struct HostPointerSlot {
    u32 console_address;  // where the word is (or comes from) on the cartridge
    const u32* word;
};
struct HostPointerSlots {
    const HostPointerSlot* slots = nullptr;
    int count = 0;
};
HostPointerSlots card_command_table_slots();   // 9 words at 0x02086758
HostPointerSlots camera_script_record_slots(); // 39 command words
HostPointerSlots tarko_script_slots();         // 6 slots
HostPointerSlots shared_model_slots();         // 12 slots taken from ov002

// The Clipper's table in the image (_ZTV7Clipper at its address point): word
// 0 the complete destructor, word 1 the deleting destructor.
u32* clipper_image_table();

// ---- The register layer (qvo/io) ----
// Whether every byte of [address, address + length) lies in a held range or a
// main-memory piece (false for a length of 0 or a span past 0xFFFFFFFF).
bool io_span_is_backed(u32 address, u32 length);

// ---- Heaps ----
struct Heap;
namespace Memory {
// The game heap, null before it is created.
void* game_heap();
// size bytes from a heap (the default heap when none); a negative alignment
// takes the block from the heap's tail (hal/memory).
void* AllocFromHeap(u32 size, s32 alignment, Heap* heap);
}  // namespace Memory

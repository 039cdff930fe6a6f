// The four row forms that describe a mount and the check and seat each form
// performs. A mount table is a read-only host table, one per class or kind; its
// console words and image addresses come from the build tables. Every mismatch
// prints the kind's own "FATAL:" line (the row, what the image holds and what
// the cartridge's own table says) and aborts: the rows
// before the bad one stay seated, the rest are untouched.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"

// A host entry as a row names it (a state thunk, a constant body, a trap).
using StateHostEntry = void (*)();
template <class F> constexpr StateHostEntry state_host_entry(F* entry) {
    return reinterpret_cast<StateHostEntry>(entry);
}

// Plain row: the pair in the image, the cartridge's word there, the host entry.
struct StatePlainRow {
    StateMemberFn* pair;
    u32 rom_word;
    StateHostEntry entry;
};
// Labelled row: the same, named by the pair's console address ("02130254").
struct StateLabelledRow {
    StateMemberFn* pair;
    u32 rom_word;
    StateHostEntry entry;
    const char* label;
};
// Initialiser row: row i describes pair i of one contiguous array that the
// overlay's static initialisers fill.
struct StateInitRow {
    u32 rom_word;
    StateHostEntry entry;
};
// Data-word row: a word inside a record of the image, the cartridge's word
// there and the host value (an image address) that replaces it.
struct StateDataWordRow {
    u8* record;
    u32 offset;
    u32 rom_word;
    u32 value;
};

// How an initialiser mount treats the adjustment word.
enum class StateInitAdjustment {
    keep_checked,  // must be 0 ("%s is not a plain pointer-to-member"), left as is
    store_zero,    // not checked, set to 0
};

// The lines a table's mount prints, whole printf formats (the line's own
// "FATAL: " and line end included). `wrong_bytes` takes, for the plain form,
// the row, the pair's word and adjustment and the cartridge's word ("uxdx");
// for the initialiser form the row, the pair's word and the cartridge's word
// ("dxx"), or by half the state, "Init" or "Main", and the two words ("dsxx").
// `not_plain` (the initialiser form that checks the adjustment) takes the row
// and the adjustment ("dd").
struct StateMountLines {
    const char* wrong_bytes;
    const char* not_plain = nullptr;
    bool by_half = false;
};

// Plain mount: each pair must hold its row's word with adjustment 0; then its
// function word becomes the row's host entry.
void state_mount_plain(StateMountLines lines, const StatePlainRow* rows, u32 count);
// Labelled mount: the CirropBro form, the word and the adjustment tested apart.
void state_mount_labelled(const StateLabelledRow* rows, u32 count);
// Initialiser mount of `count` contiguous pairs, after the static initialisers.
void state_mount_initialised(StateMountLines lines, StateMemberFn* pairs, const StateInitRow* rows, u32 count,
                             StateInitAdjustment adjustment);
// Data-word mount: the ov089 key-model words.
void state_mount_data_words(const StateDataWordRow* rows, u32 count);

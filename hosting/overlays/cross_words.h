// The contested cross-overlay words: words of one overlay's data that hold a
// console address into another overlay's data. Every overlay is resident on
// the host, and several carry a copy of the data such a word points at; at each
// mount the word is bound to the one copy that is resident for the level being
// entered, or left at its cartridge value when the owner is not loaded, no copy
// is resident, or two are.
//
// The tables are read-only data of the build: this build's come from
// cross_word_tables(), made from the words its tables give
// (cross_word_rows.h; none without them).
#pragma once

#include "hosting/types.h"

// Overlay ids are 0..127.
inline constexpr u32 kOverlayIdCount = 128;
// Levels 0..51 have residency.
inline constexpr int kResidencyLevels = 52;

struct CrossWord {
    u8* where;             // the word in the image (any alignment)
    u32 rom_value;         // its cartridge value: an address into the owner's data
    u8 owner;              // the overlay whose data that address points into
    u16 first_candidate;   // into the candidate table
    u16 candidate_count;
};

struct CrossCandidate {
    u8 overlay;            // an overlay that carries a copy of the target
    u32 copy;              // the host address of that copy
    u32 second;            // a second host address also accepted for it, or 0
};

struct CrossWordTables {
    const CrossWord* words = nullptr;
    u32 word_count = 0;
    const CrossCandidate* candidates = nullptr;
    u32 candidate_count = 0;
};

// This build's tables.
CrossWordTables cross_word_tables();

// Binds this build's contested words for the level and prints its summary; a
// build without the words says once that none were checked (and prints no
// summary).
void xl_seat_report(int level);
// The same over given tables; the level's own overlay is the one its row of
// the descriptor table names (none for a level without a row).
void xl_seat_report_with(int level, const CrossWordTables& tables);

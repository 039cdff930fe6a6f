// The contested cross words a build's tables give (cross_words.tsv, generated
// into the table set by vornax_tablegen): every word's place in the image, its
// cartridge value and owner overlay, and the copies of its target that
// overlays carry. cross_word_tables() (hosting/overlays/cross_words.h) turns
// them into the tables the binding walks.
#pragma once

#include "hosting/types.h"

struct CrossWordBuildRow {
    u8* where;           // the word in the image (any alignment)
    u32 rom_value;
    u8 owner;
    u16 first_copy;      // into the copies
    u16 copy_count;
};
struct CrossCopyBuildRow {
    u8 overlay;
    u8* copy;            // the copy's host address
    u8* second;          // a second address accepted for it, or null
};
struct CrossWordBuildSet {
    const CrossWordBuildRow* words = nullptr;
    u32 word_count = 0;
    const CrossCopyBuildRow* copies = nullptr;
    u32 copy_count = 0;
};
// This build's words; none without tables that give them.
CrossWordBuildSet cross_word_build_rows();

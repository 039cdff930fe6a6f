/*
 * Checks words in the image against the cartridge's expected words and replaces each with its host
 * value. The four mounts walk their rows in order and compare a word before overwriting it,
 * relying on the fatal calls not to return. A mount is meant to run once per table, before
 * dispatch: a second pass would meet host words where it expects cartridge ones.
 */
#include "hosting/states/state_mount.h"

#include <cstdio>
#include <cstring>

#include "hosting/states/line_format.h"
#include "platform/fatal.h"

namespace {

u32 word_of(StateHostEntry entry) { return p32_narrow(reinterpret_cast<const void*>(entry)); }

}  // namespace

void state_unmounted_pair(const StateMemberFn& pair) {
    fatal("state pair at %08x dispatched before its table was mounted: it holds %08x/%d", p32_narrow(&pair),
          pair.function, pair.adjustment);
}

void state_mount_plain(StateMountLines lines, const StatePlainRow* rows, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        StateMemberFn& pair = *rows[i].pair;
        if (pair.function != rows[i].rom_word || pair.adjustment != 0) {
            fatal_table_line(lines.wrong_bytes, i, pair.function, pair.adjustment, rows[i].rom_word);
        }
        pair.function = word_of(rows[i].entry);
    }
}

void state_mount_labelled(const StateLabelledRow* rows, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        StateMemberFn& pair = *rows[i].pair;
        // The word is tested first, so a pair wrong in both words is reported by its function
        // word.
        if (pair.function != rows[i].rom_word) {
            fatal("FATAL: CirropBro state %s: the mount holds %08x, the ROM's own table says %08x -- WRONG BYTES\n",
                  rows[i].label, pair.function, rows[i].rom_word);
        }
        if (pair.adjustment != 0) {
            fatal("FATAL: CirropBro state %s is not a plain pointer-to-member (delta %d)\n", rows[i].label, pair.adjustment);
        }
        pair.function = word_of(rows[i].entry);
    }
}

void state_mount_initialised(StateMountLines lines, StateMemberFn* pairs, const StateInitRow* rows, u32 count,
                             StateInitAdjustment adjustment) {
    for (u32 i = 0; i < count; ++i) {
        StateMemberFn& pair = pairs[i];
        if (pair.function != rows[i].rom_word) {
            // Pairs alternate Init and Main, so index 5 is reported as state 2, Main.
            if (lines.by_half)
                fatal_table_line(lines.wrong_bytes, int(i / 2), i % 2 ? "Main" : "Init", pair.function, rows[i].rom_word);
            fatal_table_line(lines.wrong_bytes, int(i), pair.function, rows[i].rom_word);
        }
        pair.function = word_of(rows[i].entry);
        // Dispatch adds the adjustment to the object's address, so it must end up 0 either way for
        // the entry to receive the object itself.
        if (adjustment == StateInitAdjustment::store_zero) {
            pair.adjustment = 0;
        } else if (pair.adjustment != 0) {
            // The line is optional and defaults to null, hence the generic text.
            if (!lines.not_plain) fatal("state pair %u is not a plain pointer-to-member (delta %d)", i, pair.adjustment);
            fatal_table_line(lines.not_plain, int(i), pair.adjustment);
        }
    }
}

void state_mount_data_words(const StateDataWordRow* rows, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        u32 word;
        // The word sits at a byte offset in a raw record; copying it avoids relying on alignment
        // or on the record's type.
        std::memcpy(&word, rows[i].record + rows[i].offset, sizeof word);
        if (word != rows[i].rom_word) {
            fatal("FATAL: ov089 key model %u: the mount holds %08x, the ROM's own table says %08x -- WRONG BYTES\n", i, word,
                  rows[i].rom_word);
        }
        std::memcpy(rows[i].record + rows[i].offset, &rows[i].value, sizeof word);
    }
}

/*
 * Binds the tables of two structs to a test's game data key by key, through one helper that passes
 * over what is absent. The byte counts of the fixed-size tables are spelled out here, so the
 * arrays behind those pointers must be at least that long.
 */
#include "tests/support/text_data.h"

namespace {
// A zero size counts as absent too, so a symbol table with count 0 stays unbound even when its
// pointer is set.
void bind_if(TestGameData& data, DataKeyFor<void> key, const void* rows, std::size_t bytes) {
    if (rows && bytes) data.bind(key, rows, bytes);
}
}  // namespace

void bind_text_tables(TestGameData& data, const TextTables& t) {
    bind_if(data, "text.widths.main", t.widths[0], 256);
    bind_if(data, "text.widths.sub", t.widths[1], 256);
    bind_if(data, "text.colour_masks", t.colourMasks, 16 * sizeof(u32));
    bind_if(data, "text.digit_glyphs", t.digitGlyphs, 10);
    bind_if(data, "text.symbol_glyphs", t.symbolGlyphs, t.symbolCount);
    bind_if(data, "text.place_values", t.placeValues, 3 * sizeof(u16));
}

void bind_printer_tables(TestGameData& data, const PrinterTables& t) {
    // Banks run backwards: index 0 is language_5, index 3 language_2, and index 4 the default.
    bind_if(data, "printer.banks.language_5", t.banks[0], t.bankSizes[0]);
    bind_if(data, "printer.banks.language_4", t.banks[1], t.bankSizes[1]);
    bind_if(data, "printer.banks.language_3", t.banks[2], t.bankSizes[2]);
    bind_if(data, "printer.banks.language_2", t.banks[3], t.bankSizes[3]);
    bind_if(data, "printer.banks.default", t.banks[4], t.bankSizes[4]);
    bind_if(data, "printer.widths.narrow", t.narrow, 256);
    bind_if(data, "printer.widths.wide", t.wide, 256);
    bind_if(data, "printer.colour_masks", t.colourMasks, 16 * sizeof(u32));
    bind_if(data, "printer.icon_glyphs", t.icons, t.iconCount);
    bind_if(data, "printer.digit_glyphs", t.digits, 10);
    bind_if(data, "printer.char_codes.first", t.codes[0], 256 * sizeof(u16));
    bind_if(data, "printer.char_codes.second", t.codes[1], 256 * sizeof(u16));
}

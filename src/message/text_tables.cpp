// The text tables of the game's data, by key. Each table's least size is the
// registry's, so a bound table always holds the rows its readers index.
#include "src/message/text_tables.h"

#include "hosting/romdata/game_data.h"
#include "hosting/romdata/romdata_build.h"

namespace {

// The main program's object-message table, when it is whole.
const u16* object_message_pairs() {
    const RomdataBuild& b = romdata_build();
    if (!b.objmsg || b.objmsg_size != kObjectMessagePairs * 4) return nullptr;
    return reinterpret_cast<const u16*>(b.objmsg);
}

}  // namespace

TextTables text_tables() {
    const DataTable<const u8> symbols = data_table<const u8>("text.symbol_glyphs");
    return {{data_binding<const u8>("text.widths.main"), data_binding<const u8>("text.widths.sub")},
            data_binding<const u32>("text.colour_masks"),
            data_binding<const u8>("text.digit_glyphs"),
            symbols.rows,
            symbols.count,
            data_binding<const u16>("text.place_values"),
            object_message_pairs()};
}

PrinterTables printer_tables() {
    PrinterTables t = {};
    const DataTable<const u8> banks[5] = {
        data_table<const u8>("printer.banks.language_5"), data_table<const u8>("printer.banks.language_4"),
        data_table<const u8>("printer.banks.language_3"), data_table<const u8>("printer.banks.language_2"),
        data_table<const u8>("printer.banks.default")};
    for (int i = 0; i < 5; ++i) {
        t.banks[i] = banks[i].rows;
        t.bankSizes[i] = banks[i].count;
    }
    t.narrow = data_binding<const u8>("printer.widths.narrow");
    t.wide = data_binding<const u8>("printer.widths.wide");
    t.colourMasks = data_binding<const u32>("printer.colour_masks");
    const DataTable<const u8> icons = data_table<const u8>("printer.icon_glyphs");
    t.icons = icons.rows;
    t.iconCount = icons.count;
    t.digits = data_binding<const u8>("printer.digit_glyphs");
    t.codes[0] = data_binding<const u16>("printer.char_codes.first");
    t.codes[1] = data_binding<const u16>("printer.char_codes.second");
    return t;
}

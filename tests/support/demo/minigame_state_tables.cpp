// The minigame framework's state tables and pair globals as its module's data
// holds them, with the cartridge's source pairs its static construction
// copies from, and the check rows that prove each against the cartridge's
// word before the rows' host entries are seated: the two effect tables, the
// three message animation tables, the seven message helper pairs, the 29 flow
// execute and draw pairs and the 20 flow enter pairs; and the records the
// construction fills (effect records, message slots, sprite-list words, the
// card records, the settings icons' hit sizes).
#include <string>
#include <vector>

#include "tests/support/demo_set.h"

namespace {

constexpr u32 kStyles = 13;

// A check row: the console address of the table or pair (a main-program
// object, named data_hhhhhhhh by its address), its slot, the word, the host
// entry it seats. The address is a plain word: no relink reaches the main
// program's objects.
void check_row(DemoBytes& rows, const std::string& object, u32 slot, u32 word, u32 seat) {
    const u32 address = static_cast<u32>(std::stoul(object.substr(5), nullptr, 16));
    rows.u32v(address).u32v(slot).u32v(word).u32v(seat);
}

// A table of `count` pairs that the construction fills from its source (zero
// until then), its source pairs (`words[i]` with adjustment 0, 0 for the null
// pair) and the check rows of the slots `checked`.
void framework_table(DemoSet& set, const std::string& area, const std::vector<u32>& words,
                     const std::vector<u32>& checked) {
    const std::string table = set.table("mg." + area + "_table", DemoBytes().zeros(8 * words.size()));
    DemoBytes source;
    for (u32 w : words) source.u32v(w).u32v(0);
    set.table("mg." + area + "_source", source);
    DemoBytes rows;
    for (u32 slot : checked) check_row(rows, table, slot, words[slot], slot);
    set.table("mg." + area + "_checks", rows);
}

// `count` pair globals, each its own object holding {word, 0}, and their check
// rows; pair i seats host entry seat_of(i).
template <class SeatOf> void pair_globals(DemoSet& set, const std::string& key, u32 first, u32 count, SeatOf seat_of) {
    DemoBytes rows;
    for (u32 i = 0; i < count; ++i) {
        const u32 word = first + 0x20 * i;
        check_row(rows, set.main(DemoBytes().u32v(word).u32v(0)), 0, word, seat_of(i));
    }
    set.table(key, rows);
}

std::vector<u32> style_words(u32 first, const std::vector<u32>& styles) {
    std::vector<u32> w(kStyles, 0);
    for (u32 s : styles) w[s] = first + 0x40 * s;
    return w;
}

}  // namespace

void demo_tables_minigame_state_tables(DemoSet& set) {
    framework_table(set, "effect_update", {0x020adeb0, 0x020addcc}, {0, 1});
    framework_table(set, "effect_draw", {0x020adcc8, 0x020adc80}, {0, 1});

    const std::vector<u32> update = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<u32> draw = {5, 6, 7, 8, 9, 10, 12};
    const std::vector<u32> init = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    framework_table(set, "message_update", style_words(0x020b0000, update), update);
    framework_table(set, "message_draw", style_words(0x020b1000, draw), draw);
    framework_table(set, "message_init", style_words(0x020b2000, init), init);

    // Seven helper pairs over five bodies: the last two share bodies 3 and 4.
    pair_globals(set, "mg.message_helper_checks", 0x020b3000, 7, [](u32 i) { return i < 5 ? i : i - 2; });
    pair_globals(set, "mg.flow_body_checks", 0x020b4000, 29, [](u32 i) { return i; });
    pair_globals(set, "mg.flow_enter_checks", 0x020b5000, 20, [](u32 i) { return i; });

    set.table("mg.effect_records", DemoBytes().zeros(64 * 32));
    set.table("mg.message_slots", DemoBytes().zeros(3 * 308));
    set.table("mg.message_sprite_lists", DemoBytes().zeros(29 * 4));
    DemoBytes lists;
    for (u32 k = 0; k < 29; ++k) lists.u32v(0x020b6000 + 0x100 * k);
    set.table("mg.message_sprite_list_words", lists);
    set.table("mg.card_effect_records", DemoBytes().zeros(20 * 36));
    set.table("mg.settings_hit_sizes", DemoBytes().zeros(17 * 4));
    DemoBytes sizes;
    for (u32 i = 0; i < 17; ++i) sizes.u16v(12 + i).u16v(10 + i);
    set.table("mg.settings_hit_size_words", sizes);
}

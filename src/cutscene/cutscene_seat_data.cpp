// What the cutscene code's start-up checks read of the game data: the cast's
// two model tables and their relocation values, the ending screen's state
// cells, the scripts' relinked parameters and overlay 7's trapped word. Each
// answers null (or no rows) when the game data lacks it; nothing is then
// checked or seated.
#include "hosting/romdata/game_data.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/ending_star_screen.h"

namespace {

constexpr u32 kEndingCells = 69;
constexpr u32 kDccTrapWord = 0x180 / 4;
constexpr u32 kMostRelinks = 256;

StateCellRow g_cells[kEndingCells];
ScriptRelinkRow g_relinks[kMostRelinks];

}  // namespace

u32* image_cast_model_table(bool animated) {
    return animated ? data_binding<u32>("cutscene.animated_model_table") : data_binding<u32>("cutscene.simple_model_table");
}

const u32* rom_cast_model_relocs(bool animated) {
    return animated ? data_binding<const u32>("cutscene.animated_model_relocs")
                    : data_binding<const u32>("cutscene.simple_model_relocs");
}

// The cells are the rows of the ten source tables, table by table.
StateCellRows ending_state_cell_rows() {
    StateMemberFn* cells = data_binding<StateMemberFn>("ending.state_cells");
    const u32* words = data_binding<const u32>("ending.state_cell_words");
    const u32* copies = data_binding<const u32>("ending.state_cell_copies");
    if (!cells || !words || !copies) return {nullptr, 0};
    u32 n = 0;
    for (u32 t = 0; t < 10; ++t)
        for (u32 row = 0; row < kEndingTableRows[t] && n < kEndingCells; ++row, ++n)
            g_cells[n] = {&cells[n], copies[n], words[n], row, kEndingTables[t]};
    return {g_cells, n};
}

// A row whose parameter lies in no object of the game data keeps a null
// parameter: the relink stops on it.
ScriptRelinkRows cutscene_script_relink_rows() {
    const DataTable<const u32[3]> rows = data_table<const u32[3]>("cutscene.script_relinks");
    const u32 n = rows.count < kMostRelinks ? rows.count : kMostRelinks;
    for (u32 i = 0; i < n; ++i)
        g_relinks[i] = {static_cast<u8*>(game_data_at(rows[i][0])), rows[i][1], rows[i][2]};
    return {g_relinks, n};
}

u32* intro_dcc_trap_word() {
    u32* words = data_binding<u32>("cutscene.intro_dcc_words");
    return words ? words + kDccTrapWord : nullptr;
}

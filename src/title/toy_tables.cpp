// The drawing toy's tables from the game's data: the set's parameter block,
// its spring-constant rows, the idle motions' cycle lengths, the third
// motion's period and the prepared drawings, each drawing's strokes bounded by
// the objects they lie in.
#include <cstdio>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/title/drawing_toy.h"

namespace title {

namespace {

// A prepared drawing's row as the game's data lays it out.
struct PreparedDrawingRow {
    u32 count;
    P32<const u16> lengths;
    P32<const void> xs;
    P32<const void> ys;
    P32<const u32> values;
    u32 format;
};
static_assert(sizeof(PreparedDrawingRow) == 24);

bool in_game_data(const void* p, u64 bytes) {
    const GameDataSpan span = game_data_span(p);
    return span.begin && static_cast<u64>(span.end - static_cast<const u8*>(p)) >= bytes;
}

// The row as the toy replays it; a drawing whose strokes run past the game's
// data is none (one line per process).
PreparedDrawing drawing(const PreparedDrawingRow& row, u32 face, u32 variant) {
    bool whole = row.format <= 1 && row.lengths && row.xs && row.ys && row.values &&
                 in_game_data(row.lengths.get(), 2ull * row.count);
    u64 points = 0;
    for (u32 i = 0; whole && i < row.count; ++i) points += row.lengths[i];
    const u64 coordinate = row.format == 1 ? 1 : 4;
    whole = whole && in_game_data(row.xs.get(), points * coordinate) && in_game_data(row.ys.get(), points * coordinate) &&
            in_game_data(row.values.get(), points * 4);
    if (whole) return {row.count, row.lengths.get(), row.xs.get(), row.ys.get(), row.values.get(), row.format};
    static bool told = false;
    if (row.count && !told)
        std::fprintf(stderr, "[title] drawing toy: prepared drawing %u of face %u runs past the game data; not drawn\n",
                     variant, face);
    told = told || row.count;
    return {};
}

}  // namespace

bool title_toy_tables(ToyTables* out) {
    *out = {};
    const DataTable<const DrawingConstants> rows = data_table<const DrawingConstants>("title.toy.spring_rows");
    const u32* period = data_binding<const u32>("title.toy.motion3_period");
    out->params = data_binding<const DrawingParams>("title.toy.params");
    out->spring_rows = rows.rows;
    out->spring_row_count = rows.count;
    out->cycle_lengths = data_binding<const u32>("title.toy.cycle_lengths");
    out->motion3_period = period ? *period : 0;
    if (const PreparedDrawingRow* drawings = data_binding<const PreparedDrawingRow>("title.toy.drawings"))
        for (u32 f = 0; f < 2; ++f)
            for (u32 v = 0; v < 3; ++v) out->prepared[f][v] = drawing(drawings[3 * f + v], f, v);
    return out->params || out->spring_rows || out->cycle_lengths;
}

}  // namespace title

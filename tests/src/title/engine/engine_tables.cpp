// The title engine's synthetic cartridge tables (touch items, message window,
// copy commands, the drawing toy's), shared by the engine's tests and the
// title scene's run.
#include "tests/src/title/engine/engine_tables.h"

#include <cstring>

#include "src/title/drawing_toy.h"
#include "src/title/msg_window.h"
#include "src/title/touch_items.h"
#include "tests/support/game_data_fixture.h"

namespace engine_fixture {

namespace {

struct Tables {
    title::ItemLayoutRow layouts[24];
    title::ItemTableRow items[24];
    title::ItemGraphic graphics[1];
    fx32 depths[1];
    u16 ids[13];
    u16 close_times[13];
    u8 rows[13 * 6];
    // The toy's: one spring row, and each face's variant v a stroke of v + 2
    // points in pixel bytes.
    title::DrawingParams params;
    title::DrawingConstants spring_row;
    u32 cycle_lengths[5];
    u16 lengths[3];
    u8 xs[4], ys[4];
    u32 values[4];
    // The prepared drawings' rows as the game's data lays them out.
    struct Drawing {
        u32 count;
        P32<const u16> lengths;
        P32<const void> xs, ys;
        P32<const u32> values;
        u32 format;
    } drawings[2][3];
    u32 motion3_period;
};
Tables& tables() {
    static Tables t;
    return t;
}
// The program's bindings of them.
TestGameData& data() {
    static TestGameData d;
    return d;
}

// Layout types: the title's buttons 0-2 slide in, the toy's item 7 grows,
// items 8-13 are the options panel's, items 14-21 the file select's and
// 22-23 the answers.
u16 layout_type(u32 k) {
    if (k <= 2) return 0;
    if (k <= 6) return 2;
    if (k == 7) return 6;
    if (k <= 13) return 7;
    if (k <= 21) return 3;
    return 5;
}

}  // namespace

void reset_engine_tables() {
    Tables& t = tables();
    t = Tables{};
    for (u32 k = 0; k < 24; ++k) {
        t.layouts[k] = {layout_type(k), item_x(k), item_y(k), 0, -100};
        t.items[k] = {0, 0, 1, 0, 0};
    }
    t.graphics[0] = {20, 20, 0, 0, {-10, -10, 10, 10}};
    t.depths[0] = -4096 * 64;
    for (u32 n = 0; n < 13; ++n) t.ids[n] = static_cast<u16>(100 + n);
    // Notices close on their own; failures and questions wait.
    static constexpr u16 kClose[13] = {0, 0, 0, 20, 20, 20, 0, 0, 0, 0, 20, 20, 0};
    std::memcpy(t.close_times, kClose, sizeof kClose);
    t.params = {4096, 0, 1, 64, -1, 0, -1, 0x400};
    t.spring_row = {0x400, 0x100, 0x200, 0x80, 0x800, 0x100};
    for (u32 m = 0; m < 5; ++m) t.cycle_lengths[m] = 60 + 30 * m;
    for (u32 i = 0; i < 4; ++i) {
        t.xs[i] = static_cast<u8>(60 + 20 * i);
        t.ys[i] = static_cast<u8>(80 + 8 * (i % 2));
        t.values[i] = 4 * (i + 1);
    }
    t.motion3_period = 30;
    for (u32 f = 0; f < 2; ++f)
        for (u32 v = 0; v < 3; ++v) {
            t.lengths[v] = static_cast<u16>(v + 2);
            t.drawings[f][v] = {1, &t.lengths[v], t.xs, t.ys, t.values, 1};
        }
    data()
        .bind("title.items.layouts", t.layouts)
        .bind("title.items.rows", t.items)
        .bind("title.items.graphics", t.graphics)
        .bind("title.items.depths", t.depths)
        .bind("title.window.ids", t.ids)
        .bind("title.window.close_times", t.close_times)
        .bind("title.window.rows", t.rows)
        .bind("title.file_select.copy_commands", kCopy, sizeof kCopy)
        .bind("title.toy.params", &t.params, sizeof t.params)
        .bind("title.toy.spring_rows", &t.spring_row, sizeof t.spring_row)
        .bind("title.toy.cycle_lengths", t.cycle_lengths)
        .bind("title.toy.motion3_period", &t.motion3_period, sizeof t.motion3_period)
        .bind("title.toy.drawings", t.drawings)
        .object("toy stroke lengths", t.lengths, sizeof t.lengths)
        .object("toy stroke xs", t.xs, sizeof t.xs)
        .object("toy stroke ys", t.ys, sizeof t.ys)
        .object("toy stroke values", t.values, sizeof t.values);
}


}  // namespace engine_fixture


// The course modules' units: the profile records of the desert boss (176),
// the jet stream (245), the rolling cube (309), the stacked cactus (240, 241),
// the whirlwind (308), the owl (234), the bullet (233), the giant eye (262,
// 263) and its shot (264); the state cells those modules leave in their data
// with the cartridge's own word of each, which the units' checks prove them
// against; the labels and state orders of the cube's and the cactus's
// records; and the file ids of the modules' static initialisers.
#include <string>
#include <vector>

#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

// `count` routine words from `first`, 0x40 apart.
std::vector<u32> words_from(u32 first, u32 count) {
    std::vector<u32> w;
    for (u32 i = 0; i < count; ++i) w.push_back(first + 0x40 * i);
    return w;
}
// Pairs holding the words, adjustment 0; and the words alone.
DemoBytes pairs(const std::vector<u32>& words) {
    DemoBytes b;
    for (u32 w : words) b.u32v(w).u32v(0);
    return b;
}
DemoBytes plain(const std::vector<u32>& words) {
    DemoBytes b;
    for (u32 w : words) b.u32v(w);
    return b;
}
DemoBytes labels(const std::vector<std::string>& texts) {
    DemoBytes b;
    for (const std::string& t : texts) b.text(t).zeros(32 - t.size() - 1);
    return b;
}
DemoBytes bytes(const std::vector<u32>& values) {
    DemoBytes b;
    for (u32 v : values) b.u8v(v);
    return b;
}
DemoBytes file_ids(u32 first, u32 count) {
    DemoBytes b;
    for (u32 i = 0; i < count; ++i) b.u16v(first + i);
    return b;
}

}  // namespace

void demo_tables_desert_owl_bullet_spider_units(DemoSet& set) {
    set.common("g_profile_PALMARO", actor_record(176, 0x60, 100 * kWhole, 400 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_JET_STREAM", actor_record(245, 0x40, 0, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_ZOR_BOX", actor_record(309, 0x40, 0, 300 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_PRICKTON", actor_record(240, 0x60, 50 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_PRICKTON_SEGMENT", actor_record(241, 0x60, 50 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_TORNADO", actor_record(308, 0x60, 100 * kWhole, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_TUWIT_THE_OWL", actor_record(234, 0x60, 50 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_BULLET", actor_record(233, 0x60, 0, 40 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_OCULON", actor_record(262, 0x60, 50 * kWhole, 100 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_BIG_OCULON", actor_record(263, 0x60, 100 * kWhole, 200 * kWhole, 0x1000 * kWhole));
    set.common("g_profile_OCULON_PROJECTILE", actor_record(264, 0x60, 0, 40 * kWhole, 0x1000 * kWhole));

    // The desert boss: 19 cells of an enter and a tick pair.
    const std::vector<u32> boss = words_from(0x02120000, 38);
    set.table("palmaro.states", pairs(boss));
    set.table("palmaro.state_words", plain(boss));
    set.table("ov066.file_ids", file_ids(0x8400, 22));

    // The rolling cube: nine records, the eleven-cell table (the two tail
    // cells zero), the state order of the module's copy.
    const std::vector<u32> cube = words_from(0x02131000, 9);
    set.table("zorbox.state_records", pairs(cube));
    set.table("zorbox.states", DemoBytes().zeros(11 * 8));
    set.table("ov092.state_seat_words", plain(cube));
    set.table("ov092.state_labels",
              labels({"zorbox/02132240 state3", "zorbox/02132248 state6", "zorbox/02132250 state4",
                      "zorbox/02132258 state2", "zorbox/02132260 state5", "zorbox/02132268 state0",
                      "zorbox/02132270 state8", "zorbox/02132278 state7", "zorbox/02132280 state1"}));
    set.table("ov092.state_order", bytes({5, 8, 3, 0, 2, 4, 1, 7, 6}));
    set.table("ov092.file_ids", file_ids(0x8420, 2));

    // The stacked cactus: twelve records into six rows.
    const std::vector<u32> cactus = words_from(0x02136000, 12);
    set.table("prickton.state_records", pairs(cactus));
    set.table("prickton.states", DemoBytes().zeros(6 * 16));
    set.table("ov096.state_seat_words", plain(cactus));
    set.table("ov096.state_labels",
              labels({"prickton/02137920 state2 tick", "prickton/02137928 state1 tick", "prickton/02137930 state2 enter",
                      "prickton/02137938 state4 enter", "prickton/02137940 state0 tick", "prickton/02137948 state0 enter",
                      "prickton/02137950 state1 enter", "prickton/02137958 state5 tick", "prickton/02137960 state5 enter",
                      "prickton/02137968 state4 tick", "prickton/02137970 state3 tick", "prickton/02137978 state3 enter"}));
    set.table("ov096.state_order", bytes({5, 4, 6, 1, 2, 0, 11, 10, 3, 9, 8, 7}));
    set.table("ov096.file_ids", file_ids(0x8430, 4));

    // The owl's five cells and the bullet's one row.
    const std::vector<u32> owl = words_from(0x02133000, 10);
    set.table("tuwit.states", pairs(owl));
    set.table("tuwit.state_words", plain(owl));
    const std::vector<u32> bullet = words_from(0x020F0000, 2);
    set.table("bullet.states", pairs(bullet));
    set.table("bullet.state_words", plain(bullet));

    // The spider's 18 and the eye's six source cells, the rows the module
    // assembles from them and the order it takes them in.
    const std::vector<u32> spider = words_from(0x02121800, 18);
    set.table("crawlix.state_sources", pairs(spider));
    set.table("crawlix.state_words", plain(spider));
    set.table("crawlix.states", DemoBytes().zeros(9 * 16));
    set.table("crawlix.state_order", bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    const std::vector<u32> eye = {0x021214F4, 0x0212110C, 0x02121570, 0x0212152C, 0x02120D30, 0x021211E0};
    set.table("oculon.state_sources", pairs(eye));
    set.table("oculon.state_words", plain(eye));
    set.table("oculon.states", DemoBytes().zeros(3 * 16));
    set.table("oculon.state_order", bytes({2, 3, 0, 5, 1, 4}));
}

// The course modules' units: the profile records of the desert boss (176),
// the jet stream (245), the rolling cube (309), the stacked cactus (240, 241),
// the whirlwind (308), the owl (234), the bullet (233), the giant eye (262,
// 263) and its shot (264); the state cells those modules leave in their data
// with the cartridge's own word of each, which the units' checks prove them
// against, and the state tables the modules copy the seated cells into.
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

    // The rolling cube: nine records and the eleven-cell table (the two tail
    // cells zero).
    const std::vector<u32> cube = words_from(0x02131000, 9);
    set.table("zorbox.state_records", pairs(cube));
    set.table("zorbox.states", DemoBytes().zeros(11 * 8));
    set.table("ov092.state_seat_words", plain(cube));

    // The stacked cactus: twelve records into six rows.
    const std::vector<u32> cactus = words_from(0x02136000, 12);
    set.table("prickton.state_records", pairs(cactus));
    set.table("prickton.states", DemoBytes().zeros(6 * 16));
    set.table("ov096.state_seat_words", plain(cactus));

    // The owl's five cells and the bullet's one row.
    const std::vector<u32> owl = words_from(0x02133000, 10);
    set.table("tuwit.states", pairs(owl));
    set.table("tuwit.state_words", plain(owl));
    const std::vector<u32> bullet = words_from(0x020F0000, 2);
    set.table("bullet.states", pairs(bullet));
    set.table("bullet.state_words", plain(bullet));

    // The spider's 18 and the eye's six source cells and the rows the module
    // assembles from them.
    const std::vector<u32> spider = words_from(0x02121800, 18);
    set.table("crawlix.state_sources", pairs(spider));
    set.table("crawlix.state_words", plain(spider));
    set.table("crawlix.states", DemoBytes().zeros(9 * 16));
    const std::vector<u32> eye = {0x021214F4, 0x0212110C, 0x02121570, 0x0212152C, 0x02120D30, 0x021211E0};
    set.table("oculon.state_sources", pairs(eye));
    set.table("oculon.state_words", plain(eye));
    set.table("oculon.states", DemoBytes().zeros(3 * 16));
}

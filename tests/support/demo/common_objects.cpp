// The objects every course uses: the coins' slope push and state rows, the
// question block's pairs, the power star's rows, hit-cylinder offset, shadow
// basis and steep-floor threshold, the mushrooms' type flags, the bomb's
// throw and the water bomb's fragments, the item tags' content heights, a
// carried sign post's hold, and the profile records (class id at +4) of the
// classes a course can stand up. The classes the demo's course spawns have
// their records, files and file records in the course's cast
// (demo/course.cpp); a record naming a file the cartridge lacks would stop
// the program at its load, so the others' are left out.
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

// Each row's own routine, as the module's static initialiser leaves it: the
// words the seats prove the rows against.
constexpr u32 kCoinRows[9] = {0x020B2150, 0x020B20B4, 0x020B1CC0, 0x020B1BFC, 0x020B2070,
                              0x020B1AD4, 0x020B1CC0, 0x020B20B4, 0x020B1A60};
constexpr u32 kStarRows[14] = {0x020EA9D0, 0x020EA90C, 0x020EA824, 0x020EA7AC, 0x020EA420, 0x020EA100, 0x020EA06C,
                               0x020E9D18, 0x020E99E8, 0x020E9840, 0x020EA410, 0x020E9AF4, 0x020E9804, 0x020E96A0};
constexpr u32 kBlockStates[6] = {0x02149D80, 0x02149CCC, 0x02149C78, 0x021498E0, 0x021498C4, 0x02149878};
// The block's content routines (coins, star, one-up, shell, mega mushroom,
// feather, flower, bomb) and the routine of each of the 36 content cells:
// contents 0-7 by hitter index, then the versus block's.
constexpr u32 kBlockRoutines[8] = {0x021494CC, 0x02149478, 0x02149428, 0x02149384,
                                   0x021493DC, 0x021492D4, 0x02149288, 0x02149220};
constexpr u8 kBlockCells[36] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
                                4, 4, 5, 6, 6, 6, 6, 6, 6, 6, 7, 6, 6, 6, 5, 5, 5, 5};

// Member-function pairs: each word with adjustment 0.
DemoBytes pairs(const u32* words, int count) {
    DemoBytes b;
    for (int i = 0; i < count; ++i) b.u32v(words[i]).u32v(0);
    return b;
}

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
std::vector<u8> actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

void tables(DemoSet& set) {
    // One factor per ground type: slippery ground (6) pushes a loose coin
    // hardest, plain ground gently.
    DemoBytes push;
    for (u32 f : {1u, 1u, 1u, 2u, 1u, 1u, 3u, 1u}) push.u32v(f);
    set.table("coin.slope_push", push);
    set.table("coin.state_rows", pairs(kCoinRows, 9));

    set.table("question_block.state_pairs", pairs(kBlockStates, 6));
    u32 cells[36];
    for (int i = 0; i < 36; ++i) cells[i] = kBlockRoutines[kBlockCells[i]];
    set.table("question_block.content_pairs", pairs(cells, 36));

    set.table("power_star.state_rows", pairs(kStarRows, 14));
    // The standing flames' kept emitters, red and blue.
    set.table("flame.emitter_effects", DemoBytes().u16v(12).u16v(13));
    // The hit cylinder sits a little above the star's point.
    set.table("power_star.cylinder_offset", DemoBytes().u32v(0).u32v(20 * kWhole).u32v(0));
    // A flat shadow: the basis of a scale 1.0 across and a tenth upward.
    DemoBytes basis;
    for (u32 v : {kWhole, 0u, 0u, 0u, 409u, 0u, 0u, 0u, kWhole, 0u, 0u, 0u}) basis.u32v(v);
    set.table("power_star.shadow_basis", basis);
    // Ground-normal heights, steepest last: below entry 11 (about 45 degrees)
    // a loose star's floor is steep.
    DemoBytes normals;
    for (u32 v : {0xFC0u, 0xF80u, 0xF00u, 0xE80u, 0xE00u, 0xD80u, 0xD00u, 0xC80u, 0xC00u, 0xB80u, 0xB60u, 0xB50u})
        normals.u16v(v);
    set.table("ground.normal_thresholds", normals);

    // The fourteen mushroom types: the flags all clear but for the last two
    // types, which fly without a hit cylinder.
    DemoBytes flags;
    for (int type = 0; type < 14; ++type) flags.u8v(type >= 12 ? 1 : 0).u8v(0);
    set.table("one_up_mushroom.type_flags", flags);

    // Five throw powers: the stronger, the farther and higher.
    DemoBytes speeds, rises;
    for (u32 power = 0; power < 5; ++power) {
        speeds.u32v((16 + 4 * power) * kWhole);
        rises.u32v((10 + 2 * power) * kWhole);
    }
    set.table("walking_bomb.throw_speeds", speeds);
    set.table("walking_bomb.throw_vertical_speeds", rises);
    // A burst's five fragments fly out evenly round.
    DemoBytes yaws;
    for (u32 i = 0; i < 5; ++i) yaws.u16v(i * 0x3333);
    set.table("water_bomb.fragment_yaws", yaws);

    // What a tag lets out appears just above it: higher for the mega mushroom.
    set.table("item_tag.content_heights",
              DemoBytes().u32v(40 * kWhole).u32v(60 * kWhole).u32v(40 * kWhole).u32v(50 * kWhole));
    // A carried post leans back a little standing, more walking, and sits
    // before the hands.
    set.table("sign_post.hold", DemoBytes()
                                    .u16v(0x0800)
                                    .u16v(0x1000)
                                    .u32v(0)
                                    .u32v(10 * kWhole)
                                    .u32v(20 * kWhole)
                                    .u32v(0)
                                    .u32v(12 * kWhole)
                                    .u32v(24 * kWhole));
}

void profiles(DemoSet& set) {
    struct Row {
        const char* name;
        u16 id;
        u16 priority;
        u32 height, radius, far;
    };
    const Row rows[] = {
        {"g_profile_BLUE_COIN_SWITCH", 10, 0x40, 0, 60, 0x1000},
        {"g_profile_EXCLAMATION_BLOCK", 21, 0x40, 0, 100, 0x1000},
        {"g_profile_SILVER_STAR", 179, 0x50, 40, 80, 0x2000},
        {"g_profile_STAR_MARKER", 180, 0x50, 40, 80, 0x2000},
        {"g_profile_ONE_UP_MUSHROOM", 276, 0x60, 30, 50, 0x1000},
        {"g_profile_MEGA_MUSHROOM", 277, 0x60, 30, 50, 0x1000},
        {"g_profile_TARRAK_SHELL", 285, 0x60, 30, 60, 0x1000},
        {"g_profile_BLUE_COIN", 290, 0x70, 30, 40, 0x1000},
        {"g_profile_HEALING_HEART", 297, 0x70, 30, 50, 0x1000},
        {"g_profile_POWER_FLOWER", 306, 0x60, 30, 50, 0x1000},
        {"g_profile_NUMBER", 330, 0x90, 0, 40, 0x1000},
        {"g_profile_WING_FEATHER", 345, 0x60, 30, 50, 0x1000},
    };
    for (const Row& r : rows)
        set.common(r.name, actor_record(r.id, r.priority, r.height * kWhole, r.radius * kWhole, r.far * kWhole));
}

}  // namespace

void demo_tables_common_objects(DemoSet& set) {
    tables(set);
    profiles(set);
}

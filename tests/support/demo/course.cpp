// The demo's course, level 1: a level model (ground, three steps up to a
// ledge, a ramp down from it and a wall at the far end, textured) with its
// collision mesh (which adds a death plane in the pit behind the entrance),
// and the level's data in its overlay's image: the header, the collision
// parameters, one area, the path, the camera record and the object sections
// that spawn the cast below. Level 2, the castle the course comes back to,
// stands on the same ground with the Player and the course's door. Level 16,
// the desert course, stands on it too, with the pyramid's capstone and the
// four tags around it where the Player walks past them.
//
// The cast is one row per class the course stands up: its profile record
// (g_profile_NAME with the class id at +4), the function that adds its
// tables and files, and where the course spawns it. A class joins the demo
// by a row here (tests/data/romdata/build-tables/README.md).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hosting/types.h"
#include "tests/support/bmd_builder.h"
#include "tests/support/demo/course_levels.h"
#include "tests/support/demo/desert_level.h"
#include "tests/support/demo_cast.h"
#include "tests/support/demo_set.h"
#include "tests/support/kcl_builder.h"

namespace {

constexpr u32 kWhole = 0x1000;
constexpr u32 kOverlay = 9;               // level 1 lies in overlay 9
constexpr u32 kHeaderAddress = 0x02112BDC;  // its header, where the mount rows look
constexpr u32 kSecondOverlay = 10;        // level 2 lies in overlay 10
constexpr u32 kSecondHeaderAddress = 0x0211229C;
constexpr u32 kDesertOverlay = 24;        // level 16, the desert course, lies in overlay 24
constexpr u32 kDesertHeaderAddress = 0x021129B4;
constexpr const char* kModelPath = "demo/course/course.bmd";
constexpr const char* kCollisionPath = "demo/course/course.kcl";

// ---- The cast ----

enum class Section { Objects, Entrances, Exits };

struct Spawn {
    s16 x, y, z;
    u16 yaw;
    u32 param;  // kind 0: the parameter; kind 1: the entrance word; kind 10: the four bytes
};

struct CastRow {
    const char* name;  // the profile record is g_profile_NAME
    u16 id;
    u16 priority;
    u32 height, radius, far;  // the clip box, in whole units
    void (*tables)(DemoSet&);
    Section section;
    std::vector<Spawn> spawns;
    bool record = true;  // false: another demo file gives the profile record and files
};

// The level's entrances: 0 and every one up to the entrance after a star.
constexpr std::size_t kEntrances = 14;
constexpr s16 kDropHeight = 400;
constexpr u32 kReturnKind = 4;

// An exit's four bytes: the level and entrance it leads to, the return
// argument, and its box (half width and height steps).
u32 exit_bytes(u32 level, u32 entrance, u32 box) { return level << 24 | entrance << 16 | 0 << 8 | box; }

const std::vector<CastRow>& cast() {
    static const std::vector<CastRow> rows = {
        // Entrance 0, where a file starts, beside entrance 1, where a session's
        // second player starts (player i spawns from the start entrance's
        // record + i), and the entrances up to 13, where the game comes back
        // after a star or a lost life: all at the start of the course.
        {"PLAYER", 191, 0x80, 100, 150, 0x1000, &demo_player_files, Section::Entrances, [] {
             std::vector<Spawn> at(kEntrances, Spawn{0, 0, 0, 0x4000, 0});
             at[1] = Spawn{0, 0, 300, 0x4000, 0};
             // The entrance after a star or a lost life (entry kind 4, a
             // return, bits 7-10 of the entrance word) drops the Player in
             // from above: it lands a moment later, and a lost life's return
             // gets its health back then.
             at[kEntrances - 1] = Spawn{0, kDropHeight, 0, 0x4000, kReturnKind << 7};
             return at;
         }()},
        // The line of coins, placed (kind 1): they wait where they are until taken.
        {"COIN", 288, 0x70, 30, 40, 0x1000, &demo_coin_files, Section::Objects,
         {{300, 60, 0, 0, 0x01}, {400, 60, 0, 0, 0x01}, {500, 60, 0, 0, 0x01}, {600, 60, 0, 0, 0x01}, {700, 60, 0, 0, 0x01}}},
        // A red coin, placed (kind 1) for star 0, beside the line of coins.
        {"RED_COIN", 289, 0x70, 30, 40, 0x1000, &demo_red_coin_files, Section::Objects, {{500, 60, -400, 0, 0x01}}},
        {"QUESTION_BLOCK", 20, 0x40, 0, 100, 0x1000, &demo_question_block_files, Section::Objects,
         {{850, 250, 0, 0, 0x00FF}}},
        // A sign post behind the entrance, off the course's line and off the
        // walks to the pit, its front towards the line (+z). Reading it shows message 1 of the bank: the
        // post names object message 20638, which the made-up program's
        // object-message table maps there.
        {"SIGN_POST", 184, 0x40, 0, 200, 0x1000, &demo_sign_post_files, Section::Objects, {{-180, 0, -250, 0, 20638}}},
        {"FIZ_ZOT", 206, 0x60, 40, 60, 0x1000, &demo_walking_bomb_files, Section::Objects, {{1000, 0, 500, 0, 0}}},
        {"POWER_STAR", 178, 0x50, 40, 80, 0x2000, &demo_power_star_files, Section::Objects, {{2700, 120, 0, 0, 0x01}}},
        // The course-1 object set's looping platform (its tables are
        // course1_platforms.cpp's): it loops where nothing meets it.
        {"ROTATING_UP_DOWN_PLATFORM", 29, 0x40, 0, 150, 0x1000, nullptr, Section::Objects, {{1500, 0, -900, 0, 0}}},
        {"EXIT", 349, 0x40, 0, 200, 0x2000, nullptr, Section::Exits, {{2900, 0, 0, 0xC000, exit_bytes(1, 0, 0x33)}}},
        // The level boot spawns these two itself.
        {"HUD", 334, 0xA0, 0, 0, 0, nullptr, Section::Objects, {}},
        {"MINIMAP", 335, 0xA0, 0, 0, 0, nullptr, Section::Objects, {}},
        // The desert course's capstone and its tags (demo/volcano_desert.cpp
        // gives their records and files): placed on level 16 only.
        {"PYRAMID_TOP", 85, 0, 0, 0, 0, nullptr, Section::Objects, {}, false},
        {"PYRAMID_TAG", 86, 0, 0, 0, 0, nullptr, Section::Objects, {}, false},
    };
    return rows;
}

// ---- The geometry, in whole units ----

using Quad = DemoQuad;

void flat_quad(std::vector<Quad>& q, double x0, double x1, double z0, double z1, double y) {
    q.push_back({{{x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}}});
}

// Behind the entrance the ground ends at x -600 beside a pit; a strip of
// ground goes on past it from z 150, where a second player starts (z 300).
constexpr double kGroundStart = -600, kGroundEnd = -1000, kPitSide = 150, kPitFloor = -300;

// The ground with the strip beside the pit, three steps up to a ledge at
// 150, a ramp from the ledge down to the ground and a wall across the far end.
std::vector<Quad> course_quads() {
    std::vector<Quad> q;
    auto flat = [&](double x0, double x1, double z0, double z1, double y) { flat_quad(q, x0, x1, z0, z1, y); };
    auto riser = [&](double x, double z0, double z1, double y0, double y1) {  // faces -x
        q.push_back({{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}}});
    };
    flat(kGroundStart, 1200, -1000, 1000, 0);
    flat(kGroundEnd, kGroundStart, kPitSide, 1000, 0);
    flat(1200, 3000, -1000, -300, 0);
    flat(1200, 3000, 300, 1000, 0);
    for (int s = 0; s < 3; ++s) {
        const double x = 1200 + 100 * s, y = 50 * (s + 1);
        riser(x, -300, 300, y - 50, y);
        flat(x, x + 100, -300, 300, y);
    }
    flat(1500, 1700, -300, 300, 150);
    q.push_back({{{1700, 150, 300}, {2300, 0, 300}, {2300, 0, -300}, {1700, 150, -300}}});  // the ramp
    flat(2300, 3000, -300, 300, 0);
    riser(3000, -1000, 1000, 0, 600);
    return q;
}

std::vector<u8> level_model(const std::vector<Quad>& quads) {
    using namespace bmd_fixture;
    Model m;
    m.scale = 9;  // vertices in units of 512 (1.0 = 4096)
    auto fx = [](double units) { return std::uint32_t(std::uint16_t(std::int16_t(std::lround(units / 512.0 * 4096.0)))); };
    List list{{0}, {0x14, 0, 0x40, 1}};
    for (const Quad& q : quads) {
        const int st[4][2] = {{0, 64}, {64, 64}, {64, 0}, {0, 0}};  // 8 x 8 tiles of 8 texels
        for (int i = 0; i < 4; ++i) {
            list.commands.push_back(0x22);
            list.commands.push_back(std::uint32_t(st[i][0] * 16) | std::uint32_t(st[i][1] * 16) << 16);
            list.commands.push_back(0x23);
            list.commands.push_back(fx(q.p[i][0]) | fx(q.p[i][1]) << 16);
            list.commands.push_back(fx(q.p[i][2]));
        }
    }
    list.commands.push_back(0x41);
    m.lists.push_back(list);
    m.bones.push_back({"course", {{0, 0}}});
    m.transform_map = {0};
    // A 16-colour checker of two greens, repeated in both directions.
    Bytes texels(32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; x += 2) {
            const int a = ((x / 4 + y / 4) & 1), b = (((x + 1) / 4 + y / 4) & 1);
            texels[y * 4 + x / 2] = std::uint8_t(1 + a | (1 + b) << 4);
        }
    m.textures.push_back({"course_grass", 3u << 26 | 1u << 16 | 1u << 17, texels});
    m.palettes.push_back({"course_grass_pl", {0x0000, 0x1EE4, 0x0B02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    m.materials.push_back({"course_ground", 0, 0, 0x001F00C0, 0x3DEF7FFF, 0});
    return build(m);
}

// The collision attributes: 0 plain ground, 1 a death plane (floor kind 4,
// bits 19-23 of the low word).
constexpr u32 kGroundAttribute = 0, kDeathPlaneAttribute = 1;
constexpr u32 kClpsLow = 0x0FC0, kClpsHigh = 0x00FF, kDeathPlaneKind = 4;

std::vector<u8> level_collision(const std::vector<Quad>& ground, const std::vector<Quad>& deadly) {
    std::vector<kcl_fixture::Tri> tris;
    auto add = [&](const Quad& q, u32 attribute) {
        kcl_fixture::Tri a{}, b{};
        for (int k = 0; k < 3; ++k) {
            a.a[k] = q.p[0][k], a.b[k] = q.p[1][k], a.c[k] = q.p[2][k];
            b.a[k] = q.p[0][k], b.b[k] = q.p[2][k], b.c[k] = q.p[3][k];
        }
        a.attribute = b.attribute = u16(attribute);
        tris.push_back(a);
        tris.push_back(b);
    };
    for (const Quad& q : ground) add(q, kGroundAttribute);
    for (const Quad& q : deadly) add(q, kDeathPlaneAttribute);
    kcl_fixture::Options o;
    o.origin[0] = -1024, o.origin[1] = -512, o.origin[2] = -1024;
    o.size_log2 = 12;  // 4096 units each way
    o.top_shift = 9;
    return kcl_fixture::build(tris, o);
}

// ---- The level's data ----

DemoBytes records_of(const CastRow& row, u16 object) {
    DemoBytes b;
    for (const Spawn& s : row.spawns) {
        if (row.section == Section::Exits) {
            b.u16v(u16(s.x)).u16v(u16(s.y)).u16v(u16(s.z)).u16v(0).u16v(s.yaw);
            b.u8v(s.param >> 24).u8v(s.param >> 16).u8v(s.param >> 8).u8v(s.param);
            continue;
        }
        b.u16v(object).u16v(u16(s.x)).u16v(u16(s.y)).u16v(u16(s.z)).u16v(0).u16v(s.yaw).u16v(0).u16v(s.param);
    }
    return b;
}

// A level of the demo: the rows of the cast it spawns (each with its object
// number, its row in the course's cast), in its overlay's image, with its
// header where the mount rows look.
struct DemoLevel {
    u32 overlay;
    u32 header;
    std::vector<std::pair<u16, CastRow>> rows;
    const char* model = kModelPath;
    const char* collision = kCollisionPath;
};

// The course, level 1: the whole cast.
DemoLevel course_level() {
    DemoLevel l{kOverlay, kHeaderAddress, {}};
    u16 object = 0;
    for (const CastRow& row : cast()) l.rows.push_back({object++, row});
    return l;
}

// Level 2, the castle (course 29, a castle indoor level) on the same ground:
// the Player at its entrances and, at the far end, the course's door, an exit
// into level 1. The course, left with a star or a lost life, comes back at
// entrance 0, a return that drops the Player in (the HUD takes the lost life
// once the Player's health is back); the star-save dialog opens after a star.
// The door leads into the course through the star select, since the courses
// differ.
DemoLevel castle_level() {
    DemoLevel l{kSecondOverlay, kSecondHeaderAddress, {}};
    const std::vector<CastRow>& rows = cast();
    CastRow player = rows[0];
    player.spawns[0] = player.spawns[kEntrances - 1];
    l.rows.push_back({0, player});
    for (const CastRow& row : rows)
        if (row.section == Section::Exits) {
            CastRow door = row;
            door.spawns = {{2900, 0, 0, 0xC000, exit_bytes(1, 0, 0x33)}};
            l.rows.push_back({0, door});
        }
    return l;
}

// Level 16, the desert course, on the same ground: the Player at the
// course's entrances and the pyramid's capstone ahead of them with its four
// tags round it (demo/desert_level.h). The capstone's record comes first: a
// tag looks for its capstone as it is made.
Spawn placed(const DemoPlace& p) { return {p.x, p.y, p.z, 0, 0}; }

DemoLevel desert_level() {
    DemoLevel l{kDesertOverlay, kDesertHeaderAddress, {}};
    const std::vector<CastRow>& rows = cast();
    for (u16 object = 0; object < rows.size(); ++object) {
        CastRow row = rows[object];
        const std::string name = row.name;
        if (name == "PYRAMID_TOP") {
            row.spawns = {placed(kDemoPyramidTop)};
        } else if (name == "PYRAMID_TAG") {
            row.spawns.clear();
            for (const DemoPlace& p : kDemoPyramidTags) row.spawns.push_back(placed(p));
        } else if (name != "PLAYER") {
            continue;
        }
        l.rows.push_back({object, row});
    }
    return l;
}

void level_data(DemoSet& set, const DemoLevel& level) {
    const u32 overlay = level.overlay;
    // The sections: the camera record, the cast's spawns by kind, then one
    // path of three nodes along the course.
    struct Made {
        u8 kind;
        u8 count;
        std::string records;
    };
    std::vector<Made> sections;
    for (const auto& [object, row] : level.rows) {
        if (!row.spawns.empty()) {
            const u8 kind = row.section == Section::Exits ? 10 : row.section == Section::Entrances ? 1 : 0;
            sections.push_back({kind, u8(row.spawns.size()), set.level(overlay, records_of(row, object))});
        }
    }
    DemoBytes nodes;
    for (s16 x : {0, 1400, 2700}) nodes.u16v(u16(x)).u16v(0).u16v(0);
    sections.push_back({2, 3, set.level(overlay, nodes)});
    // A path: its first node, its node count and two bytes of flags.
    sections.push_back({3, 1, set.level(overlay, DemoBytes().u16v(0).u8v(3).u8v(0).u16v(0))});
    // One camera record, the one the entrance's camera setting 0 names: the
    // eye's first place, 500 behind the entrance and 250 up, looking along +x
    // (a kind-0 record, which no floor of the course names). Its section
    // comes first: the entrances' camera reads it as it is made.
    const s16 eye_x = -500, eye_y = 250;
    const DemoBytes camera_record =
        DemoBytes().u8v(0).u8v(255).u16v(u16(eye_x)).u16v(u16(eye_y)).u16v(0).u16v(0).u16v(0xC000).u16v(0);
    sections.insert(sections.begin(), {4, 1, set.level(overlay, camera_record)});

    DemoBytes entries;
    for (const Made& m : sections) entries.u8v(m.kind).u8v(m.count).u16v(0).ptr(m.records);
    const std::string entries_at = set.level(overlay, entries);
    const std::string list = set.level(overlay, DemoBytes().u16v(u32(sections.size())).u16v(0).ptr(entries_at));

    // Two collision attributes: plain ground and the pit's death plane, no
    // path; one area, with no objects of its own and no texture animation.
    const std::string clps = set.level(overlay, DemoBytes()
                                                     .u8v('C')
                                                     .u8v('L')
                                                     .u8v('P')
                                                     .u8v('S')
                                                     .u16v(8)
                                                     .u16v(2)
                                                     .u32v(kClpsLow)
                                                     .u32v(kClpsHigh)
                                                     .u32v(kClpsLow | kDeathPlaneKind << 19)
                                                     .u32v(kClpsHigh));
    const std::string areas = set.level(overlay, DemoBytes().u32v(0).u32v(0).u32v(0));

    set.level_at(overlay, level.header,
                 DemoBytes()
                     .ptr(clps)
                     .ptr(list)
                     .handle(level.model)
                     .handle(level.collision)
                     .u16v(0)
                     .u16v(0)
                     .ptr(areas)
                     .u8v(1)
                     .u8v(0)
                     .u16v(0)
                     .u32v(0));
}

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
DemoBytes actor_record(const CastRow& r) {
    return DemoBytes().u32v(0).u16v(r.id).u16v(r.priority).u32v(0).u32v(r.height * kWhole).u32v(r.radius * kWhole).u32v(
        r.far * kWhole).u32v(0);
}

}  // namespace

void demo_course_level(DemoSet& set, const DemoCourseLevel& made) {
    DemoLevel l{made.overlay, made.header, {}, made.model, made.collision};
    const std::vector<CastRow>& rows = cast();
    for (u16 object = 0; object < rows.size(); ++object) {
        CastRow row = rows[object];
        row.spawns.clear();
        for (const DemoCastSpawn& s : made.spawns)
            if (row.name == std::string(s.name)) row.spawns.push_back({s.x, s.y, s.z, s.yaw, s.param});
        if (!row.spawns.empty()) l.rows.push_back({object, row});
    }
    for (const DemoCastSpawn& s : made.spawns) {
        bool known = false;
        for (const CastRow& row : rows) known = known || row.name == std::string(s.name);
        if (!known) {
            std::fprintf(stderr, "FATAL: demo tables: no row of the course's cast names %s\n", s.name);
            std::abort();
        }
    }
    set.file(made.model, level_model(made.ground));
    set.file(made.collision, level_collision(made.ground, {}));
    level_data(set, l);
}

void demo_tables_course(DemoSet& set) {
    // The bird's state table of level 1's overlay, zero until the overlay's
    // four static initialisers store the routines' cartridge words.
    set.table("castle.bird.state_pairs", DemoBytes().u32v(0).u32v(0).u32v(0).u32v(0).u32v(0).u32v(0).u32v(0).u32v(0));
    set.table("castle.bird.state_routines", DemoBytes().u32v(0x021116EC).u32v(0x021115D8).u32v(0x0211145C).u32v(0x02111234));
    for (const CastRow& row : cast()) {
        if (row.record) set.common(std::string("g_profile_") + row.name, actor_record(row));
        if (row.tables) row.tables(set);
    }
    // Object numbers: the cast's rows in order (an exit is spawned by its
    // kind, not by number).
    DemoBytes object_ids;
    for (const CastRow& row : cast()) object_ids.u16v(row.id);
    set.table("level.object_ids", object_ids);
    // The pit's floor is not drawn: a Player who walks back off the ground
    // falls onto it and dies.
    std::vector<Quad> pit;
    flat_quad(pit, kGroundEnd, kGroundStart, -1000, kPitSide, kPitFloor);
    set.file(kModelPath, level_model(course_quads()));
    set.file(kCollisionPath, level_collision(course_quads(), pit));
    level_data(set, course_level());
    level_data(set, castle_level());
    level_data(set, desert_level());
    // The exit table: leaving the course (after a star or a lost life) leads
    // to the castle's entrance 0; no other level has a row (a life lost in
    // the castle, course 29, comes back at level 1's entrance 13).
    DemoBytes exits = DemoBytes().u8v(1).u8v(2).u8v(0);
    for (int row = 1; row < 8; ++row) exits.u8v(0xFF).u8v(0xFF).u8v(0);
    set.table("framework.exit_table", exits);
}

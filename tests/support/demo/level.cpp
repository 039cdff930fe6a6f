// The level tables of the game's data: each level's header address and
// overlay number, sequence, bank and music, code modules, course and part, the
// star camera words, the sound rows, the skybox files, the entrance-wipe
// table, the versus star layouts, the Stage's sprite blocks
// and the shared window's graphics. The level headers lie at the console
// address the game's data names them by, the course table in the base
// layout's object of its name.
#include "tests/support/demo/heavy_level.h"
#include "tests/support/demo_set.h"

namespace {

constexpr int kLevels = 52;
constexpr int kNoLevel = 41;  // the one level no overlay holds
constexpr int kCastle = 2;
constexpr u32 kCastleCourse = 29;
// Where the base layout (tests/support/synthetic_set.cpp) puts the game's
// SUBLEVEL_LEVEL_TABLE, the course table the registry names.
constexpr u64 kCourseTable = 0x10300;

// Each level's header address: the level data address the build's own mount
// rows give for its overlay (hosting/overlays/overlay_mount.cpp), so that the
// table agrees with what the mounts take; none for level 41.
constexpr u32 kHeaders[kLevels] = {
    0x02111210, 0x02112BDC, 0x0211229C, 0x021113AC, 0x02111C54, 0x02111844, 0x02113434, 0x02113518, 0x02113B90,
    0x02111A78, 0x02112F2C, 0x02112C68, 0x021138FC, 0x021138C4, 0x02113228, 0x02111B88, 0x021129B4, 0x02112BEC,
    0x02112F58, 0x021130CC, 0x021113D0, 0x02112FD0, 0x02114EA8, 0x0211155C, 0x02112F7C, 0x02111BE0, 0x021140F8,
    0x021120BC, 0x02112A6C, 0x021111EC, 0x02111218, 0x02111438, 0x02111228, 0x0211192C, 0x02111218, 0x02111B44,
    0x021113B0, 0x021124D4, 0x02111560, 0x02111A58, 0x02111624, 0,          0x02111204, 0x0211150C, 0x02111CC8,
    0x021124F8, 0x021112B0, 0x02111994, 0x02112C4C, 0x02111520, 0x02111768, 0x02111548,
};

// A sprite definition of n OAM entries: attributes 0 and 1 in the first word,
// attribute 2 in the second, 0xFFFF in the high half of the last one's.
void sprite(DemoBytes& block, u32 tile, int n = 1) {
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        block.u32v(0x40004000u + static_cast<u32>(i) * 8).u32v((last ? 0xFFFF0000u : 0) | (tile + static_cast<u32>(i)));
    }
}

}  // namespace

void demo_tables_level(DemoSet& set) {
    DemoBytes headers;
    for (u32 h : kHeaders) headers.u32v(h);
    set.main_at(0x02092208, headers);  // level.headers: the registry binds it by this name

    // Level n lies in overlay n + 8.
    DemoBytes overlays;
    for (int n = 0; n < kLevels; ++n) overlays.u32v(n == kNoLevel ? u32(-1) : u32(n + 8));
    set.table("level.overlay_numbers", overlays);

    // Sound: a sequence and bank per level, the layer-1 music, and the sound
    // rows (bank in byte 1, the layer-1 track in byte 2: the course, level 1,
    // plays the course tune, sequence 0; the others have none). The course,
    // level 2, the desert course, level 16, and the heavy course, level 22,
    // name sequence 0 with bank 0 (demo/cartridge.cpp).
    DemoBytes sequences, banks, music, rows;
    for (int n = 0; n < kLevels; ++n) {
        const bool course = n == 1 || n == 2 || n == 16 || n == kDemoHeavyLevel;
        sequences.u16v(course ? 0 : static_cast<u32>(n % 26 + 1));
        banks.u16v(course ? 0 : static_cast<u32>(n % 12 + 40));
        music.u16v(course ? 0 : static_cast<u32>(n % 16 + 1));
        rows.u8v(0).u8v(static_cast<u32>(n % 12 + 40)).u8v(n == 1 ? 0 : 0xFF);
    }
    set.table("level.sequences", sequences);
    set.table("level.banks", banks);
    set.table("level.music", music);
    set.table("level.sound_rows", rows);

    // Code modules: levels 6..8 take choice 1 of group 0, level 20 choice 2 of
    // group 3; the overlay of choice c of group g is 103 + c + 7 g; level 30
    // has an extra module, overlay 91.
    DemoBytes module_rows, module_overlays, extras;
    for (int n = 0; n < kLevels; ++n)
        for (int g = 0; g < 7; ++g)
            module_rows.u8v(((n >= 6 && n <= 8) && g == 0) ? 1 : (n == 20 && g == 3) ? 2 : 0);
    for (u32 e = 0; e < 49; ++e) module_overlays.u32v(103 + e);
    for (int n = 0; n < kLevels; ++n) extras.u8v(n == 30 ? 91 : 0xFF);
    set.table("level.module_rows", module_rows);
    set.table("level.module_overlays", module_overlays);
    set.table("level.extra_modules", extras);

    // Courses: levels 0..29 are courses 0..29, the rest go round again, but
    // for level 2, the castle the course comes back to, which is the castle's
    // course 29; three level parts in turn; each course's eight star camera
    // settings.
    DemoBytes courses, parts, star_cameras;
    for (int n = 0; n < kLevels; ++n) {
        courses.u8v(n == kCastle ? kCastleCourse : static_cast<u32>(n % 30));
        parts.u8v(static_cast<u32>(n % 3));
    }
    for (u32 c = 0; c < 30; ++c) star_cameras.u32v(0x76543210u + c * 0x11111111u);
    set.patch("arm9", kCourseTable, courses);  // level.courses: the base layout's SUBLEVEL_LEVEL_TABLE
    set.table("level.parts", parts);
    set.table("level.star_camera_words", star_cameras);

    // Skybox ids 1..7 name files 0x300..0x306 (id 0 is none).
    DemoBytes skyboxes;
    for (u32 id = 0; id < 8; ++id) skyboxes.u16v(id == 0 ? 0 : 0x2FF + id);
    set.table("level.skybox_files", skyboxes);

    // Views 0..3 of the entrances fade in through wipes 0..3, the others
    // through none. (The object-id table is the course's, demo/course.cpp.)
    DemoBytes wipes;
    for (int v = 0; v < 16; ++v) wipes.u8v(v < 4 ? static_cast<u32>(v) : 0xFF);
    set.table("level.entrance_wipes", wipes);

    // Six versus star layouts of twelve star spots each, every one a turn of
    // the first.
    DemoBytes layouts;
    for (int l = 0; l < 6; ++l)
        for (int s = 0; s < 12; ++s) layouts.u8v(static_cast<u32>((s + 2 * l) % 12));
    set.table("stage.vs_star_layouts", layouts);
    set.table("stage.reset_block", DemoBytes().u32v(0));

    // The Stage's sprites: four match states, the coin, the times sign and
    // the ten digits, one entry each (the match states two).
    DemoBytes states, coin, times, digits;
    for (u32 s = 0; s < 4; ++s) sprite(states, 0x100 + 2 * s, 2);
    sprite(coin, 0x120);
    sprite(times, 0x124);
    for (u32 d = 0; d < 10; ++d) sprite(digits, 0x130 + d);
    set.table("stage.sprites.match_state", states);
    set.table("stage.sprites.coin", coin);
    set.table("stage.sprites.times", times);
    set.table("stage.sprites.digits", digits);

    // The window: 256 characters of 32 bytes, a frame of colour 1 round
    // colour 2; 48 colours from black to white.
    DemoBytes characters, palette;
    for (u32 c = 0; c < 256; ++c)
        for (u32 row = 0; row < 8; ++row)
            for (u32 pair = 0; pair < 4; ++pair) characters.u8v(row == 0 || row == 7 ? 0x11 : 0x22);
    for (u32 i = 0; i < 48; ++i) {
        const u32 v = i * 31 / 47;
        palette.u16v(v | v << 5 | v << 10);
    }
    set.table("window.characters", characters);
    set.table("window.palette", palette);
}

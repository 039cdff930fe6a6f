// The star select's art and tables: the upper screen's backdrop (characters,
// palette and map, for the main courses and for the others), the lower
// screen's sprite characters and palette, the face of each character, the
// collected and the open star models of the scene archive, the 3D view the
// stars are seen in, the sprite definitions of the lower screen and the
// character icons' layout tables.
//
// The backdrop is diagonal bands of solid tiles, each band in a colour of its
// own, with a clear strip for the stars; the stars are flat five-pointed
// stars, gold for a collected one and pale blue for an open one; every sprite
// is a 16 x 16 block of solid tiles.
#include <cmath>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "tests/support/bmd_builder.h"
#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo_set.h"

namespace {

using Bytes = std::vector<u8>;
using demo_art::palettes;
using demo_art::rgb;
using demo_art::solid_tiles;

void put16(Bytes& b, std::size_t at, u32 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}

// A 32 x 32 map of diagonal bands, tile 1 + band % 15 in palette band % 13,
// but for a clear strip across the middle (map rows 7-16), where the stars
// turn on the 3D layer behind it.
Bytes backdrop_map() {
    Bytes d(2 * 32 * 32, 0);
    for (u32 y = 0; y < 32; ++y) {
        if (y >= 7 && y <= 16) continue;
        for (u32 x = 0; x < 32; ++x) {
            const u32 band = (x + y) / 3;
            put16(d, 2 * (32 * y + x), (1 + band % 15) | (band % 13) << 12);
        }
    }
    return d;
}

// A flat five-pointed star in the x-y plane facing +z: five kites from the
// centre, radius 9 at the tips and 4 between them (model units of scale 2),
// textured with a two-colour 8 x 8 checker.
Bytes star_model(const char* name, u16 light, u16 dark) {
    using namespace bmd_fixture;
    Model m;
    m.scale = 2;
    auto fx = [](double units) { return std::uint32_t(std::uint16_t(std::int16_t(std::lround(units / 4.0 * 4096.0)))); };
    auto point = [](double radius, double turn) {
        const double a = 2 * 3.14159265358979 * turn + 3.14159265358979 / 2;
        return std::pair<double, double>{radius * std::cos(a), radius * std::sin(a)};
    };
    List list{{0}, {0x14, 0, 0x40, 1}};
    auto vertex = [&](std::pair<double, double> p, int s, int t) {
        list.commands.push_back(0x22);
        list.commands.push_back(std::uint32_t(s * 16) | std::uint32_t(t * 16) << 16);
        list.commands.push_back(0x23);
        list.commands.push_back(fx(p.first) | fx(p.second) << 16);
        list.commands.push_back(fx(0));
    };
    for (int k = 0; k < 5; ++k) {
        vertex({0, 0}, 4, 4);
        vertex(point(4, (k - 0.5) / 5), 0, 8);
        vertex(point(9, k / 5.0), 4, 0);
        vertex(point(4, (k + 0.5) / 5), 8, 8);
    }
    list.commands.push_back(0x41);
    m.lists.push_back(list);
    m.bones.push_back({std::string(name), {{0, 0}}});
    m.transform_map = {0};
    Bytes texels(32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; x += 2) {
            const int a = ((x / 2 + y / 2) & 1), b = (((x + 1) / 2 + y / 2) & 1);
            texels[y * 4 + x / 2] = std::uint8_t(1 + a | (1 + b) << 4);
        }
    m.textures.push_back({std::string(name) + "_tex", 3u << 26, texels});
    m.palettes.push_back({std::string(name) + "_pl", {0, light, dark, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    m.materials.push_back({std::string(name) + "_mat", 0, 0, 0x001F00C0, 0x3DEF7FFF, 0});
    return build(m);
}

// A 16 x 16 sprite centred on its origin, the definition's one entry.
DemoBytes icon(u32 tile, u32 palette) {
    return DemoBytes().u16v(0xF8).u16v(0x1F8 | 1u << 14).u16v(tile | palette << 12).u16v(0xFFFF);
}

// A table of `count` definition words, each the address of an icon of its
// own (tiles four apart from `tile`), rows of the common module.
DemoBytes words(DemoSet& set, u32 count, u32 tile, u32 palette) {
    DemoBytes b;
    for (u32 i = 0; i < count; ++i) b.ptr(set.common(icon(tile + 4 * i, palette)));
    return b;
}
// A single definition word: the address of one icon.
DemoBytes single(DemoSet& set, u32 tile, u32 palette) { return DemoBytes().ptr(set.common(icon(tile, palette))); }

// The scene names its files by file id; it decompresses them into video
// memory, but for the faces' palettes, which it copies as they are.
void file(DemoSet& set, u32 id, const std::string& name, const Bytes& bytes, bool packed = true) {
    set.file_at_id(id, "star_select_" + name, packed ? lz77_compress(bytes) : bytes);
}

void art(DemoSet& set) {
    // The backdrop: the main courses' (586-588) and the other courses' (575-577).
    file(set, 586, "backdrop.chr", solid_tiles(16));
    file(set, 587, "backdrop.pal", palettes(13));
    file(set, 588, "backdrop.map", backdrop_map());
    file(set, 575, "backdrop_other.chr", solid_tiles(16));
    file(set, 576, "backdrop_other.pal", palettes(13));
    file(set, 577, "backdrop_other.map", backdrop_map());
    // The lower screen's sprites (589, 590). The upper screen's sprite files
    // are the HUD's as well, which the demo leaves out: the scene draws no
    // sprite up there.
    file(set, 589, "sprites_sub.chr", solid_tiles(256));
    file(set, 590, "sprites_sub.pal", palettes(16));
    // Each character's face: characters and extended palette.
    static constexpr u32 kFaceChars[4] = {580, 578, 582, 584}, kFacePalettes[4] = {581, 579, 583, 585};
    for (int c = 0; c < 4; ++c) {
        file(set, kFaceChars[c], "face" + std::to_string(c) + ".chr", solid_tiles(64));
        file(set, kFacePalettes[c], "face" + std::to_string(c) + ".pal", palettes(16), false);
    }
    // The two star models, members of the scene archive.
    set.archive_member("ARCHIVE/arc0.narc", 0x15, star_model("star_collected", rgb(31, 27, 4), rgb(30, 18, 0)));
    set.archive_member("ARCHIVE/arc0.narc", 0x17, star_model("star_open", rgb(20, 26, 31), rgb(10, 16, 28)));
}

void tables(DemoSet& set) {
    // The 3D view: a field of view of about 25 degrees each way from the
    // centre, the eye 80 units in front of the stars' row at its height.
    set.table("star_select.fov", DemoBytes().u32v(1731).u32v(3712));
    DemoBytes camera;
    for (s32 v : {0, 0x28000, 0x50000, 0, 0x1000, 0, 0, 0x28000, 0}) camera.u32v(static_cast<u32>(v));
    set.table("star_select.camera", camera);
    set.table("star_select.divisors", DemoBytes().u16v(100).u16v(10).u16v(1));
    set.table("star_select.sub_backdrop", DemoBytes().u16v(rgb(4, 6, 14)));
    // The character icons: by unlocked count 0-4, the first icon's x, y and
    // sprite index, and the steps to the next.
    DemoBytes start, step;
    for (u32 v : {128, 128, 104, 80, 56}) start.u8v(v);
    for (u32 v : {112, 112, 112, 112, 112}) start.u8v(v);
    for (u32 v : {0, 0, 0, 0, 0}) start.u8v(v);
    for (u32 v : {0, 0, 48, 48, 48}) step.u8v(v);
    for (u32 v : {0, 0, 0, 0, 0}) step.u8v(v);
    set.table("star_select.icon_start", start);
    set.table("star_select.icon_step", step);
    set.table("star_select.cursor_characters", DemoBytes().u8v(0).u8v(1).u8v(2));

    // The lower screen's sprites, each in a palette of its own.
    set.common_table("star_select.sprites.faces", words(set, 4, 4, 1));
    set.common_table("star_select.sprites.small_faces", words(set, 4, 20, 2));
    set.common_table("star_select.sprites.digits", words(set, 10, 36, 3));
    set.common_table("star_select.sprites.numbers", words(set, 7, 76, 4));
    set.common_table("star_select.sprites.frames", words(set, 2, 104, 5));
    set.common_table("star_select.sprites.pointer", single(set, 112, 6));
    set.common_table("star_select.sprites.arrows", words(set, 2, 116, 7));
    set.common_table("star_select.sprites.cross", single(set, 124, 8));
    set.common_table("star_select.sprites.coin", single(set, 128, 9));
    set.common_table("star_select.sprites.star", single(set, 132, 10));
    set.common_table("star_select.sprites.pictures", words(set, 3, 136, 11));
    set.common_table("star_select.sprites.icons", words(set, 3, 148, 12));
}

}  // namespace

void demo_tables_star_select(DemoSet& set) {
    art(set);
    tables(set);
}

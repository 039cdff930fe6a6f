// The course's map for the lower screen's minimap: level 1's minimap record
// (in its overlay's data, found through the level's word of the records'
// table), one area and one layer of the small map (128 x 128 pixels, 16 x 16
// characters of 256 colours), and the map's three files: its characters, its
// palette (the extended palette's 256 colours, colour 0 the backdrop) and the
// layer's map of characters. The picture is the course seen from above, x to
// the right and z downwards, 50 world units a pixel about the world's
// origin at the map's centre: the ground in two greens, the pit behind the
// entrance, the three steps up to the ledge in lighter and lighter sand, the
// ramp down from it, the wall across the far end, and the course's things in
// their places (the line of coins, the red coin, the block, the sign post,
// the walking bomb and the star).
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/cart_formats.h"
#include "tests/support/demo_art.h"
#include "tests/support/demo/course_map.h"
#include "tests/support/demo_set.h"

namespace {

using demo_art::rgb;

constexpr u32 kCourseLevel = 1, kCourseOverlay = 9, kLevels = 52;
constexpr u32 kCharFile = 565, kPaletteFile = 566, kLayerFile = 567;
constexpr int kMapPixels = 128, kMapTiles = kMapPixels / 8;
// 128 map pixels for 10 x the size constant world units: 50 units a pixel.
constexpr u32 kSizeConstant = 640;
constexpr double kUnitsPerPixel = 10.0 * kSizeConstant / kMapPixels;
// The layer's zoom (1.12): two screen pixels a map pixel.
constexpr u32 kMapZoom = 2048;

using namespace course_map;

// A map pixel of a colour: its index in the palettes; 0 the backdrop.
constexpr u8 kBackdrop = 0;
constexpr u8 ink(Colour c) { return static_cast<u8>(kFirstColour + c); }

// The extended palette's 256 colours: the backdrop first, the map's own at
// their indices.
std::vector<u8> palette() {
    std::vector<u8> out(512, 0);
    const u16 backdrop = demo_art::rgb(2, 4, 10);
    out[0] = static_cast<u8>(backdrop);
    out[1] = static_cast<u8>(backdrop >> 8);
    put_colours(out);
    return out;
}

// The world point at the middle of map pixel (u, v).
double world_x(int u) { return (u + 0.5 - kMapPixels / 2) * kUnitsPerPixel; }
double world_z(int v) { return (v + 0.5 - kMapPixels / 2) * kUnitsPerPixel; }

bool within(double x, double z, double x0, double x1, double z0, double z1) {
    return x >= x0 && x < x1 && z >= z0 && z < z1;
}

// The ground's colour at (x, z): the course's floor plan.
u8 ground(double x, double z) {
    if (x >= 2990 && x < 3060 && z >= -1000 && z < 1000) return ink(kWall);
    if (within(x, z, 1200, 1300, -300, 300)) return ink(kStep1);
    if (within(x, z, 1300, 1400, -300, 300)) return ink(kStep2);
    if (within(x, z, 1400, 1700, -300, 300)) return ink(kStep3);
    if (within(x, z, 1700, 2300, -300, 300)) return x < 2000 ? ink(kRampHigh) : ink(kRampLow);
    const bool floor = within(x, z, -600, 3000, -1000, 1000) || within(x, z, -1000, -600, 150, 1000);
    if (floor) {
        const bool checker = (static_cast<int>(std::floor(x / 400)) + static_cast<int>(std::floor(z / 400))) & 1;
        return checker ? ink(kGrassDark) : ink(kGrass);
    }
    if (within(x, z, -1000, -600, -1000, 150)) return ink(kPit);
    return kBackdrop;
}

struct Thing {
    double x, z;
    u8 colour;
    int radius;
};

// The course's picture, row by row: the floor plan, a dark edge where the
// floor meets what is not floor, and the things on it.
std::vector<u8> picture() {
    std::vector<u8> p(kMapPixels * kMapPixels, kBackdrop);
    for (int v = 0; v < kMapPixels; ++v)
        for (int u = 0; u < kMapPixels; ++u) p[v * kMapPixels + u] = ground(world_x(u), world_z(v));
    const auto floor_at = [&](int u, int v) {
        if (u < 0 || v < 0 || u >= kMapPixels || v >= kMapPixels) return false;
        const u8 c = p[v * kMapPixels + u];
        return c != kBackdrop && c != ink(kPit) && c != ink(kGrassEdge);
    };
    std::vector<u8> edged = p;
    for (int v = 0; v < kMapPixels; ++v)
        for (int u = 0; u < kMapPixels; ++u)
            if (floor_at(u, v) && (!floor_at(u - 1, v) || !floor_at(u + 1, v) || !floor_at(u, v - 1) || !floor_at(u, v + 1)))
                edged[v * kMapPixels + u] = ink(kGrassEdge);
    p = edged;
    const Thing things[] = {
        {300, 0, ink(kCoin), 1},    {400, 0, ink(kCoin), 1},      {500, 0, ink(kCoin), 1},
        {600, 0, ink(kCoin), 1},    {700, 0, ink(kCoin), 1},      {500, -400, ink(kRedCoin), 1},
        {850, 0, ink(kBlock), 1},   {-180, -250, ink(kSign), 1},  {1000, 500, ink(kBomb), 1},
    };
    for (const Thing& t : things) {
        const int cu = static_cast<int>(std::floor(t.x / kUnitsPerPixel)) + kMapPixels / 2;
        const int cv = static_cast<int>(std::floor(t.z / kUnitsPerPixel)) + kMapPixels / 2;
        for (int dv = -t.radius; dv <= t.radius; ++dv)
            for (int du = -t.radius; du <= t.radius; ++du)
                if (cu + du >= 0 && cu + du < kMapPixels && cv + dv >= 0 && cv + dv < kMapPixels)
                    p[(cv + dv) * kMapPixels + cu + du] = t.colour;
    }
    // The star: a plus of five pixels in its edge colour round a bright middle.
    const int su = static_cast<int>(2700 / kUnitsPerPixel) + kMapPixels / 2, sv = kMapPixels / 2;
    for (int d = -2; d <= 2; ++d) {
        p[sv * kMapPixels + su + d] = ink(kStarEdge);
        p[(sv + d) * kMapPixels + su] = ink(kStarEdge);
    }
    p[sv * kMapPixels + su] = ink(kStar);
    p[sv * kMapPixels + su - 1] = p[sv * kMapPixels + su + 1] = ink(kStar);
    p[(sv - 1) * kMapPixels + su] = p[(sv + 1) * kMapPixels + su] = ink(kStar);
    return p;
}

// The picture cut into 8 x 8 characters of 256 colours, character t the
// t-th of the map's rows of characters.
std::vector<u8> characters() {
    const std::vector<u8> p = picture();
    std::vector<u8> chars(64 * kMapTiles * kMapTiles);
    for (int t = 0; t < kMapTiles * kMapTiles; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                chars[64 * t + 8 * y + x] = p[((t / kMapTiles) * 8 + y) * kMapPixels + (t % kMapTiles) * 8 + x];
    return chars;
}

// The layer's map: each entry a character of its own, palette 0.
std::vector<u8> layer_map() {
    std::vector<u8> map;
    for (u32 t = 0; t < kMapTiles * kMapTiles; ++t) {
        map.push_back(static_cast<u8>(t));
        map.push_back(static_cast<u8>(t >> 8));
    }
    return map;
}

// The record: its 44-byte header (the character and palette files, the
// areas, the size constant, the layers' files, their zooms, the areas'
// layer-switch lists), then its lists; offsets are from the record's start.
DemoBytes record() {
    constexpr u32 kAreaRows = 44, kLayerFiles = kAreaRows + 12, kZooms = kLayerFiles + 4, kSwitchLists = kZooms + 4;
    DemoBytes b;
    b.u32v(kCharFile).u32v(kPaletteFile).u32v(1).u32v(kAreaRows).u32v(kSizeConstant);
    b.u32v(1).u32v(kLayerFiles).u32v(1).u32v(kZooms).u32v(kSwitchLists).u32v(0);
    b.u32v(0).u32v(0).u32v(0);  // area 0: its default layer, 0
    b.u16v(kLayerFile).u16v(0);
    b.u16v(kMapZoom).u16v(0);
    b.u32v(0);  // area 0 switches no layer by height
    return b;
}

// The console address a level object's name gives ("ov009@0211xxxx").
u32 address_of(const std::string& name) {
    const std::size_t at = name.find('@');
    return at == std::string::npos ? 0 : static_cast<u32>(std::stoul(name.substr(at + 1), nullptr, 16));
}

}  // namespace

void demo_tables_course_map(DemoSet& set) {
    const u32 at = address_of(set.level(kCourseOverlay, record()));
    DemoBytes records, areas;
    for (u32 n = 0; n < kLevels; ++n) {
        records.u32v(n == kCourseLevel ? at : 0);
        areas.u8v(0);
    }
    set.table("level.minimap_records", records);
    set.table("level.default_areas", areas);
    set.file_at_id(kCharFile, "course_map.chr", lz77_compress(characters()));
    set.file_at_id(kPaletteFile, "course_map.pal", palette());
    set.file_at_id(kLayerFile, "course_map.scr", lz77_compress(layer_map()));
}

// The level overlays: the 51 cartridge overlays ov008..ov059 (all but ov049)
// that the console loads one at a time at 0x021111A0, one per level (level n
// uses overlay n + 8). The host keeps every one resident in a buffer of its own
// in .qvstate, `port_ovNNN_image`, the size of the overlay's console range: the
// image from the game data, then the zero tail.
//
// Per overlay the build generates (from the build tables):
//   load_image_ovNNN(part)  copies the image part of romdata.bin into the buffer;
//   translate_ovNNN(addr)   console address of the range -> host pointer, else null;
//   fixup_ovNNN()           stores buffer + target into buffer + field for every
//                           pair of the overlay's fix-up list;
//   port_ovNNN_fixups       the read-only fix-up block: start word, end word, pairs.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// Where every level overlay starts in the console's memory map.
inline constexpr u32 kLevelOverlayBase = 0x021111A0;

// One pair of a fix-up list, both offsets counted from the image's first byte.
struct OverlayFixupPair {
    u32 field;   // a multiple of 4; the word lies inside the image
    u32 target;  // below the range size; may point into the tail
};

// The read-only fix-up block of one overlay. The overlay's descriptor row points
// at its start and end words.
template <std::size_t N> struct OverlayFixupBlock {
    u32 start;  // kLevelOverlayBase
    u32 end;    // exclusive end of the console range
    OverlayFixupPair pairs[N == 0 ? 1 : N];
};

// What the cartridge fixes of each level overlay: image and tail sizes, the
// range's end and the number of fix-up pairs.
struct LevelOverlayShape {
    int module;        // NNN of ovNNN; the level is module - 8
    u32 image_bytes;   // the overlay file's loaded content
    u32 tail_bytes;    // zero-initialised data after it
    u32 range_end;     // exclusive; range size = range_end - kLevelOverlayBase
    u32 pairs;         // length of the fix-up list
    bool has_syms;     // the module also has a part ovNNN_syms
    constexpr u32 range_size() const { return range_end - kLevelOverlayBase; }
};

inline constexpr LevelOverlayShape kLevelOverlayShapes[] = {
    {8, 2688, 0, 0x02111C20, 25, false},     {9, 10880, 704, 0x02113EE0, 176, true},
    {10, 7008, 128, 0x02112D80, 109, true},  {11, 1472, 0, 0x02111760, 22, false},
    {12, 4864, 96, 0x02112500, 83, true},    {13, 4320, 64, 0x021122C0, 74, true},
    {14, 14240, 160, 0x021149E0, 144, true}, {15, 14272, 416, 0x02114B00, 236, true},
    {16, 15232, 384, 0x02114EA0, 195, true}, {17, 2784, 64, 0x02111CC0, 41, true},
    {18, 10784, 256, 0x02113CC0, 145, true}, {19, 8896, 416, 0x02113600, 141, true},
    {20, 14592, 128, 0x02114B20, 146, true}, {21, 14336, 256, 0x02114AA0, 157, true},
    {22, 13152, 416, 0x021146A0, 245, true}, {23, 3808, 64, 0x021120C0, 42, true},
    {24, 10176, 64, 0x021139A0, 71, true},   {25, 10432, 160, 0x02113B00, 119, true},
    {26, 11520, 224, 0x02113F80, 166, true}, {27, 10816, 320, 0x02113D20, 168, true},
    {28, 1280, 0, 0x021116A0, 20, false},    {29, 12416, 320, 0x02114360, 202, true},
    {30, 19168, 576, 0x02115EC0, 220, true}, {31, 2144, 96, 0x02111A60, 46, true},
    {32, 10400, 224, 0x02113B20, 154, true}, {33, 4896, 96, 0x02112520, 83, true},
    {34, 13440, 704, 0x021148E0, 233, true}, {35, 6848, 128, 0x02112CE0, 87, true},
    {36, 11904, 448, 0x021141E0, 199, true}, {37, 1504, 0, 0x02111780, 15, false},
    {38, 864, 0, 0x02111500, 14, false},     {39, 1856, 32, 0x02111900, 31, true},
    {40, 1408, 0, 0x02111720, 16, false},    {41, 2976, 0, 0x02111D40, 23, false},
    {42, 1088, 0, 0x021115E0, 14, false},    {43, 5184, 320, 0x02112720, 123, true},
    {44, 1248, 32, 0x021116A0, 26, true},    {45, 8160, 256, 0x02113280, 150, true},
    {46, 1344, 0, 0x021116E0, 17, true},     {47, 5184, 320, 0x02112720, 125, true},
    {48, 1888, 0, 0x02111900, 18, false},    {50, 1728, 0, 0x02111860, 16, false},
    {51, 1856, 0, 0x021118E0, 24, false},    {52, 5344, 96, 0x021126E0, 63, true},
    {53, 5056, 0, 0x02112560, 61, false},    {54, 3008, 0, 0x02111D60, 32, false},
    {55, 2496, 32, 0x02111B80, 45, true},    {56, 8800, 64, 0x02113440, 45, true},
    {57, 1408, 0, 0x02111720, 19, false},    {58, 2400, 0, 0x02111B00, 31, true},
    {59, 1920, 0, 0x02111920, 22, false},
};
inline constexpr std::size_t kLevelOverlayCount = sizeof kLevelOverlayShapes / sizeof kLevelOverlayShapes[0];
static_assert(kLevelOverlayCount == 51);

// The shape of overlay ovNNN, or null when it is not a level overlay.
constexpr const LevelOverlayShape* level_overlay_shape(int module) {
    for (const LevelOverlayShape& s : kLevelOverlayShapes)
        if (s.module == module) return &s;
    return nullptr;
}

// One generated level overlay of this build, for code that walks all of them.
struct LevelOverlayImage {
    int module;
    const char* name;  // "ovNNN"
    u8* image;         // port_ovNNN_image
    u32 image_size;    // bytes that load_image copies (the image part's size)
    u32 range_size;    // the buffer's size
    const u32* start_word;
    const u32* end_word;
    const OverlayFixupPair* pairs;
    u32 pair_count;
    void (*load_image)(const u8* part);
    u8* (*translate)(u32 console_address);
    void (*fixup)();
};

// The fix-up pass of one overlay: for every pair in list order, the word at
// image + field receives the 32-bit host address image + target.
void level_overlay_fixup(u8* image, const OverlayFixupPair* pairs, u32 count);

// The level overlays of this build's tables, in module order (none without them).
struct LevelOverlayImages {
    const LevelOverlayImage* rows;
    u32 count;
};
LevelOverlayImages level_overlay_images();

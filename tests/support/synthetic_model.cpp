/*
 * Writes a small three-bone model with two textured squares, and animations to play on it, as the
 * bytes of their files. Blocks are appended one after another, and references between them are
 * offsets from the start of the file. Records that need offsets not yet known get zeroed room
 * first and are filled in once the blocks they point to exist. The animations depend on the
 * model's bone count and on its texture, palette and material names, so a change to those in bmd()
 * must be carried into the other builders. bmd_with_textures() edits the output of bmd() and
 * relies on its header layout.
 */
#include "tests/support/synthetic_model.h"

#include <cstring>

namespace synthetic_model {

namespace {

// Appends values low byte first, whatever the host's byte order: u16(0x7FFF) adds FF, then 7F. The
// wider writers pass their value down uncut, since u8 keeps just the low eight bits. Nothing
// aligns by itself; callers use align() after bytes or strings.
struct Writer {
    Bytes b;
    std::size_t here() const { return b.size(); }
    void align(std::size_t a) {
        while (b.size() % a) b.push_back(0);
    }
    void u8(std::uint32_t v) { b.push_back(std::uint8_t(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    // Overwrites four bytes that must already exist; it never grows the buffer.
    void at32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    }
    std::size_t str(const char* s) {
        const std::size_t at = here();
        for (; *s; ++s) b.push_back(std::uint8_t(*s));
        b.push_back(0);
        return at;
    }
};

// Fixed point with 12 fraction bits, cut toward zero: -0.75 becomes -3072.
std::uint32_t fx(double v) { return std::uint32_t(std::int32_t(v * 4096.0)); }
// x goes in the low half and y in the high half. The mask stops a negative x from spilling its
// sign bits into y: (-2.0, -0.75) gives 0xF400E000. Each coordinate must lie from -8 to just under
// 8 to fit its 16 bits.
std::uint32_t xy(double x, double y) { return (fx(x) & 0xFFFF) | (fx(y) << 16); }

// A square's command list: MTX_RESTORE 0, BEGIN_VTXS quads, four corners with
// texture coordinates (8 x 8 texels), END_VTXS. One command per packed word.
void square(Writer& w, double x0, double x1) {
    const double y0 = -0.75, y1 = 0.75;
    // Texture coordinates count sixteenths of a texel, so tex(8, 8) is 0x00800080.
    auto tex = [&](int s, int t) { return std::uint32_t((s * 16) & 0xFFFF) | std::uint32_t(t * 16) << 16; };
    w.u32(0x14);
    w.u32(0);
    w.u32(0x40);
    w.u32(1);
    const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // t runs against y: the lower corners take 8 and the upper ones 0, which puts the picture's
    // first row at the top edge.
    const int ss[4] = {0, 8, 8, 0}, ts[4] = {8, 8, 0, 0};
    for (int i = 0; i < 4; ++i) {
        w.u32(0x22);
        w.u32(tex(ss[i], ts[i]));
        w.u32(0x23);
        w.u32(xy(xs[i], ys[i]));
        // The vertex command takes two words; this second one holds z, which is 0.
        w.u32(0);
    }
    w.u32(0x41);
}

}  // namespace

// A checkerboard, red where x + y is even. Both textures in bmd() are made from it, so the direct
// and the paletted square carry the same picture.
std::uint16_t texel(int x, int y) { return ((x + y) & 1) ? kBlue : kRed; }

Bytes bmd() {
    Writer w;
    // Room for the header's 15 words, which are written once the offsets are known.
    w.b.assign(0x3C, 0);
    // Bones.
    const std::size_t bones = w.here();
    w.b.resize(bones + 64 * kBones, 0);
    // Display lists: two entries, each one header.
    const std::size_t lists = w.here();
    w.b.resize(lists + 16, 0);
    const std::size_t headers = w.here();
    w.b.resize(headers + 32, 0);
    const std::size_t transforms = w.here();
    // One byte for each display list's header: list 0 uses transform 0, list 1 transform 1.
    w.u8(0);
    w.u8(1);
    w.align(4);
    const std::size_t cmd0 = w.here();
    square(w, -2.0, -0.5);
    // The size is in bytes: a square takes 25 words, so 100.
    const std::size_t cmd0_size = w.here() - cmd0;
    const std::size_t cmd1 = w.here();
    square(w, 0.5, 2.0);
    const std::size_t cmd1_size = w.here() - cmd1;
    // Transform map: transform j -> matrix j.
    const std::size_t map = w.here();
    for (int j = 0; j < kBones; ++j) w.u16(std::uint32_t(j));
    w.align(4);
    // Per-bone lists.
    const std::size_t mat_lists = w.here();
    // Bone i reads its one pair at byte i of both lists, so bone 0 draws list 0 with material 0
    // and bone 1 draws list 1 with material 1.
    w.u8(0);
    w.u8(1);
    const std::size_t dl_lists = w.here();
    w.u8(0);
    w.u8(1);
    w.align(4);
    // Names.
    const char* bone_names[kBones] = {"root", "arm", "tip"};
    std::size_t bone_name[kBones];
    for (int i = 0; i < kBones; ++i) bone_name[i] = w.str(bone_names[i]);
    const std::size_t mat_name[2] = {w.str("direct"), w.str("paletted")};
    const std::size_t tex_name[2] = {w.str("pic_direct"), w.str("pic_pal16")};
    const std::size_t pal_name = w.str("pic_pal16_pl");
    w.align(4);
    // Records of textures, palettes and materials.
    const std::size_t textures = w.here();
    w.b.resize(textures + 40, 0);
    const std::size_t palettes = w.here();
    w.b.resize(palettes + 16, 0);
    const std::size_t materials = w.here();
    w.b.resize(materials + 96, 0);
    const std::size_t base_length = w.here();
    // Texel data: direct colour, then 4 bits per texel, then the palette
    // (index 1 red, index 2 blue).
    const std::size_t direct = w.here();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) w.u16(texel(x, y));
    const std::size_t pal16 = w.here();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; x += 2) {
            // The left texel of each pair goes in the low four bits: row 0 starts red, blue and
            // gives 0x21, row 1 starts blue, red and gives 0x12.
            auto idx = [&](int xx) { return texel(xx, y) == kRed ? 1u : 2u; };
            w.u8(idx(x) | idx(x + 1) << 4);
        }
    const std::size_t palette = w.here();
    w.u16(0);
    // The top bit marks an opaque texel in direct colour and is dropped for palette entries.
    w.u16(kRed & 0x7FFF);
    w.u16(kBlue & 0x7FFF);
    // Fills the palette up to 16 entries, the 32 bytes its record states; the picture uses indices
    // 1 and 2 alone.
    for (int i = 3; i < 16; ++i) w.u16(0x7FFF);

    // Header.
    const std::uint32_t header[15] = {0,
                                      kBones,
                                      std::uint32_t(bones),
                                      2,
                                      std::uint32_t(lists),
                                      2,
                                      std::uint32_t(textures),
                                      1,
                                      std::uint32_t(palettes),
                                      2,
                                      std::uint32_t(materials),
                                      std::uint32_t(map),
                                      0,
                                      0,
                                      std::uint32_t(base_length)};
    // The tables come as a count followed by an offset. bmd_with_textures() rewrites words 5 to 8
    // (bytes 0x14 to 0x23), so their places must stay in step with it.
    for (int i = 0; i < 15; ++i) w.at32(std::size_t(i) * 4, header[i]);
    // Bones: index, name, parent/child/sibling, scale, rotation, translation,
    // pairs, lists, flags.
    struct BoneRow {
        std::int16_t parent, child, sibling;
        std::int32_t tx;
        std::uint32_t pairs;
    };
    // Links are steps relative to the bone itself, and 0 means none. Bone 1's parent -1 and bone
    // 2's parent -2 both lead to bone 0, and bone 1's sibling 1 leads to bone 2, so arm and tip
    // hang side by side under root.
    const BoneRow rows[kBones] = {{0, 1, 0, 0, 1}, {-1, 0, 1, kBone1X, 1}, {-2, 0, 0, 0, 0}};
    for (int i = 0; i < kBones; ++i) {
        const std::size_t r = bones + std::size_t(i) * 64;
        w.b[r] = std::uint8_t(i);
        w.at32(r + 4, std::uint32_t(bone_name[i]));
        // The 16-bit casts keep a negative parent out of the child's half: bone 1 gives
        // 0x0000FFFF.
        const std::uint32_t links = std::uint16_t(rows[i].parent) | std::uint32_t(std::uint16_t(rows[i].child)) << 16;
        w.at32(r + 8, links);
        w.at32(r + 12, std::uint16_t(rows[i].sibling));
        for (int k = 0; k < 3; ++k) w.at32(r + 0x10 + std::size_t(k) * 4, 4096);
        w.at32(r + 0x24, std::uint32_t(rows[i].tx));
        w.at32(r + 0x30, rows[i].pairs);
        // Bone 2 draws nothing, so its list offsets stay zero; the lists hold bytes for the first
        // two bones only.
        if (rows[i].pairs) {
            w.at32(r + 0x34, std::uint32_t(mat_lists + std::size_t(i)));
            w.at32(r + 0x38, std::uint32_t(dl_lists + std::size_t(i)));
        }
    }
    // Display lists.
    for (int i = 0; i < 2; ++i) {
        w.at32(lists + std::size_t(i) * 8, 1);
        w.at32(lists + std::size_t(i) * 8 + 4, std::uint32_t(headers + std::size_t(i) * 16));
        const std::size_t h = headers + std::size_t(i) * 16;
        w.at32(h, 1);
        w.at32(h + 4, std::uint32_t(transforms + std::size_t(i)));
        w.at32(h + 8, std::uint32_t(i ? cmd1_size : cmd0_size));
        w.at32(h + 12, std::uint32_t(i ? cmd1 : cmd0));
    }
    // Textures: 8 x 8 (size codes 0), direct colour (7) and 16 colours (3).
    const std::uint32_t formats[2] = {7, 3};
    const std::size_t data[2] = {direct, pal16};
    // Bytes of texel data for 64 texels: two bytes each in direct colour, half a byte each with 16
    // colours.
    const std::uint32_t sizes[2] = {128, 32};
    for (int i = 0; i < 2; ++i) {
        const std::size_t t = textures + std::size_t(i) * 20;
        w.at32(t, std::uint32_t(tex_name[i]));
        w.at32(t + 4, std::uint32_t(data[i]));
        w.at32(t + 8, sizes[i]);
        w.at32(t + 12, 8 | 8 << 16);
        w.at32(t + 16, formats[i] << 26);
    }
    w.at32(palettes, std::uint32_t(pal_name));
    w.at32(palettes + 4, std::uint32_t(palette));
    w.at32(palettes + 8, 32);
    // Materials: texture i, palette -1 / 0, scale 1, both faces, alpha 31,
    // white diffuse as the vertex colour.
    for (int i = 0; i < 2; ++i) {
        const std::size_t m = materials + std::size_t(i) * 48;
        w.at32(m, std::uint32_t(mat_name[i]));
        w.at32(m + 4, std::uint32_t(i));
        w.at32(m + 8, i ? 0u : 0xFFFFFFFFu);
        w.at32(m + 12, 4096);
        w.at32(m + 16, 4096);
        w.at32(m + 36, 0x001F00C0);
        w.at32(m + 40, 0x8000 | 0x7FFF);
    }
    return w.b;
}

// Each channel names an index into the value table of its kind. A channel that is not animated
// stays on that one value, while an animated one has a run of `frames` values starting there. Only
// bone 1 moves, turning about y and sliding along x.
Bytes bca(int frames, std::uint16_t turn_step, std::int32_t x_start, std::int32_t x_step) {
    Writer w;
    w.b.assign(0x18, 0);
    // Values: scales [4096]; rotations [0, then bone 1's per frame]; translations
    // [0, kBone1X, then bone 1's x per frame].
    const std::size_t scales = w.here();
    w.u32(4096);
    const std::size_t rotations = w.here();
    w.u16(0);
    // Angles wrap at 12 bits: with a step of 0x400, frame 5 gives 0x1400, stored as 0x400.
    for (int f = 0; f < frames; ++f) w.u16(std::uint16_t(f * turn_step) & 0xFFF);
    // The table holds frames + 1 half-words, so an even frame count needs padding before the
    // 32-bit translations: 4 frames take 10 bytes, padded to 12.
    w.align(4);
    const std::size_t translations = w.here();
    w.u32(0);
    w.u32(std::uint32_t(kBone1X));
    for (int f = 0; f < frames; ++f) w.u32(std::uint32_t(x_start + f * x_step));
    const std::size_t channels = w.here();
    for (int b = 0; b < kBones; ++b) {
        // Channels 0 to 2 are scale, 3 to 5 rotation and 6 to 8 translation. Index 0 of each table
        // is the resting value (4096 or 0), which the channels left alone share.
        for (int c = 0; c < 9; ++c) {
            std::uint32_t animated = 0, first = 0;
            if (b == 1 && c == 4) animated = 1, first = 1;   // rotation y
            // Starts at 2 because the translation table opens with 0 and kBone1X.
            if (b == 1 && c == 6) animated = 1, first = 2;   // translation x
            w.u8(0);
            w.u8(animated);
            w.u16(first);
        }
    }
    w.at32(0, kBones | std::uint32_t(frames) << 16);
    w.at32(8, std::uint32_t(scales));
    w.at32(12, std::uint32_t(rotations));
    w.at32(16, std::uint32_t(translations));
    w.at32(20, std::uint32_t(channels));
    return w.b;
}

// Over 4 frames, picture 0 shows from frame 0 and picture 1 from frame 2.
Bytes btp() { return btp_changes(4, {{0, 0}, {2, 1}}); }

Bytes btp_changes(std::uint16_t frame_count, const std::vector<BtpChange>& changes) {
    // Later blocks are held as offsets, not pointers, because growing the vector can move its
    // storage.
    Bytes b(0x24, 0);
    auto put16 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto str = [&](const char* s) {
        const std::uint32_t at = std::uint32_t(b.size());
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return at;
    };
    // A list of one u16 a change, padded to whole words.
    auto list = [&](auto value) {
        const std::uint32_t at = std::uint32_t(b.size());
        // Rounds up to whole words so the next block stays aligned: 3 changes take 6 bytes, padded
        // to 8, and 2 changes take 4 as they are.
        b.resize(b.size() + (2 * changes.size() + 3) / 4 * 4, 0);
        for (std::size_t k = 0; k < changes.size(); ++k) put16(at + 2 * std::uint32_t(k), value(changes[k]));
        return at;
    };
    const std::uint32_t n_direct = str("pic_direct"), n_pal = str("pic_pal16"), n_plt = str("pic_pal16_pl"),
                        n_mat = str("direct");
    while (b.size() % 4) b.push_back(0);
    const std::uint32_t textures = std::uint32_t(b.size());
    b.resize(b.size() + 16, 0);
    // The order is the reverse of bmd()'s textures: picture 0 is pic_pal16 and picture 1
    // pic_direct. A reader that matched by position instead of by name would show the wrong one.
    put32(textures + 4, n_pal);
    put32(textures + 12, n_direct);
    const std::uint32_t palettes = std::uint32_t(b.size());
    b.resize(b.size() + 8, 0);
    put32(palettes + 4, n_plt);
    const std::uint32_t frames = list([](const BtpChange& c) { return c.frame; });
    const std::uint32_t tex_list = list([](const BtpChange& c) { return c.picture; });
    // The file has one palette, so each change names palette 0, even one to the direct-colour
    // picture.
    const std::uint32_t pal_list = list([](const BtpChange&) { return std::uint16_t(0); });
    const std::uint32_t materials = std::uint32_t(b.size());
    b.resize(b.size() + 12, 0);
    put16(materials, 0xFFFF);
    put32(materials + 4, n_mat);
    put16(materials + 8, std::uint32_t(changes.size()));
    put16(materials + 10, 0);
    put16(0, frame_count);
    put16(2, 2);
    put32(4, textures);
    put16(8, 1);
    put32(0x0C, palettes);
    put32(0x10, frames);
    put32(0x14, tex_list);
    put32(0x18, pal_list);
    put16(0x1C, 1);
    put32(0x20, materials);
    return b;
}

Bytes bta(std::uint16_t frames, const char* material) {
    // A record is 8 bytes of head and five 4-byte channels, 28 in all, so values start at 52, the
    // name at 84, and the file ends at 100.
    const std::uint32_t records = 0x18, values = records + 28, name = values + 32;
    Bytes b(name + 16, 0);
    auto put16 = [&](std::uint32_t at, std::uint16_t w) { std::memcpy(&b[at], &w, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t w) { std::memcpy(&b[at], &w, 4); };
    put16(0, frames);
    put32(4, values);        // scales
    put32(8, values + 8);    // rotations
    put32(12, values + 12);  // translations
    put16(0x10, 1);
    put32(0x14, records);
    put16(records, 0xFFFF);
    put32(records + 4, name);
    for (int c = 0; c < 5; ++c) put16(records + 8 + c * 4, 1);  // one value each
    // A channel is a count followed by a first index. Channel 1 points at index 1 and so reads
    // 2048, half size, while channel 0 keeps 4096; the rotation and translation values stay zero.
    put16(records + 8 + 1 * 4 + 2, 1);                          // scale t: the second scale
    put32(values, 4096);
    put32(values + 4, 2048);
    // Sixteen bytes are set aside, so `material` may have at most 15 characters before its ending
    // zero.
    std::strcpy(reinterpret_cast<char*>(&b[name]), material);
    return b;
}

// One record of 60 bytes: 8 of head, then 13 channels of 4. Channels 0 to 11 are constant, each on
// the value with its own number; channel 12 is animated from value 3.
Bytes bma() {
    Bytes b(0x10 + 60 + 16, 0);
    const std::uint32_t values = 0x10 + 60;
    auto put32 = [&](std::uint32_t at, std::uint32_t w) { std::memcpy(&b[at], &w, 4); };
    put32(4, values);
    put32(8, 1);
    put32(12, 0x10);
    b[0x10] = 1;  // material index 1
    for (int k = 0; k < 13; ++k) {
        b[0x10 + 8 + k * 4 + 2] = std::uint8_t(k == 12 ? 3 : k);  // first value index
        b[0x10 + 8 + k * 4 + 1] = k == 12 ? 1 : 0;
    }
    // Each value equals its index, so a result shows directly which index was read.
    for (int i = 0; i < 16; ++i) b[values + i] = std::uint8_t(i);
    return b;
}

// Gives the model `n` copies of its paletted texture and of its palette, in new tables at the end
// of the file. The old tables stay in place but the header no longer points to them. The materials
// are left alone and still name textures 0 and 1, so `n` must be at least 2 for both to stay in
// range.
Bytes bmd_with_textures(std::uint32_t n) {
    Bytes b = bmd();
    auto get32 = [&](std::size_t at) {
        std::uint32_t w;
        std::memcpy(&w, &b[at], 4);
        return w;
    };
    auto put32 = [&](std::size_t at, std::uint32_t w) { std::memcpy(&b[at], &w, 4); };
    const std::uint32_t textures = get32(0x18), palettes = get32(0x20);
    // Copied out first, because inserting into a vector from its own range is not allowed. Bytes
    // 20 to 39 are the second texture record, the paletted one.
    const Bytes texture(b.begin() + textures + 20, b.begin() + textures + 40);
    const Bytes palette(b.begin() + palettes, b.begin() + palettes + 16);
    while (b.size() % 4) b.push_back(0);
    const std::uint32_t new_textures = std::uint32_t(b.size());
    for (std::uint32_t i = 0; i < n; ++i) b.insert(b.end(), texture.begin(), texture.end());
    const std::uint32_t new_palettes = std::uint32_t(b.size());
    for (std::uint32_t i = 0; i < n; ++i) b.insert(b.end(), palette.begin(), palette.end());
    put32(0x14, n);
    put32(0x18, new_textures);
    put32(0x1C, n);
    put32(0x20, new_palettes);
    return b;
}

}  // namespace synthetic_model

// HD texture packs: the content key, the pack index, loading and scaling of
// replacement pictures, the dump with its index table, capture and statistics.
#include "render/texture/hd_textures.h"

#include <stb_image_write.h>
#include <xxhash.h>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/env.h"
#include "platform/paths.h"
#include "render/picture/picture_file.h"


namespace {

// Finds replacement pictures for textures by content. A texture's size, format, texels and palette
// are hashed into a 64-bit key, and that key in hex is the picture's file name in a pack or a
// dump. hdtex_init reads the environment and indexes the pack, hdtex_load decodes and scales a
// picture on demand, and hdtex_dump writes textures out under the same names. All of them share
// one HdState. The index table's rows come from the last key computed, so a texture's key must be
// computed right before its dump.
constexpr u32 kImageSize = 0x80000;
// Both sizes are powers of two, which hdtex_hash_window needs for its wrap by mask.
constexpr u32 kPaletteSize = 0x20000;

// Facts about the texture hashed last, filled in by hdtex_texture_key_in while the index table is
// on and written out by hdtex_dump.
struct Details {
    int format = 0, s = 0, t = 0, width = 0, height = 0;
    u32 texel_offset = 0, palette_offset = 0;
    u32 colour0 = 0, teximage = 0, pltt = 0, texel_bytes = 0;
    u64 alt = 0;
};

struct HdState {
    bool log = false;
    bool enabled = false;
    std::string folder;
    // Keys found as file names in the pack folder; the files themselves are opened on load.
    std::set<u64> index;
    // Paths given one by one; hdtex_load looks here before the pack.
    std::map<u64, std::string> registered;
    std::string dump_folder;
    bool dumping = false;
    std::set<u64> dumped;
    std::string index_path;
    std::set<u64> indexed_rows;
    bool index_on = false;
    Details last;
    HdTexStats stats;
    bool summary_hooked = false;
};

HdState& st() {
    static HdState s;
    return s;
}

// Reads a fixed address, so the key functions without pointer arguments work just where that range
// is mapped. The palette lies 0x80000 bytes further on, directly behind the image.
const u8* console_image() { return reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(0x06800000u)); }
const u8* console_palette() { return reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(0x06880000u)); }

// For a 64x32 texture format 7 takes 4096 bytes, format 3 takes 1024 and format 2 takes 512.
u32 texel_bytes_of(int format, u32 w, u32 h) {
    switch (format) {
    case 1: case 4: case 6: return w * h;
    case 2: case 5: return w * h / 4;
    case 3: return w * h / 2;
    case 7: return w * h * 2;
    default: return 0;
    }
}

// Formats 5 and 7 give 0: the first has its palette hashed separately, the second has none hashed.
u32 palette_bytes_of(int format) {
    switch (format) {
    case 1: return 64;
    case 2: return 8;
    case 3: return 32;
    case 4: return 512;
    case 6: return 16;
    default: return 0;
    }
}

// The base counts in steps of 8 bytes for format 2 and 16 for the others.
u32 palette_offset_raw(int format, u32 pltt_base) { return pltt_base * (format == 2 ? 8u : 16u); }

u32 paladdr_column(int format, u32 pltt_base) {
    const u32 p = palette_offset_raw(format, pltt_base);
    // Formats 5 and 7 keep the unwrapped offset in the table. For format 4 a base of 0x2001 gives
    // 0x20010, which wraps to 0x10.
    return format == 5 || format == 7 ? p : p % kPaletteSize;
}

// r must be 1 to 63, since shifting a 64-bit value by 64 is undefined.
u64 rotl64(u64 v, int r) { return v << r | v >> (64 - r); }

// Writes the bytes in a fixed order so that the hash does not depend on the host's.
void put_le32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

// Accepts exactly 16 hex digits followed by .png or .PNG, and sets the key just on success.
bool hex_name(const std::string& name, u64* key) {
    if (name.size() != 20) return false;
    const std::string ext = name.substr(16);
    if (ext != ".png" && ext != ".PNG") return false;
    u64 k = 0;
    for (int i = 0; i < 16; ++i) {
        const char c = name[static_cast<std::size_t>(i)];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        k = k << 4 | static_cast<u64>(d);
    }
    *key = k;
    return true;
}

void summary() {
    const HdState& s = st();
    const HdTexStats& t = s.stats;
    std::fprintf(stderr,
                 "[hdtex] SUMMARY pack=%d hashed=%d replaced=%d missing=%d load_failed=%d dumped=%d worst_load=%.2fms (%016llx %dx%d) total_load=%.2fms held=%llu bytes\n",
                 static_cast<int>(s.index.size()), static_cast<int>(t.hashed), static_cast<int>(t.replaced),
                 static_cast<int>(t.missing), static_cast<int>(t.load_failed), static_cast<int>(t.dumped),
                 t.worst_ms, static_cast<unsigned long long>(t.worst_key), t.worst_w, t.worst_h, t.total_ms,
                 static_cast<unsigned long long>(t.held_bytes));
    std::fflush(stderr);
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

u64 hdtex_hash_window(const u8* base, u32 size, u32 offset, u32 length, u64 seed) {
    if (!base || size == 0) return seed;
    u64 h = seed;
    // The mask works as a remainder because size is a power of two.
    u32 at = offset & (size - 1);
    while (length > 0) {
        // A window that runs past the end goes on at the start: with size 0x80000, offset 0x7FFF0
        // and length 0x20, 16 bytes are hashed at the end and 16 at the front. The first hash
        // seeds the second. A length of 0 returns the seed.
        const u32 run = size - at < length ? size - at : length;
        h = XXH64(base + at, run, h);
        length -= run;
        at = 0;
    }
    return h;
}

u64 hdtex_texture_key_in(const u8* image, const u8* palette, u32 tp, u32 pb) {
    const int format = static_cast<int>((tp >> 26) & 7);
    // Format 0 yields key 0 and is not counted as hashed.
    if (format == 0) return 0;
    const int s = static_cast<int>((tp >> 20) & 7), t = static_cast<int>((tp >> 23) & 7);
    // Sizes run from 8 to 1024 in powers of two.
    const u32 w = 8u << s, hgt = 8u << t;
    const u32 colour0 = (tp >> 29) & 1;
    const u32 texoff = (tp & 0xFFFF) * 8;
    const u32 tbytes = texel_bytes_of(format, w, hgt);
    // The header goes in first so that equal texels read with another size or format get another
    // key.
    u8 head[16];
    put_le32(head, static_cast<u32>(format));
    put_le32(head + 4, w);
    put_le32(head + 8, hgt);
    put_le32(head + 12, colour0);
    u64 h = XXH64(head, sizeof head, 0);
    h = hdtex_hash_window(image, kImageSize, texoff, tbytes, h);
    if (format == 5) {
        // Format 5 keeps a second table at half the texel offset from 0x20000, with two bytes for
        // every 4x4 block.
        const u32 index_at = 0x20000 + texoff / 2;
        h = hdtex_hash_window(image, kImageSize, index_at, w * hgt / 8, h);
        const u32 blocks = w * hgt / 16;
        // Collects the 8 palette bytes each block points to, so changes elsewhere in the palette
        // leave the key alone.
        std::vector<u8> gathered(static_cast<std::size_t>(blocks) * 8, 0);
        for (u32 i = 0; i < blocks; ++i) {
            const u32 o0 = (index_at + 2 * i) % kImageSize, o1 = (index_at + 2 * i + 1) % kImageSize;
            const u32 entry = image[o0] | static_cast<u32>(image[o1]) << 8;
            // The low 14 bits count in steps of 4 bytes: base 1 and entry 0x4003 give 16 + 12 =
            // 28, so bytes 28 to 35 are taken.
            const u32 p = pb * 16 + (entry & 0x3FFF) * 4;
            for (u32 k = 0; k < 8; ++k) {
                const u32 at = p + k;
                // Past the palette's end zeros are used, unlike the wrapping windows.
                gathered[static_cast<std::size_t>(i) * 8 + k] = at < kPaletteSize ? palette[at] : 0;
            }
        }
        h = XXH64(gathered.data(), gathered.size(), h);
    } else if (format != 7) {
        h = hdtex_hash_window(palette, kPaletteSize, palette_offset_raw(format, pb), palette_bytes_of(format), h);
    }
    HdState& state = st();
    // Counts calls, so the same texture hashed twice counts twice.
    ++state.stats.hashed;
    // The second name costs another pass over the texels, so it is worked out just when the table
    // wants it.
    if (state.index_on) {
        Details& d = state.last;
        d.format = format;
        d.s = s;
        d.t = t;
        d.width = static_cast<int>(w);
        d.height = static_cast<int>(hgt);
        d.texel_offset = texoff;
        d.palette_offset = paladdr_column(format, pb);
        d.colour0 = colour0;
        d.teximage = tp;
        d.pltt = pb;
        d.texel_bytes = tbytes;
        d.alt = hdtex_alt_name_in(image, palette, tp, pb);
    }
    return h;
}

// Builds the legacy_name column. Texels, palette and block table are hashed separately from seed
// 0, then joined by XOR with different rotations so that equal parts do not cancel out.
u64 hdtex_alt_name_in(const u8* image, const u8* palette, u32 tp, u32 pb) {
    const int format = static_cast<int>((tp >> 26) & 7);
    if (format < 1 || format > 7) return 0;
    const u64 s = (tp >> 20) & 7, t = (tp >> 23) & 7;
    const u32 w = 8u << s, hgt = 8u << t;
    const u32 texoff = (tp & 0xFFFF) * 8;
    const u64 T = hdtex_hash_window(image, kImageSize, texoff, texel_bytes_of(format, w, hgt), 0);
    u64 P = 0, I = 0;
    if (format == 5) {
        // The block table's half depends on the texel offset: 0x48000 gives 0x4000 here and
        // 0x34000 as the final place.
        const u32 half = (texoff / 2) & 0xFFFE;
        const u32 at = (texoff < 0x40000 ? 0x20000u : 0x30000u) + half;
        I = hdtex_hash_window(image, kImageSize, at, w * hgt / 8, 0);
        // Takes 64 KiB from the base whether used or not, so this name can change where the key
        // does not.
        P = hdtex_hash_window(palette, kPaletteSize, pb * 16, 0x10000, 0);
    } else if (format != 7) {
        P = hdtex_hash_window(palette, kPaletteSize, palette_offset_raw(format, pb), palette_bytes_of(format), 0);
    }
    // Puts the format at bit 56, s at bit 48 and t at bit 40.
    const u64 tag = (static_cast<u64>(format) << 24 | s << 16 | t << 8) << 32;
    return T ^ rotl64(P, 31) ^ rotl64(I, 17) ^ tag;
}

u64 hdtex_texture_key(u32 tp, u32 pb) { return hdtex_texture_key_in(console_image(), console_palette(), tp, pb); }
u64 hdtex_alt_name(u32 tp, u32 pb) { return hdtex_alt_name_in(console_image(), console_palette(), tp, pb); }

void hdtex_init(int enabled, const char* folder) {
    HdState& s = st();
    s.log = env_present("VORNAX_HD_TEXTURES_LOG");
    // The cap leaves room in hdtex_load's 1100-byte buffer for the slash, 16 digits and extension.
    s.folder = folder ? std::string(folder).substr(0, 1023) : std::string();
    s.enabled = enabled != 0 && !s.folder.empty();
    const char* dump = env_get("VORNAX_HD_TEXTURES_DUMP");
    // Dumping is switched on by its own variable and works without a pack.
    if (dump && *dump) {
        s.dump_folder = dump;
        make_dir(s.dump_folder);
        s.dumping = true;
        s.dumped.clear();
    }
    const char* index = env_get("VORNAX_HD_TEXTURES_INDEX");
    if (index && *index) {
        s.index_path = index;
        s.index_on = true;
        s.indexed_rows.clear();
    }
    if (s.enabled) {
        if (!dir_exists(s.folder)) {
            std::printf("[hdtex] no pack at %s\n", s.folder.c_str());
        } else {
            for (const std::string& name : list_folder(s.folder)) {
                u64 key;
                if (hex_name(name, &key)) s.index.insert(key);
            }
            std::printf("[hdtex] pack %s: %d texture(s) indexed\n", s.folder.c_str(), static_cast<int>(s.index.size()));
        }
    }
    if (s.log) {
        std::printf("[hdtex] enabled=%d pack=%s indexed=%d dump=%s\n", s.enabled ? 1 : 0, s.folder.c_str(),
                    s.index.empty() ? 0 : 1, s.dumping ? s.dump_folder.c_str() : "(off)");
        if (!s.summary_hooked) {
            s.summary_hooked = true;
            // st() was first called before this, so its state is destroyed after the summary has
            // run at exit.
            std::atexit(summary);
        }
    }
    std::fflush(stdout);
}

void hdtex_register_replacement(u64 key, const char* path) {
    if (!path || !*path) return;
    // Registering the same key again replaces the earlier path.
    st().registered[key] = path;
}

void hdtex_register_replacement(const TextureReplacement& r) { hdtex_register_replacement(r.key, r.file.c_str()); }

bool hdtex_active() {
    const HdState& s = st();
    // An enabled pack with no usable files does not count as active.
    return s.dumping || !s.index.empty() || !s.registered.empty();
}

void hdtex_dump(u64 key, int width, int height, const u32* words) {
    HdState& s = st();
    if (!s.dumping || width <= 0 || height <= 0 || !words) return;
    // The key is noted before the write, so a failed write is not tried again during this capture.
    if (!s.dumped.insert(key).second) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<u8> rgba(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const u32 c = words[i];
        // The words hold alpha in the top byte, while the PNG writer wants red first: 0x80FF0010
        // becomes FF 00 10 80.
        rgba[i * 4 + 0] = static_cast<u8>(c >> 16);
        rgba[i * 4 + 1] = static_cast<u8>(c >> 8);
        rgba[i * 4 + 2] = static_cast<u8>(c);
        rgba[i * 4 + 3] = static_cast<u8>(c >> 24);
    }
    char path[1200];
    std::snprintf(path, sizeof path, "%s/%016llx.png", s.dump_folder.c_str(), static_cast<unsigned long long>(key));
    if (stbi_write_png(path, width, height, 4, rgba.data(), width * 4)) ++s.stats.dumped;
    if (s.index_on && s.indexed_rows.insert(key).second) {
        std::FILE* f = std::fopen(s.index_path.c_str(), "ab");
        if (!f) return;
        // The key was inserted just above, so a size of 1 means this is the first row and the
        // column names go ahead of it.
        if (s.indexed_rows.size() == 1)
            std::fputs("name\tw\th\tfmt\tcolor0\tteximage\tplttbase\taddr\ttexsize\tpaladdr\tlegacy_name\n", f);
        const Details& d = s.last;
        std::fprintf(f, "%016llx\t%d\t%d\t%u\t%u\t%08x\t%04x\t%05x\t%u\t%05x\t%016llx\n",
                     static_cast<unsigned long long>(key), d.width, d.height, static_cast<unsigned>(d.format), d.colour0,
                     d.teximage, d.pltt, d.texel_offset, d.texel_bytes, d.palette_offset,
                     static_cast<unsigned long long>(d.alt));
        std::fclose(f);
    }
}

// Returns the scale from 1 to 8 and fills out with scaled width times scaled height words, or
// returns 0 when no picture can be used.
int hdtex_load(u64 key, int width, int height, std::vector<u32>* out) {
    if (width <= 0 || height <= 0 || !out) return 0;
    HdState& s = st();
    std::string path;
    auto reg = s.registered.find(key);
    if (reg != s.registered.end()) {
        path = reg->second;
    } else if (s.index.count(key)) {
        char buf[1100];
        std::snprintf(buf, sizeof buf, "%s/%016llx.png", s.folder.c_str(), static_cast<unsigned long long>(key));
        path = buf;
    } else {
        ++s.stats.missing;
        return 0;
    }
    const double t0 = now_ms();
    // The picture is outside input: its header's size and its data are looked
    // at before any pixel is decoded (picture_check), and a picture larger than
    // any texture at the largest scale is refused instead of being decoded.
    PictureLimits limits;
    limits.max_side = kHdMaxPictureSide;
    std::vector<u8> bytes;
    std::string why;
    int pw = 0, ph = 0;
    const bool read = picture_read_file(path.c_str(), kHdMaxPictureFile, &bytes);
    // A file whose header does not even read is one that would not load.
    if (read && !picture_check(bytes.data(), bytes.size(), limits, &pw, &ph, &why) && pw > 0 && ph > 0) {
        ++s.stats.load_failed;
        // Picks the message: too large, or the reason picture_check gave.
        if (pw > kHdMaxPictureSide || ph > kHdMaxPictureSide)
            std::printf("[hdtex] %016llx: PNG refused, %dx%d is larger than %dx%d (%s)\n",
                        static_cast<unsigned long long>(key), pw, ph, kHdMaxPictureSide, kHdMaxPictureSide,
                        path.c_str());
        else
            std::printf("[hdtex] %016llx: PNG refused, %s (%s)\n", static_cast<unsigned long long>(key), why.c_str(),
                        path.c_str());
        std::fflush(stdout);
        return 0;
    }
    PictureRgba picture;
    // Reached when the file could not be read, its header gave no size, or its pixels fail to
    // decode.
    if (!read || !picture_decode(bytes.data(), bytes.size(), limits, &picture)) {
        ++s.stats.load_failed;
        std::printf("[hdtex] %016llx: PNG would not load (%s)\n", static_cast<unsigned long long>(key), path.c_str());
        std::fflush(stdout);
        return 0;
    }
    // Frees the file's bytes before the output buffer, which may be large, is filled.
    bytes = {};
    pw = picture.width();
    ph = picture.height();
    // The smaller whole ratio of the two sides, at least 1 and at most 8. A 256x128 picture for a
    // 64x64 texture gives min(4, 2) = 2, so the result is 128x128 and the picture is resampled to
    // fit.
    int scale = std::min(std::max(1, pw / width), std::max(1, ph / height));
    if (scale > 8) scale = 8;
    // Widened before multiplying so that the products do not overflow an int.
    const u64 ow = static_cast<u64>(width) * static_cast<u64>(scale);
    const u64 oh = static_cast<u64>(height) * static_cast<u64>(scale);
    out->assign(static_cast<std::size_t>(ow * oh), 0);
    auto word = [&](u64 px, u64 py) { return picture.argb(static_cast<long long>(px), static_cast<long long>(py)); };
    if (static_cast<u64>(pw) == ow && static_cast<u64>(ph) == oh) {
        for (u64 y = 0; y < oh; ++y)
            for (u64 x = 0; x < ow; ++x) (*out)[static_cast<std::size_t>(y * ow + x)] = word(x, y);
    } else {
        for (u64 y = 0; y < oh; ++y) {
            // Nearest sampling, rounded down: a picture 256 high for an output of 128 takes row 10
            // for row 5.
            const u64 py = std::min<u64>(y * static_cast<u64>(ph) / oh, static_cast<u64>(ph) - 1);
            for (u64 x = 0; x < ow; ++x) {
                const u64 px = std::min<u64>(x * static_cast<u64>(pw) / ow, static_cast<u64>(pw) - 1);
                (*out)[static_cast<std::size_t>(y * ow + x)] = word(px, py);
            }
        }
    }
    picture.reset();
    // Covers reading, checking, decoding and scaling.
    const double ms = now_ms() - t0;
    HdTexStats& t = s.stats;
    t.total_ms += ms;
    if (ms > t.worst_ms) {
        t.worst_ms = ms;
        t.worst_key = key;
        t.worst_w = pw;
        t.worst_h = ph;
    }
    ++t.replaced;
    // Counted in 64 bits: a large pack held through a long session passes 4 GiB.
    t.held_bytes += ow * oh * 4;
    std::printf("[hdtex] %016llx %dx%d -> %dx%d scale %d (%.2f ms)\n", static_cast<unsigned long long>(key), width,
                height, pw, ph, scale, ms);
    std::fflush(stdout);
    return scale;
}

void hdtex_set_capture(const char* folder, bool on) {
    HdState& s = st();
    if (!on) {
        // The folder and the list of written keys stay as they are.
        s.dumping = false;
        return;
    }
    if (!folder || !*folder) return;
    s.dump_folder = folder;
    // A new capture writes textures again that an earlier one had already written.
    s.dumped.clear();
    make_dir(s.dump_folder);
    s.dumping = true;
}

HdTexStats hdtex_stats() {
    HdTexStats t = st().stats;
    // The pack's size is read from the index at the moment of asking, not counted along the way.
    t.indexed = st().index.size();
    return t;
}

void hdtex_reset_for_test() {
    HdState& s = st();
    // An exit handler cannot be taken back, so the flag outlives the reset and keeps the summary
    // from being hooked twice.
    const bool hooked = s.summary_hooked;
    s = HdState{};
    s.summary_hooked = hooked;
}

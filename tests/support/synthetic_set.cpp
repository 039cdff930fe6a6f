#include "tests/support/synthetic_set.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "hosting/modules/level_overlay.h"
#include "hosting/romdata/sha256.h"
#include "tests/support/demo_set.h"

namespace {

u8 pattern(u64 seed, u64 k) {
    u64 x = k * 0x9E3779B97F4A7C15ull + seed * 0xD1B54A32D192ED03ull + 1;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return u8(x);
}

constexpr u64 kOv009Image = 10880;
// Level 2's, level 16's and level 22's overlays, of the game's size.
const u64 kOv010Image = level_overlay_shape(10)->image_bytes;
const u64 kOv024Image = level_overlay_shape(24)->image_bytes;
const u64 kOv030Image = level_overlay_shape(30)->image_bytes;

struct SourceSpec {
    const char* name;
    u64 size;
    u64 seed;
};
// The made-up cartridge. Main-program objects lie at console address
// 0x02000000 + source offset, so their names match their source offsets.
// Overlay 0 is the demo's path table (DemoSet::overlay0); level overlays 9,
// 10, 24 and 30 are images of the game's size, where the demo's course, its
// second level, the desert course's pyramid and the heavy course lie; the
// versus overlay 75 reaches as far as the demo's rows of it.
const SourceSpec kSources[] = {
    {"arm9", 0x8F100, 9}, {"ov000", 0, 100}, {"ov001", 0x100, 101}, {"ov002", 0x200, 102},
    {"ov008", 0x400, 108}, {"ov009", kOv009Image, 109}, {"ov010", kOv010Image, 110},
    {"ov024", kOv024Image, 124}, {"ov030", kOv030Image, 130}, {"ov075", 0, 175},
};
static_assert(sizeof kSources / sizeof kSources[0] == DemoSet::kOverlayFiles + 1);

// A source image reaches as far as the demo's objects in it do.
u64 source_size(const SourceSpec& spec) {
    u64 size = spec.size;
    for (const DemoObject& o : demo_set().objects())
        if (o.source == spec.name) size = std::max<u64>(size, o.source_offset + o.bytes.size());
    return size;
}

std::vector<u8> make_source(const SourceSpec& spec) {
    if (std::string(spec.name) == "ov000") return demo_set().overlay0();
    const u64 size = source_size(spec);
    std::vector<u8> image(size);
    for (u64 k = 0; k < size; ++k) image[k] = pattern(spec.seed, k);
    if (std::string(spec.name) == "arm9") {
        // Two main-program objects that are all zero on the cartridge: the first
        // two bytes of the object-message table and an 8-byte profile.
        for (u64 k = 0x8EEEC; k < 0x8EEEE; ++k) image[k] = 0;
        for (u64 k = 0x754D0; k < 0x754D8; ++k) image[k] = 0;
        // The boot scene's profile record: no factory word, scene id 0, both
        // priorities 0.
        for (u64 k = 0x754E0; k < 0x754E8; ++k) image[k] = 0;
        // The download-play scene's: scene id 360 (little-endian), zeros
        // otherwise.
        for (u64 k = 0x754E8; k < 0x754F0; ++k) image[k] = 0;
        image[0x754EC] = 360 & 0xFF;
        image[0x754ED] = 360 >> 8;
    }
    if (std::string(spec.name) == "ov002") {
        // The title scene's profile record: no factory word yet (the host
        // writes its own), scene id 1, both priorities 0, and zeros after.
        for (u64 k = 0x10; k < 0x20; ++k) image[k] = 0;
        image[0x14] = 1;
    }
    // The demo's tables, and what it puts into objects of the base layout.
    for (const DemoPatch& p : demo_set().patches())
        if (p.source == spec.name) std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + p.source_offset);
    for (const DemoObject& o : demo_set().objects())
        if (o.source == spec.name) std::copy(o.bytes.begin(), o.bytes.end(), image.begin() + o.source_offset);
    return image;
}

// Every kind of part and symbol name the real build has, with the cases the
// loader and the first run must get right: overlapping source ranges (a gap
// symbol over two objects), a symbol that straddles the end of its source and
// one that lies past it, host tables whose rows are not in address order, and
// unaligned host objects.
std::vector<SynthRow> make_layout() {
    return {
        {"ov000_syms", "data_ov000_020bd4b8", 4 * DemoSet::kHandles, "ov000", DemoSet::kPathTable - DemoSet::kOverlay0Load},
        {"ov000_syms", "port_ov000_gap_020aa4e0", demo_set().path_block_bytes(), "ov000",
         DemoSet::kPathBlock - DemoSet::kOverlay0Load},
        {"ov001_syms", "data_ov001_020ab938", 24, "ov001", 0x38},
        {"ov001_syms", "_ZN3OAM4TIMEE", 30, "ov001", 0x50},
        {"ov001_syms", "data_ov001_020ab970", 13, "ov001", 0x70},
        {"ov001_syms", "port_ov001_gap_020ab940", 40, "ov001", 0x40},
        {"ov002", "g_profile_QVNT", 16, "ov002", 0x10},
        {"ov002", "_ZTV8Fireball", 20, "ov002", 0x20},
        {"ov002", "_ZTI10dScTitle_c", 12, "ov002", 0x34},
        {"ov002", "_ZTS10dScTitle_c", 13, "ov002", 0x40},
        {"ov002", "data_ov002_020c0100", 33, "ov002", 0x100},
        {"ov008", "port_ov008_image", 0x400, "ov008", 0},
        {"ov009", "port_ov009_image", kOv009Image, "ov009", 0},
        {"ov009_syms", "data_ov009_021111a0", 40, "ov009", 0x0},
        {"ov009_syms", "data_ov009_02113c18", 16, "ov009", kOv009Image - 8},
        {"ov009_syms", "data_ov009_02113c20", 12, "ov009", kOv009Image},
        {"ov009_syms", "port_ov009_gap_021111c8", 24, "ov009", 0x28},
        {"ov010", "port_ov010_image", kOv010Image, "ov010", 0},
        {"ov024", "port_ov024_image", kOv024Image, "ov024", 0},
        {"ov030", "port_ov030_image", kOv030Image, "ov030", 0},
        {"romdata", "data_02075f14", 61, "arm9", 0x75F14},
        {"romdata", "ACTOR_DEBUG_NAMES", 384, "arm9", 0x10000},
        {"romdata", "data_0208eeee", 307, "arm9", 0x8EEEE},
        {"romdata", "data_0208eeec", 2, "arm9", 0x8EEEC},
        {"romdata", "data_0208f021", 83, "arm9", 0x8F021},
        {"romdata", "data_0208715c", 560, "arm9", 0x8715C},
        {"romdata", "data_02086fcc", 400, "arm9", 0x86FCC},
        {"romdata", "data_0208738c", 360, "arm9", 0x8738C},
        {"romdata", "data_020874f4", 40, "arm9", 0x874F4},
        {"romdata", "CAM_SPACE_CAM_POS_ASR_3", 12, "arm9", 0x10200},
        {"romdata", "g_profile_CAMERA", 8, "arm9", 0x754D0},
        {"romdata", "g_profile_STAGE", 8, "arm9", 0x754D8},
        {"romdata", "data_02079000", 2, "arm9", 0x79000},
        {"romdata", "data_02079002", 4, "arm9", 0x79002},
        {"romdata", "SUBLEVEL_LEVEL_TABLE", 52, "arm9", 0x10300},
        {"romdata", "data_02082214", 16384, "arm9", 0x82214},
        {"romdata", "data_0208f074", 256, "arm9", 0x8F074},
        {"romdata", "g_profile_BOOT", 8, "arm9", 0x754E0},
        {"romdata", "g_profile_MULTIBOOT", 8, "arm9", 0x754E8},
    };
}

// A part's place in the blob's order: by module number, a module's image
// part before its _syms part, romdata last.
int part_place(const std::string& part) {
    if (part == "romdata") return 1 << 30;
    const int module = std::atoi(part.c_str() + 2);
    return module * 2 + (part.size() > 5 ? 1 : 0);
}

// The base layout with the demo's objects after the last row of their parts;
// an object of a part the layout lacks begins that part in its place.
std::vector<SynthRow> layout_with_demo() {
    std::vector<SynthRow> base = make_layout();
    for (const DemoObject& o : demo_set().objects()) {
        auto last = base.end();
        for (auto it = base.begin(); it != base.end(); ++it)
            if (it->part == o.part) last = it;
        if (last != base.end()) {
            ++last;
        } else {
            last = base.begin();
            while (last != base.end() && part_place(last->part) < part_place(o.part)) ++last;
        }
        base.insert(last, {o.part, o.name, o.bytes.size(), o.source, o.source_offset});
    }
    return base;
}

std::string bindings_table(const std::vector<DemoBinding>& bindings) {
    std::ostringstream t;
    t << "# data-bindings v1\r\n";
    for (const DemoBinding& b : bindings) {
        t << b.key << "\t" << b.symbol;
        if (b.offset) t << "\t" << b.offset;
        t << "\r\n";
    }
    return t.str();
}

}  // namespace

const std::vector<u8>& synthetic_source(const std::string& source) {
    static const std::map<std::string, std::vector<u8>> images = [] {
        std::map<std::string, std::vector<u8>> m;
        for (const SourceSpec& s : kSources) m[s.name] = make_source(s);
        return m;
    }();
    return images.at(source);
}

std::vector<u8> assemble_blob(u64 size, const std::vector<SynthRow>& rows) { return assemble_blob(size, rows, synthetic_source); }

std::vector<u8> assemble_blob(u64 size, const std::vector<SynthRow>& rows, const SourceImages& sources) {
    std::vector<u8> blob(size, 0);
    u64 at = 0;
    for (const SynthRow& r : rows) {
        const std::vector<u8>& image = sources(r.source);
        for (u64 k = 0; k < r.size && r.source_offset + k < image.size(); ++k) blob[at + k] = image[r.source_offset + k];
        at += r.size;
    }
    return blob;
}

SyntheticSet synthetic_set_of(const std::vector<SynthRow>& layout, const SourceImages& sources,
                              const std::vector<DemoBinding>& bindings) {
    SyntheticSet set;
    set.layout = layout;
    u64 size = 0;
    for (const SynthRow& r : set.layout) size += r.size;
    set.blob = assemble_blob(size, set.layout, sources);
    set.digest = digest_of(set.blob);

    u64 at = 0;
    for (const SynthRow& r : set.layout) {
        if (set.parts.empty() || set.parts.back().name != r.part) set.parts.push_back({r.part, at, 0, {}});
        set.parts.back().size += r.size;
        set.syms.push_back({r.part, r.name, at, r.size, digest_of(set.blob.data() + at, r.size)});
        at += r.size;
    }
    for (SynthPart& p : set.parts) p.digest = digest_of(set.blob.data() + p.offset, p.size);
    set.manifest = format_manifest(set.digest, size, set.parts, set.syms);

    std::ostringstream recipe;
    recipe << "# romdata-recipe v1 " << set.digest << " " << size << "\r\n";
    for (std::size_t i = 0; i < set.layout.size(); ++i) {
        const SynthRow& r = set.layout[i];
        recipe << set.syms[i].offset << "\t" << r.size << "\t" << r.source << "\t" << r.source_offset << "\t"
               << set.syms[i].digest << "\r\n";
    }
    set.recipe = recipe.str();
    set.bindings = bindings_table(bindings);
    return set;
}

const SyntheticSet& synthetic_set() {
    static const SyntheticSet set = synthetic_set_of(layout_with_demo(), synthetic_source, demo_set().bindings());
    return set;
}

std::string format_manifest(const std::string& digest, u64 size, const std::vector<SynthPart>& parts,
                            const std::vector<SynthSym>& syms, const char* line_end) {
    std::ostringstream m;
    m << "# romdata-manifest v1 " << digest << " " << size << line_end;
    for (const SynthPart& p : parts) {
        m << "part\t" << p.name << "\t" << p.offset << "\t" << p.size << "\t" << p.digest << line_end;
        for (const SynthSym& s : syms)
            if (s.part == p.name)
                m << "sym\t" << s.part << "\t" << s.name << "\t" << s.offset << "\t" << s.size << "\t" << s.digest
                  << line_end;
    }
    return m.str();
}

std::vector<std::string> table_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines, const char* line_end) {
    std::string text;
    for (const std::string& l : lines) text += l + line_end;
    return text;
}

std::string digest_of(const u8* data, std::size_t size) { return sha256_hex(data, size); }

// Models in the console's model format: the bounded reader, the writer and the
// vertex rescale of a display list's commands.
#include "mods/served/model_parse.h"

#include <cstring>

namespace {

// Reads a model file into records that own their data, divides vertex coordinates inside a command
// stream, and writes records back as a file. model_parse checks counts, offsets and indices before
// it copies or keeps them, so later code can follow the indices between records. The raw records
// still hold offsets of the source file; model_write replaces those with new ones as it lays the
// file out. The pointer from model_parse belongs to the caller and goes back through model_free.
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

// Subtracting after the first test avoids an overflow that offset + length could have. A zero
// length at exactly the end of the file fits.
bool fits(u64 offset, u64 length, std::size_t size) { return offset <= size && length <= size - offset; }

// The terminating zero must lie inside the file; without one the name is refused. An empty name is
// accepted.
bool name_at(const u8* b, std::size_t size, u32 at, std::string* out) {
    if (at >= size) return false;
    const void* end = std::memchr(b + at, 0, size - at);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(b + at), static_cast<const u8*>(end) - (b + at));
    return true;
}

bool texture_compressed(const u8 record[20]) { return ((le32(record + 16) >> 26) & 7) == 5; }

// Parameter words of a geometry command up to 0x41; -1 for a byte without a command.
int command_params(u8 op) {
    switch (op) {
    case 0x00: case 0x11: case 0x15: case 0x41: return 0;
    case 0x10: case 0x12: case 0x13: case 0x14: return 1;
    case 0x16: case 0x18: return 16;
    case 0x17: case 0x19: return 12;
    case 0x1A: return 9;
    case 0x1B: case 0x1C: return 3;
    case 0x20: case 0x21: case 0x22: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x29: case 0x2A:
    case 0x2B: return 1;
    case 0x23: return 2;
    case 0x30: case 0x31: case 0x32: case 0x33: return 1;
    case 0x34: return 32;
    case 0x40: return 1;
    // Without a known parameter count the walk could not find the next command, so the rescale
    // stops at such a byte.
    default: return -1;
    }
}

// Working on the magnitude makes rounding symmetric: with shift 1, 3 becomes (3 + 1) / 2 = 2 and
// -3 becomes -2. A shift of 0 or less changes nothing. The int also holds the negation of -32768.
s16 divide(s16 v, int shift) {
    if (shift <= 0) return v;
    const int d = 1 << shift;
    const int a = v < 0 ? -v : v;
    const int q = (a + d / 2) / d;  // halves away from zero
    return static_cast<s16>(v < 0 ? -q : q);
}

// Half 0 is the low 16 bits of the word and half 1 the high 16; the other half is left alone.
void scale_half(u8* word, int half, int shift) {
    u8* p = word + 2 * half;
    put16(p, static_cast<u16>(divide(static_cast<s16>(le16(p)), shift)));
}

// The writer's growing file.
struct Out {
    // Growing may move the storage, so positions are kept as offsets and pointers into b are taken
    // only after the last append. Once ok turns false it stays false, and offsets returned from
    // then on must not be used.
    std::vector<u8>& b;
    bool ok = true;
    u32 at() const { return u32(b.size()); }
    u32 append(const void* data, std::size_t n) {
        const u32 where = at();
        if (b.size() + n > kDerivedModelMaxBytes) {
            ok = false;
            return where;
        }
        const u8* p = static_cast<const u8*>(data);
        b.insert(b.end(), p, p + n);
        return where;
    }
    u32 zeros(std::size_t n) {
        const u32 where = at();
        if (b.size() + n > kDerivedModelMaxBytes) {
            ok = false;
            return where;
        }
        b.resize(b.size() + n, 0);
        return where;
    }
    // The outer remainder gives no padding when the size is already a multiple of 4: 61 gets 3
    // bytes, 64 gets none.
    void align() { zeros((4 - b.size() % 4) % 4); }
    // The extra byte is the string's terminating zero, which name_at needs when the file is read
    // back.
    u32 name(const std::string& s) { return append(s.c_str(), s.size() + 1); }
};

}  // namespace

ParsedModel* model_parse(const u8* b, std::size_t size) {
    if (!b || size < 60) return nullptr;
    auto* m = new ParsedModel;
    // Once the model is allocated, every refusal has to go through here, or it would leak.
    auto fail = [m]() -> ParsedModel* {
        delete m;
        return nullptr;
    };
    m->scale = le32(b);
    const u32 bones = le32(b + 4), bone_table = le32(b + 8), lists = le32(b + 12), list_table = le32(b + 16),
              textures = le32(b + 20), texture_table = le32(b + 24), palettes = le32(b + 28),
              palette_table = le32(b + 32), materials = le32(b + 36), material_table = le32(b + 40),
              map = le32(b + 44);
    // At least one bone is required. The limits come before the table checks and loops, so a bad
    // count cannot drive either.
    if (bones < 1 || bones > u32(kModelMaxBones) || lists > u32(kModelMaxLists) || textures > u32(kModelMaxTextures) ||
        palettes > u32(kModelMaxPalettes) || materials > u32(kModelMaxMaterials))
        return fail();
    // The products are 64-bit and cannot wrap. A table with no entries still needs an offset that
    // does not pass the end of the file.
    if (!fits(bone_table, u64(bones) * 64, size) || !fits(list_table, u64(lists) * 8, size) ||
        !fits(texture_table, u64(textures) * 20, size) || !fits(palette_table, u64(palettes) * 16, size) ||
        !fits(material_table, u64(materials) * 48, size))
        return fail();
    for (u32 i = 0; i < bones; ++i) {
        ParsedBone bone;
        std::memcpy(bone.record, b + bone_table + 64 * i, 64);
        if (!name_at(b, size, le32(bone.record + 4), &bone.name)) return fail();
        // Pairs are two parallel byte arrays: entry k of one names a material, entry k of the
        // other a display list.
        const u32 pairs = le32(bone.record + 0x30);
        if (pairs > u32(kModelMaxPairs)) return fail();
        if (pairs) {
            const u32 mats = le32(bone.record + 0x34), dls = le32(bone.record + 0x38);
            if (!fits(mats, pairs, size) || !fits(dls, pairs, size)) return fail();
            bone.materials.assign(b + mats, b + mats + pairs);
            bone.lists.assign(b + dls, b + dls + pairs);
            // Checked against this model's own counts, so code that uses the pairs can index
            // without another test.
            for (u32 k = 0; k < pairs; ++k)
                if (bone.materials[k] >= materials || bone.lists[k] >= lists) return fail();
        }
        m->bones.push_back(std::move(bone));
    }
    // The header holds no length for the transform map, so it is derived from the largest id the
    // lists use: ids 0, 4 and 2 need 5 entries, or 10 bytes.
    int largest_transform = -1;
    for (u32 i = 0; i < lists; ++i) {
        const u8* entry = b + list_table + 8 * i;
        // Only entries whose first word is 1 are read, and model_write puts the same value back.
        if (le32(entry) != 1 || !fits(le32(entry + 4), 16, size)) return fail();
        const u8* header = b + le32(entry + 4);
        const u32 count = le32(header), list = le32(header + 4), bytes = le32(header + 8), commands = le32(header + 12);
        if (count > u32(kModelMaxTransforms) || !fits(list, count, size) || !fits(commands, bytes, size)) return fail();
        ParsedList dl;
        dl.transforms.assign(b + list, b + list + count);
        for (u8 t : dl.transforms) {
            if (t >= kModelMaxTransforms) return fail();
            if (t > largest_transform) largest_transform = t;
        }
        dl.commands.assign(b + commands, b + commands + bytes);
        m->lists.push_back(std::move(dl));
    }
    for (u32 i = 0; i < textures; ++i) {
        ParsedTexture t;
        std::memcpy(t.record, b + texture_table + 20 * i, 20);
        if (!name_at(b, size, le32(t.record), &t.name)) return fail();
        // For a compressed texture the size word covers the texels only, and the palette-index
        // block that follows is half as long: 4096 bytes of texels make 6144 in all. The 64-bit
        // sum cannot wrap.
        u64 bytes = le32(t.record + 8);
        if (texture_compressed(t.record)) bytes += bytes / 2;
        const u32 data = le32(t.record + 4);
        if (!fits(data, bytes, size)) return fail();
        t.data.assign(b + data, b + data + bytes);
        m->textures.push_back(std::move(t));
    }
    for (u32 i = 0; i < palettes; ++i) {
        ParsedPalette p;
        std::memcpy(p.record, b + palette_table + 16 * i, 16);
        if (!name_at(b, size, le32(p.record), &p.name)) return fail();
        const u32 data = le32(p.record + 4), bytes = le32(p.record + 8);
        if (!fits(data, bytes, size)) return fail();
        p.data.assign(b + data, b + data + bytes);
        m->palettes.push_back(std::move(p));
    }
    for (u32 i = 0; i < materials; ++i) {
        ParsedMaterial mat;
        std::memcpy(mat.record, b + material_table + 48 * i, 48);
        if (!name_at(b, size, le32(mat.record), &mat.name)) return fail();
        m->materials.push_back(std::move(mat));
    }
    // When no list names a transform, the map's offset is neither checked nor read and
    // transform_map stays empty.
    if (largest_transform >= 0) {
        const u32 entries = u32(largest_transform) + 1;
        if (!fits(map, u64(entries) * 2, size)) return fail();
        for (u32 t = 0; t < entries; ++t) {
            const u16 bone = le16(b + map + 2 * t);
            if (bone >= bones) return fail();
            m->transform_map.push_back(bone);
        }
    }
    return m;
}

void model_free(ParsedModel* model) { delete model; }

// A word of four command bytes is followed by the parameters of those four in order. Commands
// 0x23, 0x25, 0, 0 are followed by 2 + 1 words, so the next command word is 16 bytes further on.
// An empty stream is accepted.
bool model_rescale_commands(u8* commands, std::size_t size, int shift) {
    if (size % 4) return false;
    std::size_t at = 0;
    while (at < size) {
        u8 ops[4];
        std::memcpy(ops, commands + at, 4);
        at += 4;
        for (u8 op : ops) {
            const int params = command_params(op);
            if (params < 0 || op > 0x41) return false;
            // These commands carry matrices, translations or vertices in forms this division does
            // not handle. Passing over them would leave one stream with mixed scales, so the whole
            // stream is refused.
            if ((op >= 0x16 && op <= 0x1A) || op == 0x1C || op == 0x24 || op == 0x28) return false;
            // at never passes size, so the subtraction cannot wrap.
            if (size - at < std::size_t(params) * 4) return false;
            u8* p = commands + at;
            // Three coordinates fill two words; the high half of the second word is not a
            // coordinate and stays as it is.
            if (op == 0x23) {
                scale_half(p, 0, shift);
                scale_half(p, 1, shift);
                scale_half(p + 4, 0, shift);
            } else if (op >= 0x25 && op <= 0x27) {
                // These commands set two of the three coordinates, packed in one word.
                scale_half(p, 0, shift);
                scale_half(p, 1, shift);
            }
            at += std::size_t(params) * 4;
        }
    }
    return at == size;
}

// Reserves the header and all tables as zeros, appends the variable parts while filling the
// tables, and writes the header last. Texture and palette data go at the end. On false, bytes
// holds an unfinished file.
bool model_write(const ParsedModel& m, std::vector<u8>& bytes) {
    bytes.clear();
    Out o{bytes};
    o.zeros(60);
    const u32 bone_table = o.zeros(64 * m.bones.size());
    const u32 list_table = o.zeros(8 * m.lists.size());
    const u32 list_headers = o.zeros(16 * m.lists.size());
    const u32 texture_table = o.zeros(20 * m.textures.size());
    const u32 palette_table = o.zeros(16 * m.palettes.size());
    const u32 material_table = o.zeros(48 * m.materials.size());
    if (!o.ok) return false;
    for (std::size_t i = 0; i < m.bones.size(); ++i) {
        const ParsedBone& bone = m.bones[i];
        u8 record[64];
        // The record is completed on the stack and copied in afterwards, because the appends may
        // move the buffer.
        std::memcpy(record, bone.record, 64);
        put32(record + 4, o.name(bone.name));
        // The pair count is taken from lists alone, so materials must have the same length.
        put32(record + 0x30, u32(bone.lists.size()));
        put32(record + 0x34, bone.materials.empty() ? 0 : o.append(bone.materials.data(), bone.materials.size()));
        put32(record + 0x38, bone.lists.empty() ? 0 : o.append(bone.lists.data(), bone.lists.size()));
        if (!o.ok) return false;
        std::memcpy(bytes.data() + bone_table + 64 * i, record, 64);
    }
    for (std::size_t i = 0; i < m.lists.size(); ++i) {
        const ParsedList& dl = m.lists[i];
        const u32 transforms = o.append(dl.transforms.data(), dl.transforms.size());
        // The transform ids are single bytes and can end anywhere; the padding puts the commands
        // on a 4-byte boundary.
        o.align();
        const u32 commands = o.append(dl.commands.data(), dl.commands.size());
        o.align();
        if (!o.ok) return false;
        // Taken after the last append of this round, since an earlier pointer could be stale.
        u8* entry = bytes.data() + list_table + 8 * i;
        put32(entry, 1);
        put32(entry + 4, list_headers + u32(16 * i));
        u8* header = bytes.data() + list_headers + 16 * i;
        put32(header, u32(dl.transforms.size()));
        put32(header + 4, transforms);
        put32(header + 8, u32(dl.commands.size()));
        put32(header + 12, commands);
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        u8 record[48];
        std::memcpy(record, m.materials[i].record, 48);
        put32(record, o.name(m.materials[i].name));
        if (!o.ok) return false;
        std::memcpy(bytes.data() + material_table + 48 * i, record, 48);
    }
    // Names are written ahead of the data, so that everything except texture and palette data lies
    // before without_data. Their offsets wait here until the records are filled.
    std::vector<u32> texture_names, palette_names;
    for (const ParsedTexture& t : m.textures) texture_names.push_back(o.name(t.name));
    for (const ParsedPalette& p : m.palettes) palette_names.push_back(o.name(p.name));
    o.align();
    const u32 map = m.transform_map.empty() ? 0 : o.zeros(2 * m.transform_map.size());
    if (!o.ok) return false;
    for (std::size_t t = 0; t < m.transform_map.size(); ++t) put16(bytes.data() + map + 2 * t, m.transform_map[t]);
    o.align();
    // The file's length up to the texture and palette data; it goes into the header at byte 56.
    const u32 without_data = o.at();
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        u8 record[20];
        // Only the name and data offsets are replaced. The size word stays as in the record, so
        // code that changes a texture's data must also update its record.
        std::memcpy(record, m.textures[i].record, 20);
        o.align();
        put32(record, texture_names[i]);
        put32(record + 4, o.append(m.textures[i].data.data(), m.textures[i].data.size()));
        if (!o.ok) return false;
        std::memcpy(bytes.data() + texture_table + 20 * i, record, 20);
    }
    for (std::size_t i = 0; i < m.palettes.size(); ++i) {
        u8 record[16];
        std::memcpy(record, m.palettes[i].record, 16);
        o.align();
        put32(record, palette_names[i]);
        put32(record + 4, o.append(m.palettes[i].data.data(), m.palettes[i].data.size()));
        // Unlike a texture's, a palette's size is taken from the data actually held.
        put32(record + 8, u32(m.palettes[i].data.size()));
        if (!o.ok) return false;
        std::memcpy(bytes.data() + palette_table + 16 * i, record, 16);
    }
    o.align();
    if (!o.ok) return false;
    // Nothing is appended after this point, so the pointer stays valid.
    u8* h = bytes.data();
    put32(h, m.scale);
    put32(h + 4, u32(m.bones.size()));
    put32(h + 8, bone_table);
    put32(h + 12, u32(m.lists.size()));
    put32(h + 16, list_table);
    put32(h + 20, u32(m.textures.size()));
    put32(h + 24, texture_table);
    put32(h + 28, u32(m.palettes.size()));
    put32(h + 32, palette_table);
    put32(h + 36, u32(m.materials.size()));
    put32(h + 40, material_table);
    put32(h + 44, map);
    // The parser does not keep these two words, so they are written as 0 whatever the source file
    // held.
    put32(h + 48, 0);
    put32(h + 52, 0);
    put32(h + 56, without_data);
    return true;
}

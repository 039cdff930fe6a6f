/*
 * Takes a BMD model file from raw bytes to a loaded model: it bounds the tables, turns stored
 * offsets into pointers, enters the file in the scene's table, copies textures and palettes to
 * texture memory and can then cut the file down to its base_length. shared_file_load_bmd_handle
 * runs these steps in that order on the first reference. The later steps follow pointers without
 * bounding them, so they depend on check_file having passed. They share a register of relocated
 * files keyed by address, the model-file table, and the VRAM marks that InitTexVramAllocators sets
 * and the allocators move.
 */
#include "src/models/bmd.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "hal/boot/crash.h"
#include "hal/cartridge/load_file.h"
#include "hal/display/texture_upload.h"
#include "hal/memory/memory_helper_services.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/models/model_services.h"
#include "render/gx/gx.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/file_registry.h"
#include "src/models/model.h"
#include "src/particle/particle_manager_services.h"

namespace {

using FileFacts = BmdFacts;
// An entry means the words at that address are already pointers, so it must go when the block is
// freed, or a new file loaded at the same address would pass as relocated.
std::map<const void*, BmdFacts>& relocated() { return bmd_registry(); }

// Bounds of a file. With `base` 0 the file's offsets are read as they are
// stored; with the file's address they are read back from the pointers the
// relocation made (a word the relocation did not turn into a pointer is
// then refused), so that tables which overlap, and which the relocation
// therefore changed, are checked as the readers will see them.
struct Reader {
    const u8* file;
    u32 size;
    u32 base = 0;
    // A pointer below the file becomes 0xFFFFFFFF, an offset too large and too misaligned for the
    // later bounds to accept. Null stays null in both modes.
    u32 ptr(u32 word) const {
        if (base == 0 || word == 0) return word;
        return word < base ? 0xFFFFFFFFu : word - base;
    }
    // Testing the offset first keeps the subtraction from wrapping, and the 64-bit byte count
    // keeps count times record size exact. In a file of 100 bytes, offset 96 takes 4 bytes but not
    // 8.
    bool span(u32 offset, u64 bytes) const { return offset <= size && bytes <= u64(size) - offset; }
    // A table of `bytes` that the readers take as records of `align` bytes.
    // Offset 0 means none and stays null: a table that has entries needs one.
    bool table(u32 offset, u64 bytes, u32 align) const {
        return offset % align == 0 && span(offset, bytes) && (offset != 0 || bytes == 0);
    }
    // Neither this nor rec bounds its offset, so callers check the table first. The copy through
    // memcpy also makes the read independent of alignment.
    u32 word(u32 offset) const {
        u32 v;
        std::memcpy(&v, file + offset, 4);
        return v;
    }
    // A name: inside the file and ended before the file ends.
    bool name(u32 offset) const {
        if (offset == 0) return true;
        if (offset >= size) return false;
        return std::memchr(file + offset, 0, size - offset) != nullptr;
    }
    template <class T> T rec(u32 offset) const {
        T v;
        std::memcpy(&v, file + offset, sizeof v);
        return v;
    }
};

// Checks each bone record with the lists it names. `matrices` is bones plus extra matrices, the
// range a parent may fall in, while children and siblings must be bones.
const char* check_bones(const Reader& r, const BmdHeader& h, u32 matrices) {
    if (h.bone_count == 0 || h.bone_count > 0xFFFF) return "bone count out of range";
    if (!r.table(h.bones, u64(h.bone_count) * 64, 4)) return "bone records leave the file";
    for (u32 i = 0; i < h.bone_count; ++i) {
        // The record is a local copy, so translating its pointers back to offsets leaves the file
        // untouched.
        BmdBone b = r.rec<BmdBone>(h.bones + i * 64);
        b.name = r.ptr(b.name);
        b.material_list = r.ptr(b.material_list);
        b.display_list_list = r.ptr(b.display_list_list);
        if (b.index >= h.bone_count) return "bone index out of range";
        if (!r.name(b.name)) return "bone name leaves the file";
        // Children and siblings lie after their bone, so the walk ends.
        if (b.child < 0 || b.sibling < 0) return "bone link points backwards";
        // Links count records from this bone, with 0 for none. In a file of 10 bones, bone 3 may
        // link 6 ahead to bone 9, but 7 ahead would be record 10 and is refused.
        if (b.child && i + u32(b.child) >= h.bone_count) return "bone child out of range";
        if (b.sibling && i + u32(b.sibling) >= h.bone_count) return "bone sibling out of range";
        // The parent is relative to the stored index, not to the record's position, and may be
        // negative: index 5 with parent -2 gives 3. The signed 64-bit sum makes a result below
        // zero visible.
        const s64 parent = s64(b.index) + b.parent;
        if (parent < 0 || parent >= s64(matrices)) return "bone parent out of range";
        if (b.pair_count > 255) return "bone pair count out of range";
        if (b.pair_count) {
            if (!r.table(b.material_list, b.pair_count, 1) || !r.table(b.display_list_list, b.pair_count, 1))
                return "bone material or display-list index list leaves the file";
            // Each pair is one byte from either list, a material index and a display-list index,
            // and both must exist in this file.
            for (u32 k = 0; k < b.pair_count; ++k) {
                if (r.file[b.material_list + k] >= h.material_count) return "bone names a material the file lacks";
                if (r.file[b.display_list_list + k] >= h.display_list_count)
                    return "bone names a display list the file lacks";
            }
        }
    }
    return nullptr;
}

// Walks from display lists to draw entries to transform indices and on through the transform map,
// because a matrix number is only known to be in range at the end of that chain.
const char* check_display_lists(const Reader& r, const BmdHeader& h, u32 matrices) {
    if (h.display_list_count > 0xFFFF) return "display-list count out of range";
    if (!r.table(h.display_lists, u64(h.display_list_count) * 8, 4)) return "display-list entries leave the file";
    for (u32 i = 0; i < h.display_list_count; ++i) {
        BmdDisplayList d = r.rec<BmdDisplayList>(h.display_lists + i * 8);
        // A list with no entries may have any header offset, since the readers' loops over it do
        // not run.
        if (d.count <= 0) continue;
        d.headers = r.ptr(d.headers);
        if (!r.table(d.headers, u64(d.count) * 16, 4)) return "display-list headers leave the file";
        for (s32 k = 0; k < d.count; ++k) {
            BmdDrawEntry e = r.rec<BmdDrawEntry>(d.headers + u32(k) * 16);
            e.transforms = r.ptr(e.transforms);
            e.commands = r.ptr(e.commands);
            if (e.transform_count > 255 || !r.table(e.transforms, e.transform_count, 1))
                return "transform list leaves the file";
            // Commands are taken as whole words, so the size must be a multiple of 4 as well as
            // the offset.
            if ((e.size & 3) || !r.table(e.commands, e.size, 4)) return "command list leaves the file";
            for (u32 t = 0; t < e.transform_count; ++t) {
                const u8 j = r.file[e.transforms + t];
                if (j == 255) continue;
                // The header gives no length for the transform map, so it is bounded only as far
                // as each index reaches: index 7 needs (7 + 1) * 2 = 16 bytes.
                if (!r.table(h.transform_map, (u64(j) + 1) * 2, 2)) return "transform map leaves the file";
                u16 k16;
                std::memcpy(&k16, r.file + h.transform_map + u32(j) * 2, 2);
                if (k16 >= matrices) return "transform names a matrix the model lacks";
            }
        }
    }
    return nullptr;
}

// With `texels` false the data spans are skipped. That mode asks whether the file would still hold
// together once cut to its base length, where texel and palette data may be gone.
const char* check_textures(const Reader& r, const BmdHeader& h, bool texels) {
    if (h.texture_count > 0xFFFF || !r.table(h.textures, u64(h.texture_count) * 20, 4))
        return "texture records leave the file";
    for (u32 i = 0; i < h.texture_count; ++i) {
        BmdTexture t = r.rec<BmdTexture>(h.textures + i * 20);
        t.name = r.ptr(t.name);
        t.data = r.ptr(t.data);
        if (!r.name(t.name)) return "texture name leaves the file";
        if (!texels) continue;
        const u32 format = (t.teximage_param >> 26) & 7;
        // Format 5 keeps its index data right behind the texels at half their size, so a size of
        // 0x400 needs 0x600 bytes in the file.
        const u64 bytes = format == 5 ? u64(t.size) + t.size / 2 : t.size;
        if (!r.table(t.data, bytes, 1)) return "texture data leaves the file";
    }
    if (h.palette_count > 0xFFFF || !r.table(h.palettes, u64(h.palette_count) * 16, 4))
        return "palette records leave the file";
    for (u32 i = 0; i < h.palette_count; ++i) {
        BmdPalette p = r.rec<BmdPalette>(h.palettes + i * 16);
        p.name = r.ptr(p.name);
        p.data = r.ptr(p.data);
        if (!r.name(p.name)) return "palette name leaves the file";
        if (texels && !r.table(p.data, p.size, 1)) return "palette data leaves the file";
    }
    return nullptr;
}

// A texture or palette of -1 means none; other negative values are refused. The limit of 255
// materials keeps every index within the one-byte entries of the bone lists.
const char* check_materials(const Reader& r, const BmdHeader& h) {
    if (h.material_count > 255 || !r.table(h.materials, u64(h.material_count) * 48, 4))
        return "material records leave the file";
    for (u32 i = 0; i < h.material_count; ++i) {
        BmdMaterial m = r.rec<BmdMaterial>(h.materials + i * 48);
        m.name = r.ptr(m.name);
        if (!r.name(m.name)) return "material name leaves the file";
        if (m.texture != -1 && (m.texture < 0 || u32(m.texture) >= h.texture_count))
            return "material names a texture the file lacks";
        if (m.palette != -1 && (m.palette < 0 || u32(m.palette) >= h.palette_count))
            return "material names a palette the file lacks";
    }
    return nullptr;
}

// Bounds the four tables behind the extra block, then the influences of each weighted matrix. The
// bind table needs one 48-byte matrix for each bone, whether or not an influence names it.
const char* check_envelopes(const Reader& r, const BmdHeader& h) {
    if (h.extra_count == 0) return nullptr;
    if (h.extra_count > 0xFFFF) return "extra-matrix count out of range";
    if (!r.table(h.extra_block, 16, 4)) return "extra-matrix block leaves the file";
    const u32 records = r.ptr(r.word(h.extra_block)), bones = r.ptr(r.word(h.extra_block + 4));
    const u32 weights = r.ptr(r.word(h.extra_block + 8)), binds = r.ptr(r.word(h.extra_block + 12));
    if (!r.table(records, u64(h.extra_count) * 4, 4)) return "weighted matrices leave the file";
    if (!r.table(binds, u64(h.bone_count) * 48, 4)) return "bind matrices leave the file";
    for (u32 k = 0; k < h.extra_count; ++k) {
        const BmdWeightedMatrix w = r.rec<BmdWeightedMatrix>(records + k * 4);
        // One past the last influence, computed in 64 bits: first 10 with count 3 gives 13, so 26
        // bytes of bone indices and 13 of weights must lie in the file.
        const u64 end = u64(w.first) + w.count;
        if (!r.table(bones, end * 2, 2) || !r.table(weights, end, 1)) return "envelope influences leave the file";
        for (u32 i = w.first; i < end; ++i) {
            u16 b;
            std::memcpy(&b, r.file + bones + i * 2, 2);
            if (b >= h.bone_count) return "envelope names a bone the model lacks";
        }
    }
    return nullptr;
}

// The upload writes each texture's TEXIMAGE_PARAM and each palette's VRAM
// offset into the file, and the shrink clears their data words: none of those
// words may lie in a table that the readers take counts, offsets or indices
// from, or the write would change what the check found.
const char* check_writes(const Reader& r, const BmdHeader& h) {
    struct Region {
        u64 begin, end;
        int tag;  // 1 textures, 2 palettes, 0 the others
    };
    std::vector<Region> regions;
    // Empty tables add no range, so an offset of 0 with no entries cannot clash with the header.
    auto add_region = [&](u32 at, u64 bytes, int tag = 0) {
        if (bytes) regions.push_back({at, at + bytes, tag});
    };
    add_region(0, sizeof(BmdHeader));
    add_region(h.bones, u64(h.bone_count) * 64);
    for (u32 i = 0; i < h.bone_count; ++i) {
        const BmdBone b = r.rec<BmdBone>(h.bones + i * 64);
        add_region(b.material_list, b.pair_count);
        add_region(b.display_list_list, b.pair_count);
    }
    add_region(h.display_lists, u64(h.display_list_count) * 8);
    u32 top_transform = 0;
    bool any_transform = false;
    for (u32 i = 0; i < h.display_list_count; ++i) {
        const BmdDisplayList d = r.rec<BmdDisplayList>(h.display_lists + i * 8);
        if (d.count <= 0) continue;
        add_region(d.headers, u64(d.count) * 16);
        for (s32 k = 0; k < d.count; ++k) {
            const BmdDrawEntry e = r.rec<BmdDrawEntry>(d.headers + u32(k) * 16);
            add_region(e.transforms, e.transform_count);
            for (u32 t = 0; t < e.transform_count; ++t) {
                const u8 j = r.file[e.transforms + t];
                if (j == 255) continue;
                any_transform = true;
                if (j > top_transform) top_transform = j;
            }
        }
    }
    // As the map's length is not stored, its range ends after the highest index in use: a top
    // index of 7 covers 16 bytes.
    if (any_transform) add_region(h.transform_map, (u64(top_transform) + 1) * 2);
    add_region(h.materials, u64(h.material_count) * 48);
    add_region(h.textures, u64(h.texture_count) * 20, 1);
    add_region(h.palettes, u64(h.palette_count) * 16, 2);
    if (h.extra_count) {
        add_region(h.extra_block, 16);
        const u32 records = r.word(h.extra_block), bones = r.word(h.extra_block + 4);
        add_region(records, u64(h.extra_count) * 4);
        u64 top = 0;
        for (u32 k = 0; k < h.extra_count; ++k) {
            const BmdWeightedMatrix w = r.rec<BmdWeightedMatrix>(records + k * 4);
            if (u64(w.first) + w.count > top) top = u64(w.first) + w.count;
        }
        // Weights and bind matrices get no range, since the check bounds them but takes no count,
        // offset or index from their contents.
        add_region(bones, top * 2);
    }
    // True when the 4 bytes at `at` meet a range with another tag. A texture word lies inside the
    // texture table by design, so that table's own tag is passed over. Ranges are half open: a
    // table ending at 0x100 does not clash with a word at 0x100.
    auto clash = [&](u32 at, int own) {
        for (const Region& g : regions)
            if (g.tag != own && at < g.end && g.begin < u64(at) + 4) return true;
        return false;
    };
    // Offsets 4 and 16 are the texture's data word and teximage_param; for a palette, below, 4 and
    // 12 are its data word and vram_offset.
    for (u32 i = 0; i < h.texture_count; ++i)
        if (clash(h.textures + i * 20 + 4, 1) || clash(h.textures + i * 20 + 16, 1))
            return "texture records overlap the model's tables";
    for (u32 i = 0; i < h.palette_count; ++i)
        if (clash(h.palettes + i * 16 + 4, 2) || clash(h.palettes + i * 16 + 12, 2))
            return "palette records overlap the model's tables";
    return nullptr;
}

// Runs the part checks in order and returns the first complaint, or null. The header is copied and
// its table words turned into offsets, so the same checks serve a stored file and a relocated one.
const char* check_file(const u8* file, u32 size, bool texels, u32 base = 0) {
    if (size < sizeof(BmdHeader)) return "shorter than its header";
    const Reader r{file, size, base};
    BmdHeader h = r.rec<BmdHeader>(0);
    for (u32* w : {&h.bones, &h.display_lists, &h.textures, &h.palettes, &h.materials, &h.transform_map})
        *w = r.ptr(*w);
    // With no extra matrices the relocation leaves this word as stored, so it must not be read
    // back as a pointer.
    if (h.extra_count) h.extra_block = r.ptr(h.extra_block);
    if (h.scale_shift > 19) return "scale shift out of range";
    if (h.bone_count == 0 || h.bone_count > 0xFFFF) return "bone count out of range";
    // Matrix numbers are 16-bit in the transform map, so bones and extra matrices together must
    // fit that range.
    const u64 matrices = u64(h.bone_count) + h.extra_count;
    if (matrices > 0xFFFF) return "matrix count out of range";
    if (const char* why = check_materials(r, h)) return why;
    if (const char* why = check_bones(r, h, u32(matrices))) return why;
    if (const char* why = check_display_lists(r, h, u32(matrices))) return why;
    if (const char* why = check_textures(r, h, texels)) return why;
    if (const char* why = check_envelopes(r, h)) return why;
    // Only the first full check needs this. The pass over the shortened length uses the same
    // tables, and after relocation the words are no longer offsets.
    if (base == 0 && texels) {
        if (const char* why = check_writes(r, h)) return why;
    }
    return nullptr;
}

// The words the relocation turns into pointers, found in the checked file
// before any of them changes (every offset is one the check bounded): the
// header's table offsets, each bone's name and lists, each display list's
// headers with their transform and command lists, each texture's and
// palette's name and data, each material's name, the transform map, and
// the extra-matrix block with its four words. Words that are 0 stay null.
std::vector<u32> relocation_plan(const u8* file) {
    std::vector<u32> plan;
    auto word = [&](u32 at) {
        u32 v;
        std::memcpy(&v, file + at, 4);
        return v;
    };
    auto take = [&](u32 at) {
        if (word(at)) plan.push_back(at);
    };
    BmdHeader h;
    std::memcpy(&h, file, sizeof h);
    take(0x08);
    for (u32 i = 0; h.bones && i < h.bone_count; ++i) {
        const u32 b = h.bones + i * 64;
        take(b + 0x04);
        take(b + 0x34);
        take(b + 0x38);
    }
    take(0x10);
    for (u32 i = 0; h.display_lists && i < h.display_list_count; ++i) {
        const u32 d = h.display_lists + i * 8;
        // The header pointer is planned even for a list whose count is zero or less; the loop
        // below then visits no entries.
        take(d + 4);
        const s32 count = s32(word(d));
        const u32 headers = word(d + 4);
        for (s32 k = 0; headers && k < count; ++k) {
            take(headers + u32(k) * 16 + 4);
            take(headers + u32(k) * 16 + 12);
        }
    }
    take(0x18);
    for (u32 i = 0; h.textures && i < h.texture_count; ++i) {
        take(h.textures + i * 20);
        take(h.textures + i * 20 + 4);
    }
    take(0x20);
    for (u32 i = 0; h.palettes && i < h.palette_count; ++i) {
        take(h.palettes + i * 16);
        take(h.palettes + i * 16 + 4);
    }
    take(0x28);
    for (u32 i = 0; h.materials && i < h.material_count; ++i) take(h.materials + i * 48);
    take(0x2C);
    if (h.extra_count) {
        take(0x34);
        for (u32 k = 0; h.extra_block && k < 4; ++k) take(h.extra_block + k * 4);
    }
    return plan;
}

// The texture VRAM marks (see the header).
TextureUploadWindows& marks() { return texture_upload_windows(); }

// Prints both areas before stopping, so the line shows how full texture memory was. As it does not
// return, allocators need no failure result.
[[noreturn]] void vram_full(const char* what, u32 size) {
    const TextureUploadWindows& w = marks();
    std::fprintf(stderr, "[texup] %s of %#x bytes does not fit: A[%05x..%05x) B[%05x..%05x)\n", what, size, w.a_begin,
                 w.a_end, w.b_begin, w.b_end);
    Crash();
}

// Palettes over 8 bytes come down from the top in multiples of 16, so 0x24 bytes take 0x30.
// Smaller ones, even of size 0, take 8 bytes from the bottom. The two marks move towards each
// other, and a request larger than the gap stops the game.
u32 palette_alloc(u32 size) {
    TextureUploadWindows& w = marks();
    // cleared[0] is the low palette mark and `third` the high one; the references let the
    // assignments below move the shared marks directly.
    u32& low = w.cleared[0];
    u32& top = w.third;
    if (size > 8) {
        const u32 bytes = (size + 15) & ~15u;
        if (top < low || top - low < bytes) vram_full("a palette", size);
        top -= bytes;
        return top;
    }
    const u32 bytes = 8;
    if (top < low || top - low < bytes) vram_full("a palette", size);
    const u32 at = (low + 7) & ~7u;
    low = at + bytes;
    return at;
}

}  // namespace

const char* bmd_check(const u8* file, u32 size) { return check_file(file, size, true); }

// Checks the file as stored, plans, adds the base address to each planned word, then checks again
// through the pointers. A file enters the register only after both checks pass, and one that fails
// is left with its original words.
bool bmd_relocate_checked(void* file, u32 size, const char* label) {
    if (!file) return false;
    if (relocated().count(file)) return true;
    // The checks align tables relative to the file's start, so they hold in memory only if the
    // start is itself on a word.
    if (p32_narrow(file) % 4) {
        std::fprintf(stderr, "[model] %s: the file does not start on a word; the model is refused\n", label);
        return false;
    }
    if (size == 0) {
        std::fprintf(stderr, "[model] %s: its size is not known; the model is refused\n", label);
        return false;
    }
    const u8* bytes = static_cast<const u8*>(file);
    if (const char* why = check_file(bytes, size, true)) {
        std::fprintf(stderr, "[model] %s: %s; the model is refused\n", label, why);
        return false;
    }
    const u32 base_length = bmd_header(file)->base_length;
    // Settled now, while the words are still offsets: the file may be shortened only if it passes
    // every check but the texel spans at that length. bmd_shrink relies on this answer later.
    const bool shrink_ok = base_length >= sizeof(BmdHeader) && base_length <= size &&
                           check_file(bytes, base_length, false) == nullptr;
    // A word two tables share is planned twice and so moved twice: the check
    // of the relocated file then refuses it, and the file is put back.
    const std::vector<u32> plan = relocation_plan(bytes);
    u8* p = static_cast<u8*>(file);
    const u32 base = p32_narrow(file);
    auto shift = [&](u32 at, u32 by) {
        u32 v;
        std::memcpy(&v, p + at, 4);
        v += by;
        std::memcpy(p + at, &v, 4);
    };
    for (u32 at : plan) shift(at, base);
    if (const char* why = check_file(bytes, size, true, base)) {
        // Adding 0 - base wraps in 32 bits and so subtracts the base. A word planned twice is also
        // moved back twice, which restores it exactly.
        for (u32 at : plan) shift(at, 0u - base);
        std::fprintf(stderr, "[model] %s: %s once its offsets are pointers (its tables overlap); the model is refused\n",
                     label, why);
        return false;
    }
    relocated()[file] = FileFacts{size, shrink_ok};
    return true;
}

bool bmd_is_relocated(const void* file) { return file && relocated().count(file) != 0; }

// Must run before the address is used for another file. The last entry moves into the gap, so the
// table's order changes and an entry pointer kept from model_file_enter may afterwards name
// another file.
void model_file_forget(const void* file) {
    if (!file) return;
    relocated().erase(file);
    ModelFileTable& t = model_file_table();
    for (u32 i = 0; i < t.count; ++i) {
        if (t.entries[i].file.get() != file) continue;
        model_shared_data_free(&t.entries[i]);
        t.entries[i] = t.entries[t.count - 1];
        t.entries[t.count - 1] = ModelFileEntry{};
        --t.count;
        break;
    }
}

// Has no range check: `transform` must be an index from this file's transform lists, which
// check_display_lists bounded, and not the 255 that stands for none.
u32 bmd_transform_matrix(const void* file, u32 transform) {
    const BmdHeader* h = static_cast<const BmdHeader*>(file);
    return bmd_ptr<const u16>(h->transform_map)[transform];
}

// ---- The model-file table ----

namespace {
// Whether a loaded model's textures go to VRAM: the game sets it, so it is
// the world's and travels with the image; it starts set.
struct UploadFlag {
    u8 flag;
};
VX_IMAGE_BAND_OBJECT(UploadFlag, vx_model_upload_flag, 16);
VX_IMAGE_BAND_START(model_upload_flag_start) { vx_model_upload_flag.flag = 1; }
}  // namespace

u8& model_upload_flag() { return vx_model_upload_flag.flag; }

// The file must already be relocated, because the upload follows its pointers. Textures go up only
// when an entry is appended, so asking again for the same file takes no more texture memory.
ModelFileEntry* model_file_enter(void* file) {
    ModelFileTable& t = model_file_table();
    for (u32 i = 0; i < t.count; ++i)
        if (t.entries[i].file.get() == file) return &t.entries[i];
    if (t.count >= kModelFileTableSize) {
        std::fprintf(stderr, "[model] file %p: the model-file table is full (%d files); it gets no entry\n", file,
                     kModelFileTableSize);
        return nullptr;
    }
    ModelFileEntry& e = t.entries[t.count++];
    e = ModelFileEntry{};
    e.file = file;
    if (model_upload_flag()) bmd_upload_textures(file);
    return &e;
}

// Empties the table but leaves the register of relocated files alone, so a file that stays loaded
// is not relocated a second time.
void ReleaseSceneFileList() {
    ModelFileTable& t = model_file_table();
    for (u32 i = 0; i < t.count; ++i) {
        model_shared_data_free(&t.entries[i]);
        t.entries[i] = ModelFileEntry{};
    }
    t.count = 0;
    t.flags &= ~2u;
}

// ---- Texture memory ----

void InitTexVramAllocators(u32 texture_end, u32 palette_end) {
    TextureUploadWindows& w = marks();
    w.a_begin = 0;
    w.a_end = 0x20000;
    w.b_begin = 0x20000;
    // An end below 0x20000 gives an empty area B rather than one that ends before it begins. Area
    // A keeps its full size either way.
    w.b_end = texture_end < 0x20000 ? 0x20000 : texture_end;
    w.cleared[0] = 0;
    w.cleared[1] = 0;
    w.third = palette_end;
}

// Both low marks advance together, so texels at offset x have their index data at 0x20000 + x / 2.
// Textures of 0x400 and then 0x200 bytes go to 0 and 0x400, with index data at 0x20000 and
// 0x20200. The DS finds the index data by this relation, so the marks must stay in step.
u32 vram_stage_copy(const void* texels, u32 size, const void* index_data) {
    TextureUploadWindows& w = marks();
    // Both areas are checked before either is written, so nothing is half uploaded when one is
    // full.
    if (w.a_end < w.a_begin || w.a_end - w.a_begin < size) vram_full("a compressed texture", size);
    // The index data's room in area B is checked too: a file must not push it
    // past the area's top.
    if (w.b_end < w.b_begin || w.b_end - w.b_begin < size / 2) vram_full("compressed index data", size / 2);
    const u32 at = w.a_begin;
    texture_vram_write(texels, at, size);
    texture_vram_write(index_data, w.b_begin, size / 2);
    texcache_flush();
    w.a_begin += size;
    w.b_begin += size / 2;
    w.cleared[1] += size + size / 2;
    return at;
}

// The marks as the particle manager reads and writes them: area A's low mark
// is the staging cursor of compressed textures, area B's low mark that of
// their index data; the palette marks are the low and high palette cursors.
TexVramMarks tex_vram_marks() {
    const TextureUploadWindows& w = marks();
    return {w.a_begin, w.cleared[0], w.third};
}

// The marks struct carries no area B mark, so B's is moved by a growth while the others are
// replaced. For compressed data the growth must be half of A's, or the pairing in vram_stage_copy
// is lost.
void tex_vram_marks_write_back(const TexVramMarks& m, u32 area_b_growth) {
    TextureUploadWindows& w = marks();
    w.a_begin = m.areaALow;
    w.b_begin += area_b_growth;
    w.cleared[0] = m.paletteLow;
    w.third = m.paletteHigh;
}

namespace TexVram {
u32 AllocTop(u32 size) { return tex_vram_alloc(size); }
}  // namespace TexVram

// Takes blocks from the tops, which leaves the low marks free for compressed textures. Returns the
// block's offset; the byte counter is left to the caller.
u32 tex_vram_alloc(u32 size) {
    TextureUploadWindows& w = marks();
    const u32 room_a = w.a_end >= w.a_begin ? w.a_end - w.a_begin : 0;
    const u32 room_b = w.b_end >= w.b_begin ? w.b_end - w.b_begin : 0;
    // Compressed textures use two bytes of A for each byte of B, so B is used while it has more
    // than half of A's room. With 0x20000 free in both, blocks come from B until 0x10000 is left
    // there, and then A takes over.
    if (room_b > size && room_a < 2 * u64(room_b)) {
        w.b_end -= size;
        return w.b_end;
    }
    // The room must exceed the size, so a block that would fill area A exactly also stops the
    // game.
    if (room_a <= size) vram_full("a texture", size);
    w.a_end -= size;
    return w.a_end;
}

// Expects a relocated file. The offsets go into the file's own records, the writes check_writes
// made sure would not hit other tables.
void bmd_upload_textures(void* file) {
    BmdHeader* h = bmd_header(file);
    BmdTexture* t = bmd_ptr<BmdTexture>(h->textures);
    for (u32 i = 0; t && i < h->texture_count; ++i) {
        const u32 format = (t[i].teximage_param >> 26) & 7;
        const u8* data = bmd_ptr<const u8>(t[i].data);
        // A shrunk file's texel data is gone: its textures keep their offsets.
        if (!data) continue;
        u32 at;
        if (format == 5) {
            at = vram_stage_copy(data, t[i].size, data + t[i].size);
        } else {
            at = tex_vram_alloc(t[i].size);
            texture_vram_write(data, at, t[i].size);
            marks().cleared[1] += t[i].size;
        }
        // The low 16 bits hold the address in units of 8 bytes, so an offset of 0x20400 is stored
        // as 0x4080. The upper half, with the format, is kept.
        t[i].teximage_param = (t[i].teximage_param & 0xFFFF0000u) | ((at >> 3) & 0xFFFF);
    }
    BmdPalette* p = bmd_ptr<BmdPalette>(h->palettes);
    for (u32 i = 0; p && i < h->palette_count; ++i) {
        if (!p[i].data) continue;
        const u32 at = palette_alloc(p[i].size);
        gx_load_tex_palette(bmd_ptr<const void>(p[i].data), at, p[i].size);
        p[i].vram_offset = at;
    }
    // Needed for plain textures, whose path above does not flush; the compressed and palette paths
    // have flushed already.
    texcache_flush();
}

// ---- Model shrink ----

void bmd_shrink(void* file) {
    auto it = relocated().find(file);
    if (it == relocated().end() || !it->second.shrink_ok) return;
    // Without the upload the texel data is still needed.
    if (!model_upload_flag()) return;
    Heap* heap = Memory::defaultHeapPtr().get();
    if (!heap) return;
    heap->GetBlockSizeOrCrash(file);
    const u32 length = bmd_header(file)->base_length;
    slot_call<heap_slot::ResizeBlock>(heap, file, length);
    BmdHeader* h = bmd_header(file);
    BmdTexture* t = bmd_ptr<BmdTexture>(h->textures);
    // Writing after the cut is sound because shrink_ok means these records lie within base_length.
    // The null words make bmd_upload_textures skip the missing data and keep the offsets already
    // stored.
    for (u32 i = 0; t && i < h->texture_count; ++i) t[i].data = 0;
    BmdPalette* p = bmd_ptr<BmdPalette>(h->palettes);
    for (u32 i = 0; p && i < h->palette_count; ++i) p[i].data = 0;
    it->second.size = length;
    it->second.shrink_ok = false;
    file_extent_note(file, length);
}

// ---- SharedFilePtr::LoadBMD ----

void* shared_file_load_bmd_handle(SharedFilePtr* handle) {
    void* data = SharedFilePtr::Load(handle);
    if (!data || handle->ref_count != 1) return data;
    char label[32];
    std::snprintf(label, sizeof label, "file id %#x", handle->file_id);
    if (!bmd_relocate_checked(data, file_extent(data), label)) {
        SharedFilePtr::Release(handle);
        return nullptr;
    }
    model_file_enter(data);
    if (model_shrink_enabled()) bmd_shrink(data);
    return data;
}

void* SharedFilePtr::LoadBMD(SharedFilePtr* file) { return shared_file_load_bmd_handle(file); }

void* shared_file_load_bmd(void* file_pointer) {
    return shared_file_load_bmd_handle(static_cast<SharedFilePtr*>(file_pointer));
}

// ---- The texture-memory writes ----

namespace {
constexpr std::uintptr_t kTexImage = 0x06800000, kTexImageBytes = 0x80000;
constexpr std::uintptr_t kTexPalette = 0x06880000, kTexPaletteBytes = 0x18000;
// Refuses a span whole rather than clipping it. Comparing the size with the room left avoids a sum
// that could wrap: a palette of 0x20 bytes at 0x17FF0 has only 0x10 left and is not written.
// Texture memory ends where palette memory begins, so an unbounded texture would run into the
// palettes.
void bounded_copy(std::uintptr_t base, std::uintptr_t limit, const void* source, u32 offset, u32 size,
                  const char* what) {
    if (!source || size == 0) return;
    if (offset > limit || size > limit - offset) {
        std::fprintf(stderr, "[texup] %s at %#x of %#x bytes leaves texture memory; not written\n", what, offset,
                     size);
        return;
    }
    std::memcpy(reinterpret_cast<void*>(base + offset), source, size);
}
}  // namespace

// The log line comes before the bounds test, so refused writes show up too. For a compressed
// texture it shows the marks before they advance, for the others after tex_vram_alloc has moved
// them.
void texture_vram_write(const void* source, u32 offset, u32 size) {
    if (texture_log_enabled()) {
        const TextureUploadWindows& w = marks();
        std::fprintf(stderr, "[texup]  off=%05x size=%05x  A[%05x..%05x) B[%05x..%05x)\n", offset, size, w.a_begin,
                     w.a_end, w.b_begin, w.b_end);
    }
    bounded_copy(kTexImage, kTexImageBytes, source, offset, size, "a texture");
}

void gx_load_tex_palette(const void* data, u32 offset, u32 size) {
    bounded_copy(kTexPalette, kTexPaletteBytes, data, offset, size, "a palette");
    texcache_flush();
}

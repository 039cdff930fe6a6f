/*
 * Checks a KCL file, turns its offsets into addresses and finds the octree leaf for a cell.
 * LoadKCL runs the first two steps once, on the first reference: kcl_check reads the raw offsets,
 * and only after it accepts the file does kcl_relocate overwrite them. The check walks top-level
 * words, branch groups, leaf lists and triangles through one Checker, whose first failure ends the
 * walk. kcl_find_leaf then follows the same words with no bounds test of its own.
 */
#include "src/collision/kcl.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "src/framework/heap.h"

namespace {

struct Checker {
    const u8* data = nullptr;
    u32 size = 0;
    u32 positions = 0, normals = 0, tris = 0;
    u32 max_triangle = 0;
    const char* why = nullptr;
    std::unordered_set<u64> seen;
    std::vector<u32> triangles_seen;

    bool fail(const char* reason) {
        if (!why) why = reason;
        return false;
    }
    // Comparing with what is left after the offset avoids an overflowing sum: with size 100, 4
    // bytes at 98 fail because only 2 remain.
    bool fits(u64 offset, u64 bytes) const { return offset <= size && bytes <= size - offset; }
    u32 word(u32 offset) const {
        u32 w;
        std::memcpy(&w, data + offset, 4);
        return w;
    }
    u16 half(u32 offset) const {
        u16 h;
        std::memcpy(&h, data + offset, 2);
        return h;
    }

    bool triangle(u32 n) {
        const u64 at = u64(tris) + 16ull * n;
        if (!fits(at, 16)) return fail("a triangle number points past the triangle array");
        KclPrism p;
        std::memcpy(&p, data + at, sizeof p);
        if (!fits(u64(positions) + 12ull * p.position, 12)) return fail("a triangle's vertex index leaves the file");
        for (u16 i : {p.faceNormal, p.edgeNormal1, p.edgeNormal2, p.edgeNormal3}) {
            if (!fits(u64(normals) + 6ull * i, 6)) return fail("a triangle's normal index leaves the file");
        }
        return true;
    }

    bool leaf(u32 list) {
        if (list & 1) return fail("a leaf list is not 16-bit aligned");
        // Many cells may share a list. Bit 40 keeps this key apart from the group keys, which
        // carry the shift from bit 48 up.
        if (!seen.insert((u64(1) << 40) | list).second) return true;
        if (!fits(list, 2)) return fail("a leaf list starts past the end");
        // Triangle numbers start after one skipped 16-bit word, the place kcl_find_leaf returns,
        // and a zero ends them.
        for (u32 at = list + 2;; at += 2) {
            if (!fits(at, 2)) return fail("a leaf list runs past the end");
            const u16 n = half(at);
            if (n == 0) return true;
            if (n > max_triangle) max_triangle = n;
            if (n >= triangles_seen.size()) triangles_seen.resize(n + 1u, 0);
            if (!triangles_seen[n]) {
                if (!triangle(n)) return false;
                triangles_seen[n] = 1;
            }
        }
    }

    // The word at `at` in the array that starts at `base`, at octree shift s.
    bool node(u32 base, u32 at, u32 s) {
        const u32 w = word(at);
        if (w & 0x80000000u) return leaf_at(base, w & 0x7FFFFFFFu);
        if (s == 0) return fail("an octree branch lies below the smallest cell");
        const u64 group = u64(base) + w;
        if (group & 3) return fail("an octree group is not 32-bit aligned");
        if (!fits(group, 32)) return fail("an octree group lies past the end");
        // The shift belongs to the key because a group met at another depth has a different number
        // of levels left below it.
        if (!seen.insert((u64(s) << 48) | group).second) return true;
        for (u32 k = 0; k < 8; ++k) {
            if (!node(u32(group), u32(group) + 4 * k, s - 1)) return false;
        }
        return true;
    }
    bool leaf_at(u32 base, u32 offset) {
        const u64 list = u64(base) + offset;
        if (list > size) return fail("a leaf list starts past the end");
        return leaf(u32(list));
    }
};

}  // namespace

bool kcl_check(const void* data, u32 size, const char** why, u32* max_triangle) {
    Checker c;
    c.data = static_cast<const u8*>(data);
    c.size = size;
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!data || size < sizeof(KclFile)) return refuse("shorter than its header");
    KclFile h;
    std::memcpy(&h, data, sizeof h);
    c.positions = h.positions.raw;
    c.normals = h.normals.raw;
    c.tris = h.tris.raw;
    const u32 octree = h.octree.raw;
    if ((c.positions & 3) || (c.tris & 3) || (octree & 3) || (c.normals & 1)) {
        return refuse("an array offset is misaligned");
    }
    if (c.positions > size || c.normals > size || c.tris > size || octree > size) {
        return refuse("an array offset lies past the end");
    }
    // Shifting a 32-bit value by 32 or more is undefined in C++.
    if (h.shift > 31 || h.yShift > 31 || h.zShift > 31) return refuse("an octree shift is out of range");
    // The top-level index of any cell inside the masks is at most the sum of
    // the largest shifted cell numbers.
    const u64 top_x = u64(~h.mask[0] >> h.shift);
    const u64 top_y = u64(~h.mask[1] >> h.shift) << h.yShift;
    const u64 top_z = u64(~h.mask[2] >> h.shift) << h.zShift;
    const u64 top_words = top_x + top_y + top_z + 1;
    if (!c.fits(octree, top_words * 4)) return refuse("the octree's top level does not fit in the file");
    // Only the words a cell inside the masks can reach are walked; fields that
    // overlap could name each word many times over.
    const u32 nx = u32(top_x) + 1, ny = u32(~h.mask[1] >> h.shift) + 1, nz = u32(~h.mask[2] >> h.shift) + 1;
    // With ~mask 0xFF on each axis, shift 4, yShift 4 and zShift 8 there are 16 * 16 * 16 = 4096
    // cells and top_words is 15 + 240 + 3840 + 1 = 4096, which passes. A yShift of 3 lowers
    // top_words to 3976, so the file is refused.
    if (u64(nx) * ny * nz > top_words) return refuse("the octree's top-level index fields overlap");
    for (u32 z = 0; z < nz; ++z) {
        for (u32 y = 0; y < ny; ++y) {
            for (u32 x = 0; x < nx; ++x) {
                const u32 index = (z << h.zShift) | (y << h.yShift) | x;
                if (!c.node(octree, octree + 4 * index, h.shift)) return refuse(c.why);
            }
        }
    }
    if (max_triangle) *max_triangle = c.max_triangle;
    return true;
}

void kcl_relocate(void* data) {
    auto* words = static_cast<u32*>(data);
    const u32 base = p32_narrow(data);
    // The words must still be offsets, since a second run would add the base again.
    for (int i = 0; i < 4; ++i) words[i] += base;
}

const u16* kcl_find_leaf(const KclFile* f, u32 x, u32 y, u32 z, u32* leaf_shift) {
    u32 s = f->shift;
    const u8* base = reinterpret_cast<const u8*>(f->octree.get());
    u32 w = reinterpret_cast<const u32*>(base)[((z >> s) << f->zShift) | ((y >> s) << f->yShift) | (x >> s)];
    while (!(w & 0x80000000u)) {
        // Offsets count from the group that holds the word, so base moves down with each branch.
        base += w;
        --s;
        // One bit of each coordinate picks the child: at s = 2, cell (5, 3, 4) has bits 1, 0, 1
        // and gives child 5.
        const u32 child = ((x >> s) & 1) | (((y >> s) & 1) << 1) | (((z >> s) & 1) << 2);
        w = reinterpret_cast<const u32*>(base)[child];
    }
    *leaf_shift = s;
    return reinterpret_cast<const u16*>(base + (w & 0x7FFFFFFFu)) + 1;
}

void* SharedFilePtr::LoadKCL(SharedFilePtr* file) {
    // A later reference shares the data the first one checked and relocated.
    void* data = SharedFilePtr::Load(file);
    if (file->ref_count == 1 && data) {
        const u32 size = ExpandingArena::GetBlockSize(data);
        const char* why = nullptr;
        if (!kcl_check(data, size, &why)) {
            std::fprintf(stderr, "[kcl] file id %#x refused: %s\n", file->file_id, why);
            // Gives back the reference just taken, so a refused file is not left counted.
            SharedFilePtr::Release(file);
            return nullptr;
        }
        kcl_relocate(data);
    }
    return data;
}

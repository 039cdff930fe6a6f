// The level and collision dumps main prints after the first boot: the booted
// level's overlay record and object tables, the collision parameter block, the
// collision file's sections, surface types and bounds, and the paths the
// collision parameters bind.
#include <cstdint>
#include <cstdio>

#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hal/level/level_diagnostics_services.h"
#include "src/framework/bg_actor.h"
#include "hal/level/level_record.h"
#include "hosting/framework/framework_entries.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/p32.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"

namespace {

// The table declares a single kind but holds kind_count of them in a row, so the loop indexes past
// the declared array on purpose. The kind byte is printed whole and split: 0x2b is group 1 (0x2b
// >> 5), index 11 (0x2b & 31).
void print_kinds(const LevelObjectTable* table) {
    for (u32 k = 0; k < table->kind_count; ++k) {
        const LevelObjectKind& kind = table->kinds[k];
        std::fprintf(stderr, "        kind 0x%02x (grp %d idx %2d) count %3u entries %p\n", kind.kind, kind.kind >> 5,
                     kind.kind & 31, kind.count, p32_widen<void>(kind.entries));
    }
}

// The descriptor row of a level, or -1.
int descriptor_row(int level) {
    // The first matching row wins. Its index matters as much as the row, since level_dump also
    // uses it to translate console addresses and to look in the mount cache.
    const OverlayDescriptor* rows = overlay_descriptors();
    for (int k = 0; k < kOverlayDescriptorCount; ++k)
        if (rows[k].level == level) return k;
    return -1;
}

// Little-endian and read byte by byte, so the pointer needs no alignment: bytes 34 12 give 0x1234.
u16 u16_at(const u8* p) { return u16(p[0] | (p[1] << 8)); }

}  // namespace

void level_dump() {
    const int level = level_current();
    const int k = descriptor_row(level);
    // A level without a descriptor row, such as the -1 held before the first boot, ends the dump
    // with nothing printed.
    if (k < 0) return;
    const OverlayDescriptor& row = overlay_descriptors()[k];
    const char* tag = row.overlay.get() ? row.overlay.get() : "level";
    const char* name = level_name(level);
    std::fprintf(stderr, "[%s] level %d = %s\n", tag, level, name ? name : (row.description.get() ? row.description.get() : "?"));
    // The row holds pointers to the start and end words, not the addresses themselves; a null
    // pointer counts as address 0.
    const u32 start = row.start_word.get() ? *row.start_word.get() : 0;
    const u32 end = row.end_word.get() ? *row.end_word.get() : 0;
    u8* image = start ? static_cast<u8*>(console_to_host(start, k)) : nullptr;
    // Only the start is translated to a host address; the end is the console distance added to it.
    // An end at or below the start prints an empty range.
    u8* image_end = image && end > start ? image + (end - start) : image;
    std::fprintf(stderr, "[%s] image %p .. %p (QV 0x%08x .. 0x%08x)\n", tag, static_cast<void*>(image),
                 static_cast<void*>(image_end), start, end);
    // The mount cache's record for this row is preferred. When it is 0 the record is found from
    // the descriptor's console address instead, and without either only the two lines above are
    // printed.
    const u32 cached = overlay_mount_cache()[k];
    auto* record = cached ? p32_widen<LvlOverlay>(cached)
                          : static_cast<LvlOverlay*>(row.level_data ? console_to_host(row.level_data, k) : nullptr);
    if (!record) return;
    std::fprintf(stderr, "[%s] LVL_Overlay: clps %p objTable %p bmd %u kcl %u subTables %p subCount %u flags %02x\n", tag,
                 p32_widen<void>(record->clps), static_cast<void*>(record->objects.get()), record->bmd, record->kcl,
                 p32_widen<void>(record->subtables), record->subtable_count, record->flags);
    if (const LevelObjectTable* table = record->objects.get()) {
        std::fprintf(stderr, "[%s] objTable: %u kinds at %p\n", tag, table->kind_count, static_cast<const void*>(table));
        print_kinds(table);
    }
    const u32* subtables = p32_widen<const u32>(record->subtables);
    // Each subtable takes three words and only the first is an object table, hence the step of 3:
    // subtable 2 is read from word 6. A null array stops the loop before its first read.
    for (u32 s = 0; subtables && s < record->subtable_count; ++s) {
        const auto* sub = p32_widen<const LevelObjectTable>(subtables[3 * s]);
        // Empty slots are skipped but keep their number, so the printed index is still the slot in
        // the record.
        if (!sub) continue;
        std::fprintf(stderr, "[%s] sub[%u] table %p: %u kinds\n", tag, s, static_cast<const void*>(sub), sub->kind_count);
        print_kinds(sub);
    }
}

namespace {

constexpr long kCensusCap = 65536;
constexpr long kCensusCapped = 256;

void clps_dump(const ClpsTable* clps) {
    if (!clps) {
        // The null form has the same layout as the normal line, with dashes for the magic and
        // zeros for the counts.
        std::fprintf(stderr, "[clsn] clps %p magic %.4s entrySize %u count %u\n", static_cast<const void*>(clps), "----",
                     0u, 0u);
        return;
    }
    // The %.4s precision stops after four characters, so the magic needs no terminating zero.
    std::fprintf(stderr, "[clsn] clps %p magic %.4s entrySize %u count %u\n", static_cast<const void*>(clps), clps->magic,
                 clps->entrySize, clps->entryCount);
    const auto* entries = reinterpret_cast<const u8*>(clps->entries);
    for (u32 e = 0; e < clps->entryCount; ++e) {
        // Entries are 8 bytes. Bytes 0 and 4 are pulled to the front as type and path; the other
        // six follow in their stored order.
        const u8* b = entries + 8 * e;
        std::fprintf(stderr, "        [%2u] type %02x path %02x  %02x %02x %02x %02x %02x %02x\n", e, b[0], b[4], b[1],
                     b[2], b[3], b[5], b[6], b[7]);
    }
}

void kcl_dump(const KclFile* file) {
    const auto* positions = reinterpret_cast<const u8*>(file ? file->positions.get() : nullptr);
    const auto* normals = reinterpret_cast<const u8*>(file ? file->normals.get() : nullptr);
    const auto* tris = reinterpret_cast<const u8*>(file ? file->tris.get() : nullptr);
    const auto* octree = reinterpret_cast<const u8*>(file ? file->octree.get() : nullptr);
    // The count comes from the gap between the two arrays at 16 bytes a record: 1616 bytes give
    // 101 records, of which the census below visits 100. An octree not above the triangles gives
    // 0.
    const long triangles = file && octree > tris ? long((octree - tris) / 16) : 0;
    std::fprintf(stderr, "[clsn] kclFile %p positions %p normals %p tris %p octree %p (%ld triangles)\n",
                 static_cast<const void*>(file), static_cast<const void*>(positions), static_cast<const void*>(normals),
                 static_cast<const void*>(tris), static_cast<const void*>(octree), triangles);
    if (!file) return;
    // The triangle array starts one record before its first real triangle; the
    // last real one ends at the octree.
    long census = triangles > 0 ? triangles - 1 : 0;
    // An implausibly large count limits the walk to records 1 to 256. The summary line then shows
    // 256, while the line above keeps the full count.
    if (triangles > kCensusCap || (triangles & (1L << 27))) census = kCensusCapped;
    bool present[256] = {};
    int distinct = 0;
    for (long n = 1; n <= census; ++n) {
        // Just the low byte of the attribute is kept, which also keeps the index inside
        // present[256].
        const u8 type = u8(kcl::prism(file, u32(n))->attribute);
        if (!present[type]) ++distinct;
        present[type] = true;
    }
    std::fprintf(stderr, "[clsn] %ld triangles: %d distinct surface types (", census, distinct);
    for (int t = 0; t < 256; ++t)
        if (present[t]) std::fprintf(stderr, " %d", t);
    std::fprintf(stderr, " )\n");
}

void bounds_dump(const KclFile* file) {
    // The bounds are fixed point with 4096 to the unit, so 40960 prints as 10.0.
    s32 min_y = 0, max_y = 0;
    world_y_bounds(&min_y, &max_y);
    std::fprintf(stderr, "[clsn] world Y bounds: min %d (%.1f) max %d (%.1f)\n", min_y, min_y / 4096.0, max_y,
                 max_y / 4096.0);
    if (!file) return;
    const auto* positions = reinterpret_cast<const u8*>(file->positions.get());
    const auto* normals = reinterpret_cast<const u8*>(file->normals.get());
    if (!positions || normals <= positions) return;
    // A vertex is three 32-bit words, 12 bytes, and the vertices fill the space up to the normals.
    // That holds only with the positions first, which the test above requires.
    const long vertices = long((normals - positions) / 12);
    if (vertices < 1 || vertices > 65535) return;
    double lo[3], hi[3];
    for (long i = 0; i < vertices; ++i) {
        const KclPosition* p = kcl::position(file, u32(i));
        const s32 c[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) {
            // Collision file coordinates are 64 times coarser than the world's fixed point: a raw
            // 640 becomes 40960 and prints as 10.0. Working in double keeps the product from
            // overflowing 32 bits.
            const double v = double(c[a]) * 64.0;
            if (i == 0 || v < lo[a]) lo[a] = v;
            if (i == 0 || v > hi[a]) hi[a] = v;
        }
    }
    std::fprintf(stderr, "[clsn] %ld vertices, world bounds x[%.1f..%.1f] y[%.1f..%.1f] z[%.1f..%.1f]\n", vertices,
                 lo[0] / 4096.0, hi[0] / 4096.0, lo[1] / 4096.0, hi[1] / 4096.0, lo[2] / 4096.0, hi[2] / 4096.0);
}

constexpr u8 kNoPath = 255;
// One bit per path index in the 32-bit seen word; a larger limit would need a wider word, as the
// shift would be undefined.
constexpr u32 kSeenPaths = 32;
constexpr int kBoundPathsShown = 4;
constexpr int kNodesShown = 4;

void paths_dump(const ClpsTable* clps) {
    const u8* table = nullptr;
    int count = 0;
    level_path_table(&table, &count);
    const s16* nodes = level_path_nodes().nodes;
    std::fprintf(stderr, "[path] table %p count %d nodes %p\n", static_cast<const void*>(table), count,
                 static_cast<const void*>(nodes));
    if (!table || count <= 0) {
        std::fprintf(stderr, "[path] this level binds no paths\n");
        return;
    }
    u32 seen = 0;
    int shown = 0;
    const auto* entries = clps ? reinterpret_cast<const u8*>(clps->entries) : nullptr;
    for (u32 e = 0; entries && e < clps->entryCount && shown < kBoundPathsShown; ++e) {
        const u8 path = entries[8 * e + 4];
        // Each path is shown once, for the first entry that binds it. Unbound entries and indexes
        // of 32 or more are passed over.
        if (path == kNoPath || path >= kSeenPaths || (seen & (1u << path))) continue;
        seen |= 1u << path;
        ++shown;
        // This must come before the lookup, so that no record past the table is read. With 3 rows,
        // path 5 is reported here and still uses up one of the four places shown.
        if (path >= count) {
            std::fprintf(stderr, "[path] CLPS entry %u binds path %u, past the table's %d\n", e, path, count);
            continue;
        }
        u32 ref = 0;
        PathRef_FromIndex(&ref, path);
        const u8* rec = p32_widen<const u8>(ref);
        // In the path record, bytes 0 and 1 are the first node's index and byte 2 is the number of
        // nodes.
        const u16 first = u16_at(rec);
        const u8 points = rec[2];
        std::fprintf(stderr, "[path] CLPS %u -> FromID(%u) -> rec %p firstNode %u count %u\n", e, path,
                     static_cast<const void*>(rec), first, points);
        for (int i = 0; nodes && i < points && i < kNodesShown; ++i) {
            // Nodes are three 16-bit coordinates each: with first 10 and i 2, node 12 starts at
            // element 36.
            const s16* n = nodes + 3 * (first + i);
            std::fprintf(stderr, "        node %u = (%.0f, %.0f, %.0f)\n", unsigned(first + i), double(n[0]),
                         double(n[1]), double(n[2]));
        }
    }
    if (shown == 0) std::fprintf(stderr, "[path] no CLPS entry on this level binds a path\n");
}

}  // namespace

// A null collider is allowed: both pointers become null and the helpers print their empty forms.
void collision_dump(void* collider) {
    const auto* mesh = static_cast<const dBgW_Kc*>(collider);
    const ClpsTable* clps = mesh ? mesh->clps.get() : nullptr;
    const KclFile* file = mesh ? mesh->GetFileData() : nullptr;
    clps_dump(clps);
    kcl_dump(file);
    bounds_dump(file);
    // The mesh's two words after its base: its collision file and parameters.
    std::fprintf(stderr, "[clsn] collider pair: 0x%x / 0x%x\n", mesh ? mesh->file.raw : 0u, mesh ? mesh->clps.raw : 0u);
    paths_dump(clps);
}

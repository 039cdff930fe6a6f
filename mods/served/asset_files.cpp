// The shared readers of cartridge files for the served-file modifications.
#include "mods/served/asset_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"

namespace {

// Finds cartridge files by path ending or id and reads them into memory, with any "LZ77" wrapping
// undone. A lookup tries the catalog first and the host archive second, and the id it gives
// selects the source again when the file is read: the extracted folder for catalog ids, the
// archive from 0x8000 up. NARC archives are read raw, and only the chosen member is unwrapped. The
// public readers empty their output before any check of their own, so an early refusal leaves no
// old bytes behind.
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

bool ends_with(const char* text, const char* end) {
    const std::size_t n = std::strlen(text), m = std::strlen(end);
    return m <= n && std::memcmp(text + n - m, end, m) == 0;
}

u32 catalog_id_ending(const char* path) {
    fs_catalog_load();
    // The comparison is plain text and knows no folder borders: "a/b.bin" also matches
    // "data/a/b.bin" and "data/xa/b.bin", and the lowest id wins. FS_CATALOG_IDS, one past the
    // last id, means no match.
    for (u32 id = 0; id < FS_CATALOG_IDS; ++id) {
        const char* p = catalog_path_for_id(id);
        if (p && p[0] && ends_with(p, path)) return id;
    }
    return FS_CATALOG_IDS;
}

// The folder of the extracted files under the asset root (empty when unset).
bool extracted_path(char* out, std::size_t size, const char* relative) {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    return fs_path_format(out, size, "%s/extracted/qvd/files/%s", root ? root : "", relative);
}

}  // namespace

bool asset_unwrap(const u8* data, std::size_t size, FileBytes& out) {
    return lz77_unwrap(data, size, out, true);
}

bool asset_read_file(const char* path, FileBytes& out) {
    out.reset();
    if (!path || !path[0]) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    FileBytes raw;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        // ftell gives -1 on failure, so the sign is tested before the cast to an unsigned size,
        // and the ceiling before the allocation.
        if (length >= 0 && std::size_t(length) <= kAssetFileMaxBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            // malloc(0) may return null, which would look like a failure; an empty file therefore
            // asks for one byte and reads as size 0.
            raw.data = static_cast<u8*>(std::malloc(length ? std::size_t(length) : 1));
            raw.size = std::size_t(length);
            ok = raw.data && std::fread(raw.data, 1, raw.size, file) == raw.size;
        }
    }
    std::fclose(file);
    if (!ok) return false;
    if (raw.size > 8 && std::memcmp(raw.data, "LZ77", 4) == 0) return asset_unwrap(raw.data, raw.size, out);
    out = std::move(raw);
    return true;
}

u32 catalog_find(const char* path) {
    if (!path || !path[0]) return kNoCatalogFile;
    const u32 id = catalog_id_ending(path);
    if (id < FS_CATALOG_IDS) return id;
    const u32 member = host_archive_find_path(path);
    // The archive lookup answers 0 for "not found", which is turned into kNoCatalogFile because 0
    // is a valid catalog id.
    return member ? member : kNoCatalogFile;
}

u32 catalog_id_by_suffix(const char* path) {
    const u32 id = catalog_find(path);
    return id == kNoCatalogFile ? 0 : id;
}

bool asset_read_by_id(u32 id, FileBytes& out) {
    out.reset();
    if (id >= 0x8000) return host_archive_row_for_id(id) >= 0 && host_archive_member(id, out);
    fs_catalog_load();
    // Ids between the catalog's end and 0x8000 belong to neither source; they get a null path and
    // fail below.
    const char* relative = id < FS_CATALOG_IDS ? catalog_path_for_id(id) : nullptr;
    if (!relative || !relative[0] || !catalog_path_is_safe(relative)) return false;
    char full[1024];
    return extracted_path(full, sizeof full, relative) && asset_read_file(full, out);
}

bool asset_read_by_path(const char* path, FileBytes& out) {
    out.reset();
    if (!path || !path[0]) return false;
    const u32 id = catalog_id_ending(path);
    if (id < FS_CATALOG_IDS) return asset_read_by_id(id, out);
    const u32 member = host_archive_find_path(path);
    return member && asset_read_by_id(member, out);
}

bool narc_member_unwrap(const u8* data, std::size_t size, u32 index, FileBytes& out) {
    out.reset();
    // 24 bytes is the least that holds the 16-byte file header and one 8-byte chunk header.
    if (!data || size <= 23 || std::memcmp(data, "NARC", 4) != 0) return false;
    const u8* table = nullptr;
    u32 count = 0;
    std::size_t images = 0;
    bool have_images = false;
    std::size_t at = 16;
    while (at + 8 <= size) {
        const u32 length = le32(data + at + 4);
        // A chunk's length counts its own header. Zero would keep the walk in place forever, and a
        // length past the end stops it; chunks found so far remain in use.
        if (length == 0 || length > size - at) break;
        if (std::memcmp(data + at, "BTAF", 4) == 0 && length >= 12) {
            count = data[at + 8] | u32(data[at + 9]) << 8;  // 16 bits, then two reserved bytes
            table = data + at + 12;
            // The entries must lie inside the chunk.
            if (count > (length - 12) / 8) return false;
        } else if (std::memcmp(data + at, "GMIF", 4) == 0) {
            // Member offsets count from just after this chunk's 8-byte header.
            images = at + 8;
            have_images = true;
        }
        at += length;
    }
    if (!table || !have_images || index >= count) return false;
    // Each entry is a start and an end of 4 bytes each: index 2 reads its start at table + 16 and
    // its end at table + 20.
    const u32 start = le32(table + std::size_t(index) * 8), end = le32(table + std::size_t(index) * 8 + 4);
    // Testing images against size first keeps the subtraction from wrapping. An empty member, with
    // start equal to end, is refused too.
    if (start >= end || images > size || end > size - images) return false;
    return asset_unwrap(data + images + start, end - start, out);
}

bool narc_read_member(const char* archive_path, u32 index, FileBytes& out) {
    out.reset();
    char full[1024];
    if (!archive_path || !catalog_path_is_safe(archive_path) || !extracted_path(full, sizeof full, archive_path))
        return false;
    FileBytes archive;
    FILE* file = std::fopen(full, "rb");
    if (!file) return false;
    bool ok = false;
    // The archive is loaded here and not through asset_read_file, which would unwrap a file that
    // begins "LZ77"; here the wrapping is undone on the member alone.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length >= 0 && std::size_t(length) <= kAssetFileMaxBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            archive.data = static_cast<u8*>(std::malloc(length ? std::size_t(length) : 1));
            archive.size = std::size_t(length);
            ok = archive.data && std::fread(archive.data, 1, archive.size, file) == archive.size;
        }
    }
    std::fclose(file);
    return ok && narc_member_unwrap(archive.data, archive.size, index, out);
}

/*
 * Turns cartridge file ids into host paths or bytes. Ids below 0x1000 look up a path in a
 * process-wide catalogue, filled once from text tables; ids from 0x8000 up select a row of a fixed
 * range table, whose archive is read whole on first use and kept. An archive member passes through
 * the row lookup, the section parse and the allocation lookup, then leaves as a borrowed pointer
 * into the kept bytes or, through the LZ77 decoder, as a block the caller owns. Both stores are
 * globals without locking, and pointers into them hold until the test reset.
 */
#include "hal/cartridge/fs_catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"

#include "hal/cartridge/cart_services.h"
#include "hal/cartridge/file_refusal.h"
#include "hal/cartridge/fs_names.h"
#include "platform/env.h"

// Rows start 0x400 ids apart and the end is exclusive, so the ids between one row's end and the
// next row's start belong to no archive: 0x80C5 is the last member of the first row, 0x80C6
// matches nothing.
const HostArchiveRange host_archive_ranges[HOST_ARCHIVE_ROWS] = {
    {0x8000, 0x80C6, "ARCHIVE/arc0.narc"}, {0x8400, 0x8427, "ARCHIVE/en1.narc"},
    {0x8800, 0x8805, "ARCHIVE/vs1.narc"},  {0x8C00, 0x8C05, "ARCHIVE/vs2.narc"},
    {0x9000, 0x9005, "ARCHIVE/vs3.narc"},  {0x9400, 0x9405, "ARCHIVE/vs4.narc"},
    {0x9800, 0x9810, "ARCHIVE/c2d.narc"},  {0x9C00, 0x9C11, "ARCHIVE/ar1.narc"},
    {0xA000, 0xA010, "ARCHIVE/cee.narc"},  {0xA400, 0xA410, "ARCHIVE/cef.narc"},
    {0xA800, 0xA810, "ARCHIVE/ceg.narc"},  {0xAC00, 0xAC10, "ARCHIVE/cei.narc"},
    {0xB000, 0xB010, "ARCHIVE/ces.narc"},
};

namespace {

FsCatalog g_catalog;

// One archive file held whole in memory; a null `data` means not read yet, or that the last
// attempt failed.
struct ArchiveCache {
    u8* data = nullptr;
    std::size_t size = 0;
};
ArchiveCache g_archives[HOST_ARCHIVE_ROWS];

// Assembles little-endian bytes one by one, so `p` needs no alignment. The casts come before the
// shifts because a byte promotes to a signed int, which a shift by 24 could overflow.
u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
u16 le16(const u8* p) { return u16(p[0] | (p[1] << 8)); }

// A catalogue table opened as text, its path (format: the asset root's
// folder, then the table's place in it) in the caller's buffer. The tables are
// the extraction's output in the player's folder: one that is missing, or
// whose path does not fit the buffer, ends the run with one line naming the
// whole path and code 2.
FILE* open_table(const char* root, const char* format, char* path, std::size_t size) {
    if (!fs_path_format(path, size, format, root)) {
        // The caller's buffer holds only a cut path here, so the full length is measured first and
        // the path formatted again into a string big enough to name it whole.
        const int length = std::snprintf(nullptr, 0, format, root);
        std::string whole(length > 0 ? std::size_t(length) : 0, '\0');
        std::snprintf(whole.data(), whole.size() + 1, format, root);
        char problem[64];
        std::snprintf(problem, sizeof problem, "path too long (more than %zu characters)", size - 1);
        game_catalogue_refuse(problem, whole.c_str());
    }
    FILE* file = std::fopen(path, "r");
    // The refusal does not return, so callers get an open file and need no null check.
    if (!file) game_catalogue_refuse("missing", path);
    return file;
}

}  // namespace

// The source is emptied so that its destructor frees nothing; otherwise both records would free
// the same block.
FileBytes::FileBytes(FileBytes&& other) noexcept : data(other.data), size(other.size) {
    other.data = nullptr;
    other.size = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    // Without this test a self-move would free the block and then lose it.
    if (this != &other) {
        reset();
        data = other.data;
        size = other.size;
        other.data = nullptr;
        other.size = 0;
    }
    return *this;
}

FileBytes::~FileBytes() { reset(); }

// Freeing null does nothing, so this may be called on an empty or already reset record. The block
// must come from malloc, as the ones the LZ77 functions here hand over do.
void FileBytes::reset() {
    std::free(data);
    data = nullptr;
    size = 0;
}

const FsCatalog& fs_catalog() { return g_catalog; }

bool fs_path_format(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, without its terminator, so a length equal
    // to `size` is already a cut path: a 260-byte buffer takes at most 259 characters.
    return n >= 0 && std::size_t(n) < size;
}

const char* asset_root_or_fatal() {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (!root) asset_root_fatal("build/assets/files.tsv");
    return root;
}

// Splits the path at both kinds of slash and compares whole components, so "a/../b" is refused
// while "a..b/c" passes. An empty path is refused too.
bool catalog_path_is_safe(const char* path) {
    if (!path[0] || path[0] == '/' || path[0] == '\\') return false;
    const char* part = path;
    for (const char* p = path;; ++p) {
        // The terminator counts as a separator, so that a last component of ".." is tested before
        // the loop ends.
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return true;
}

void fs_catalog_load() {
    if (g_catalog.loaded) return;
    const char* root = asset_root_or_fatal();
    char path[FS_CATALOG_PATH_MAX];
    FILE* file = open_table(root, "%s/build/assets/files.tsv", path, sizeof path);
    char line[512];
    unsigned line_number = 1;
    if (read_text_line(file, line, sizeof line)) {
        while (read_text_line(file, line, sizeof line)) {
            ++line_number;
            unsigned id = 0;
            char name[FS_CATALOG_PATH_MAX];
            // The second column is matched but not stored, so a good row counts two conversions.
            // The width 259 leaves room for the terminator in `name`; change it together with
            // FS_CATALOG_PATH_MAX. Rows that do not parse, or whose id is outside the table, are
            // skipped silently.
            if (std::sscanf(line, "%u\t%*s\t%259[^\t]", &id, name) != 2 || id >= FS_CATALOG_IDS) continue;
            // A row is the extraction's own output, but a damaged or hand-edited
            // table must not send reads outside the files folder.
            if (!catalog_path_is_safe(name)) {
                std::fprintf(stderr,
                             "[orvelfs] files.tsv line %u: path \"%s\" of file id %u is absolute or climbs out of extracted/qvd/files; the row is ignored\n",
                             line_number, name, id);
                continue;
            }
            // When an id appears twice, the later row replaces the earlier one.
            std::memcpy(g_catalog.paths[id], name, std::strlen(name) + 1);
        }
    }
    std::fclose(file);

    file = open_table(root, "%s/build/assets/handles.tsv", path, sizeof path);
    if (read_text_line(file, line, sizeof line)) {
        while (read_text_line(file, line, sizeof line)) {
            unsigned handle = 0, id = 0;
            // Here the bound is on the handle, since it indexes the array; the id is stored
            // without a range check and cut to 16 bits.
            if (std::sscanf(line, "%u\t%*s\t%u", &handle, &id) != 2 || handle >= FS_CATALOG_IDS) continue;
            g_catalog.handles[handle] = u16(id);
        }
    }
    std::fclose(file);
    // Set only after both tables are read, so later calls return at once.
    g_catalog.loaded = true;
}

// Loads the tables on first use, so callers need no set-up call. The pointer leads into the
// catalogue itself and must not be freed.
const char* catalog_path_for_id(u32 file_id) {
    fs_catalog_load();
    if (file_id >= FS_CATALOG_IDS || !g_catalog.paths[file_id][0]) return nullptr;
    return g_catalog.paths[file_id];
}

std::size_t lz77_decode(const u8* stream, std::size_t stream_size, u8* destination,
                        std::size_t capacity, const char** error) {
    *error = nullptr;
    if (stream_size < 4) {
        *error = "the stream ends inside its 4-byte header";
        return 0;
    }
    std::size_t size = lz77_stream_size(stream);
    // A smaller destination is not an error: the decode stops at `capacity` and `*error` stays
    // null, so a caller that needs the whole output must compare sizes itself.
    if (size > capacity) size = capacity;
    std::size_t in = 4, out = 0;
    while (out < size) {
        if (in >= stream_size) {
            *error = "the stream ends before its decoded size is reached";
            return out;
        }
        // Each flag byte describes up to eight items, highest bit first: a clear bit is one
        // literal byte, a set bit a two-byte back-reference. The loop also ends once the output is
        // full, leaving the remaining flags unused.
        u8 flags = stream[in++];
        for (int bit = 7; bit >= 0 && out < size; --bit) {
            if (!(flags & (1u << bit))) {
                if (in >= stream_size) {
                    *error = "the stream ends before its decoded size is reached";
                    return out;
                }
                destination[out++] = stream[in++];
                continue;
            }
            if (in + 2 > stream_size) {
                *error = "the stream ends inside a back-reference";
                return out;
            }
            u8 b0 = stream[in], b1 = stream[in + 1];
            in += 2;
            // The high four bits of the first byte hold length minus 3, the other twelve bits
            // distance minus 1. Bytes 0x20 0x03 give length 5 and distance 4: copy five bytes
            // starting four back.
            std::size_t length = (b0 >> 4) + 3;
            std::size_t distance = ((std::size_t(b0 & 0x0F) << 8) | b1) + 1;
            // Checked before the copy, which would otherwise read in front of `destination`; the
            // first item of a stream must therefore be a literal.
            if (distance > out) {
                *error = "a back-reference reaches before the start of the output";
                return out;
            }
            // Copies byte by byte because source and output may overlap: with distance 1 the last
            // byte is repeated `length` times, which memcpy would not guarantee.
            for (std::size_t i = 0; i < length && out < size; ++i, ++out) {
                destination[out] = destination[out - distance];
            }
        }
    }
    return out;
}

// The capacity passed on is the stream's own decoded size, so `destination` must have room for
// that many bytes. A stream shorter than its header gets capacity 0 and is reported by the
// decoder.
u32 DecompressLZ77(const void* stream, u32 stream_size, void* destination) {
    const u8* s = static_cast<const u8*>(stream);
    const char* error = nullptr;
    const u32 size = stream_size >= 4 ? lz77_stream_size(s) : 0;
    std::size_t n = lz77_decode(s, stream_size, static_cast<u8*>(destination), size, &error);
    if (error) std::fprintf(stderr, "[lz77] damaged stream at %p (%u bytes): %s (%zu of %u bytes decoded)\n", stream,
                            stream_size, error, n, size);
    return u32(n);
}

bool lz77_unwrap(const u8* data, std::size_t size, FileBytes& out, bool quiet) {
    out.reset();
    if (size > 8 && std::memcmp(data, "LZ77", 4) == 0) {
        std::size_t decoded = lz77_stream_size(data + 4);
        // Asks for at least one byte, since malloc(0) may return null and an empty result would
        // then look like a failed allocation.
        u8* block = static_cast<u8*>(std::malloc(decoded ? decoded : 1));
        if (!block) return false;
        const char* error = nullptr;
        std::size_t n = lz77_decode(data + 4, size - 4, block, decoded, &error);
        // A partly decoded block is thrown away, so `out` stays empty on failure.
        if (error) {
            if (!quiet) std::fprintf(stderr, "[lz77] damaged stream: %s (%zu of %zu bytes decoded)\n", error, n, decoded);
            std::free(block);
            return false;
        }
        out.data = block;
        out.size = decoded;
        return true;
    }
    u8* block = static_cast<u8*>(std::malloc(size ? size : 1));
    if (!block) return false;
    if (size) std::memcpy(block, data, size);
    out.data = block;
    out.size = size;
    return true;
}

u8* lz77_wrap_literal(const u8* data, std::size_t n, std::size_t* out_size) {
    // The tag and header take 8 bytes, then each group of up to eight literals costs one flag
    // byte. For n = 10 that is 8 + 10 + 2 = 20 bytes.
    std::size_t total = 8 + n + (n + 7) / 8;
    u8* block = static_cast<u8*>(std::malloc(total));
    if (!block) return nullptr;
    std::memcpy(block, "LZ77", 4);
    block[4] = 0x10;
    // The size field has three bytes, so `n` must stay below 0x1000000 for the header to state it.
    block[5] = u8(n);
    block[6] = u8(n >> 8);
    block[7] = u8(n >> 16);
    std::size_t at = 8;
    for (std::size_t i = 0; i < n; i += 8) {
        // A zero flag byte marks all eight items as literals. A short last group needs no padding,
        // because the decoder stops at the decoded size.
        block[at++] = 0;
        std::size_t run = n - i < 8 ? n - i : 8;
        std::memcpy(block + at, data + i, run);
        at += run;
    }
    if (out_size) *out_size = total;
    return block;
}

namespace {

// What a NARC block's tag names, for the line that refuses it.
const char* narc_block_says(const u8* tag) {
    if (std::memcmp(tag, "BTAF", 4) == 0) return "the allocation table leaves the file";
    if (std::memcmp(tag, "BTNF", 4) == 0) return "the name section leaves the file";
    if (std::memcmp(tag, "GMIF", 4) == 0) return "the image section leaves the file";
    return "a block leaves the file";
}

}  // namespace

// Walks the blocks once, noting where each known kind lies, then checks the allocation table's row
// count against its block. The view borrows `data`, which must outlive it, and stays empty on
// failure.
bool narc_parse(const u8* data, std::size_t size, NarcView& view, const char** why) {
    view = NarcView{};
    if (size < 4 || std::memcmp(data, "NARC", 4) != 0) {
        *why = "not a NARC";
        return false;
    }
    if (size < 16) {
        *why = "the header leaves the file";
        return false;
    }
    // The blocks follow the header, each a tag and a size that counts its own
    // 8-byte header; the last block of each kind is the one that counts.
    const u8* fat = nullptr;
    const u8* fnt = nullptr;
    const u8* images = nullptr;
    u32 fat_size = 0, fnt_size = 0, images_size = 0;
    std::size_t at = le16(data + 12);
    const u32 blocks = le16(data + 14);
    for (u32 i = 0; i < blocks; ++i) {
        // `at > size` is tested first because `size - at` is unsigned and would wrap to a huge
        // value.
        if (at > size || size - at < 8) {
            *why = "a block's header leaves the file";
            return false;
        }
        const u32 block_size = le32(data + at + 4);
        // Sizes below 8 are refused so that the walk moves forward and the `- 8` on the section
        // sizes further down cannot wrap.
        if (block_size < 8) {
            *why = "a block is shorter than its own header";
            return false;
        }
        if (block_size > size - at) {
            *why = narc_block_says(data + at);
            return false;
        }
        if (std::memcmp(data + at, "BTAF", 4) == 0) {
            fat = data + at;
            fat_size = block_size;
        } else if (std::memcmp(data + at, "BTNF", 4) == 0) {
            fnt = data + at;
            fnt_size = block_size;
        } else if (std::memcmp(data + at, "GMIF", 4) == 0) {
            images = data + at;
            images_size = block_size;
        }
        at += block_size;
    }
    if (!fat || !fnt || !images) {
        *why = !fat ? "there is no allocation table (BTAF)" : !fnt ? "there is no name section (BTNF)"
                                                                   : "there is no image section (GMIF)";
        return false;
    }
    if (fat_size < 12) {
        *why = "the allocation table is shorter than its header";
        return false;
    }
    const u32 count = le16(fat + 8);
    // The rows start 12 bytes into the block and take 8 each, so a count of 3 needs a block of at
    // least 36 bytes.
    if (12 + u64(count) * 8 > fat_size) {
        *why = "the allocation table leaves the file";
        return false;
    }
    view.fat = fat + 12;
    view.count = count;
    view.fnt = fnt + 8;
    view.fnt_size = fnt_size - 8;
    view.images = images + 8;
    view.image_size = images_size - 8;
    return true;
}

bool narc_member(const NarcView& view, u32 member, const u8** data, u32* size, const char** why) {
    if (member >= view.count) {
        *why = "member number out of range";
        return false;
    }
    // Both offsets count from the start of the image data, with `end` exclusive: 0x10 and 0x30
    // describe 0x20 bytes. Equal offsets are a valid empty member.
    u32 start = le32(view.fat + member * 8);
    u32 end = le32(view.fat + member * 8 + 4);
    if (start > end || end > view.image_size) {
        *why = "the member's allocation row points past the archive's images";
        return false;
    }
    *data = view.images + start;
    *size = end - start;
    return true;
}

int host_archive_row_for_id(u32 file_id) {
    for (int row = 0; row < HOST_ARCHIVE_ROWS; ++row) {
        if (file_id >= host_archive_ranges[row].first && file_id < host_archive_ranges[row].end) return row;
    }
    return -1;
}

// Returns the cached archive, reading it on the first call. A failure, including an empty file, is
// not remembered, so the next call tries the disk again; `*size` is then left untouched. The cache
// keeps ownership of the bytes.
const u8* host_archive_bytes(int row, std::size_t* size) {
    if (row < 0 || row >= HOST_ARCHIVE_ROWS) return nullptr;
    ArchiveCache& cache = g_archives[row];
    if (!cache.data) {
        const char* root = asset_root_or_fatal();
        char path[FS_CATALOG_PATH_MAX + 64];
        if (!fs_path_format(path, sizeof path, "%s/extracted/qvd/files/%s", root, host_archive_ranges[row].path)) {
            std::fprintf(stderr, "fs: archive path too long to open: %s/extracted/qvd/files/%s\n", root,
                         host_archive_ranges[row].path);
            return nullptr;
        }
        FILE* file = std::fopen(path, "rb");
        if (!file) {
            std::fprintf(stderr, "fs: archive missing on disk: %s\n", path);
            return nullptr;
        }
        std::fseek(file, 0, SEEK_END);
        long length = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        u8* block = length > 0 ? static_cast<u8*>(std::malloc(std::size_t(length))) : nullptr;
        if (!block || std::fread(block, 1, std::size_t(length), file) != std::size_t(length)) {
            std::free(block);
            std::fclose(file);
            return nullptr;
        }
        std::fclose(file);
        cache.data = block;
        cache.size = std::size_t(length);
    }
    if (size) *size = cache.size;
    return cache.data;
}

// Gives the member as stored, without unpacking it, and fails with null and size 0. The pointer
// leads into the cache, so the caller must not free it.
const u8* host_archive_member_ptr(u32 file_id, u32* out_size) {
    *out_size = 0;
    int row = host_archive_row_for_id(file_id);
    if (row < 0) return nullptr;
    std::size_t size = 0;
    const u8* data = host_archive_bytes(row, &size);
    if (!data) return nullptr;
    NarcView view;
    const char* why = nullptr;
    if (!narc_parse(data, size, view, &why)) return nullptr;
    const u8* member = nullptr;
    u32 member_size = 0;
    if (!narc_member(view, file_id - host_archive_ranges[row].first, &member, &member_size, &why)) return nullptr;
    *out_size = member_size;
    return member;
}

// Unlike the pointer form, this copies or unpacks the member into `out` and reports parse and
// range failures on stderr. An id outside the archive ranges aborts the process, so callers check
// the range first.
bool host_archive_member(u32 file_id, FileBytes& out) {
    int row = host_archive_row_for_id(file_id);
    if (row < 0) {
        std::fprintf(stderr, "FATAL: fs fileID 0x%x matches no archive range\n", file_id);
        std::fflush(stderr);
        std::abort();
    }
    std::size_t size = 0;
    const u8* data = host_archive_bytes(row, &size);
    if (!data) return false;
    const char* path = host_archive_ranges[row].path;
    NarcView view;
    const char* why = nullptr;
    if (!narc_parse(data, size, view, &why)) {
        if (size < 4 || std::memcmp(data, "NARC", 4) != 0) {
            std::fprintf(stderr, "fs: %s is not a NARC\n", path);
        } else {
            std::fprintf(stderr, "[orvelfs] %s: %s\n", path, why);
        }
        return false;
    }
    u32 member = file_id - host_archive_ranges[row].first;
    if (member >= view.count) {
        std::fprintf(stderr, "fs: interior %u out of range in %s (%u files)\n", member, path, view.count);
        return false;
    }
    const u8* bytes = nullptr;
    u32 member_size = 0;
    if (!narc_member(view, member, &bytes, &member_size, &why)) {
        std::fprintf(stderr, "[orvelfs] %s member %u: %s\n", path, member, why);
        return false;
    }
    return lz77_unwrap(bytes, member_size, out);
}

// Searches the archives in row order and returns the first match as a file id: file 5 of the row
// starting at 0x8400 gives 0x8405. Zero can stand for "not found" because the rows start at
// 0x8000. An archive that is missing or damaged is passed over and the search goes on.
u32 host_archive_find_path(const char* path) {
    for (int row = 0; row < HOST_ARCHIVE_ROWS; ++row) {
        std::size_t size = 0;
        const u8* data = host_archive_bytes(row, &size);
        if (!data || size < 24 || std::memcmp(data, "NARC", 4) != 0) continue;
        // Takes the block right after the 16-byte header as the allocation table; adding its size,
        // stored at offset 20, gives the start of the name section.
        std::size_t names = 16 + std::size_t(le32(data + 20));
        if (names > size || size - names < 8) continue;
        u32 names_size = le32(data + names + 4);
        if (names_size <= 8 || names_size > size - names) continue;
        char built[256];
        int found = fnt_walk_find(data + names + 8, names_size - 8, 0, built, 0, sizeof built, path, 0);
        const HostArchiveRange& range = host_archive_ranges[row];
        // A file number beyond the row's range is not returned, as its id would fall into a gap or
        // another archive.
        if (found >= 0 && u32(range.first) + u32(found) < range.end) return range.first + u32(found);
    }
    return 0;
}

void fs_catalog_reset_for_tests() {
    // Clears `loaded` along with the tables, so the next lookup reads them again. Pointers
    // obtained earlier from the archive cache are dangling after this.
    std::memset(&g_catalog, 0, sizeof g_catalog);
    for (ArchiveCache& cache : g_archives) {
        std::free(cache.data);
        cache = ArchiveCache{};
    }
}

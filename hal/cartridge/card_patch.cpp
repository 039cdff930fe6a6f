/*
 * Works out which cartridge files and archive members mods change, and hands the resulting bytes
 * to a placement callback. card_patch_pass drives it: the claims hook feeds ids to
 * card_patch_claim, which gets the decoded, edited bytes from card_file_bytes. A changed plain
 * file is placed at once, while a changed archive member waits in g_members until
 * card_patch_rebuild_archive splices it into a new copy of its NARC. The list, the claim flags and
 * the placement pointer are shared for one pass, so claims come before rebuilds and the member
 * blocks are freed last.
 */
#include "hal/cartridge/card_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/cartridge/cart_services.h"
#include "platform/env.h"

// Each hook may stay null: without the map hook an id serves itself, without the content hook the
// decoded bytes go out unedited, and without the claims hook the pass does nothing.
FileIdMapHook* file_id_map_hook = nullptr;
FileContentHook* file_content_hook = nullptr;
FileClaimsHook* file_claims_hook = nullptr;

namespace {

// One changed member with its decoded bytes. The list owns data, a malloc block that
// card_patch_pass frees after the last rebuild.
struct ClaimedMember {
    u32 file_id;
    u8* data;
    std::size_t size;
};

u8 g_claims[FS_CATALOG_IDS];  // whether an id was claimed in this pass
ClaimedMember g_members[CARD_PATCH_MEMBER_MAX];
int g_member_count = 0;
// Set only while a pass runs, and checked for null before each call. The buffers given to it are
// freed soon after it returns, so it has to copy them.
CardPatchPlacement* g_placement = nullptr;

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters: 78 56
// 34 12 gives 0x12345678.
u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void put32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

// Reads a whole extracted file; false (with the missing-file line when it
// cannot be opened) on any failure.
bool read_extracted(const char* relative, FileBytes& out) {
    char full[1024];
    if (!fs_path_format(full, sizeof full, "%s/extracted/qvd/files/%s", asset_root_or_fatal(), relative)) return false;
    FILE* file = std::fopen(full, "rb");
    if (!file) {
        std::fprintf(stderr, "fs: missing on disk: %s\n", full);
        return false;
    }
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            // An empty file still asks for one byte, because malloc(0) may return null and that
            // would be taken for a failure.
            u8* block = static_cast<u8*>(std::malloc(length ? std::size_t(length) : 1));
            if (block && std::fread(block, 1, std::size_t(length), file) == std::size_t(length)) {
                out.reset();
                out.data = block;
                out.size = std::size_t(length);
                ok = true;
            } else {
                std::free(block);
            }
        }
    }
    std::fclose(file);
    return ok;
}

// Looks at the extracted file itself, since card_file_bytes has already removed the wrapping from
// what it returns. A file that cannot be opened or is shorter than four bytes counts as not
// wrapped.
bool extracted_is_wrapped(const char* relative) {
    char full[1024];
    if (!fs_path_format(full, sizeof full, "%s/extracted/qvd/files/%s", asset_root_or_fatal(), relative)) return false;
    FILE* file = std::fopen(full, "rb");
    if (!file) return false;
    char tag[4];
    bool wrapped = std::fread(tag, 1, 4, file) == 4 && std::memcmp(tag, "LZ77", 4) == 0;
    std::fclose(file);
    return wrapped;
}

bool member_listed(u32 file_id) {
    for (int i = 0; i < g_member_count; ++i) {
        if (g_members[i].file_id == file_id) return true;
    }
    return false;
}

const ClaimedMember* member_row(u32 file_id) {
    for (int i = 0; i < g_member_count; ++i) {
        if (g_members[i].file_id == file_id) return &g_members[i];
    }
    return nullptr;
}

}  // namespace

bool fs_trace_enabled() {
    static const bool on = [] {
        const char* value = env_get("VORNAX_FS_TRACE");
        // The second variable is consulted only when the first is not set at all, so a first
        // variable of "0" keeps the trace off whatever the second says.
        if (!value) value = env_get("VORNAX_CARD_PATCH_TRACE");
        return value && value[0] && value[0] != '0';
    }();
    return on;
}

// On false, changed is left untouched, so callers give it a value first. Ids from 0x8000 up are
// archive members; lower ones are catalogue files, read from the extraction and unwrapped.
bool card_file_bytes(u32 file_id, FileBytes& out, bool* changed) {
    out.reset();
    u32 mapped = file_id_map_hook ? file_id_map_hook(file_id) : file_id;
    if (mapped >= 0x8000) {
        if (!host_archive_member(mapped, out)) return false;
    } else {
        const char* path = catalog_path_for_id(mapped);
        if (!path) return false;
        FileBytes raw;
        if (!read_extracted(path, raw)) return false;
        if (!lz77_unwrap(raw.data, raw.size, out)) return false;
    }
    FileBytes original;
    bool have_original = false;
    // The copy is needed because the hook may edit the record in place. An id mapped to another
    // counts as changed without any comparison, so no copy is made for it. If the copy cannot be
    // allocated, the file also counts as changed.
    if (mapped == file_id) {
        u8* copy = static_cast<u8*>(std::malloc(out.size ? out.size : 1));
        if (copy) {
            if (out.size) std::memcpy(copy, out.data, out.size);
            original.data = copy;
            original.size = out.size;
            have_original = true;
        }
    }
    if (file_content_hook) {
        // The hook is given the id that was asked for, not the mapped one, though the bytes come
        // from the mapped file.
        std::size_t size = file_content_hook(file_id, out, out.size);
        // The hook's size is served from the record's own buffer: a size beyond
        // it would read past the mod's bytes, so the file keeps the cartridge's.
        if (size > out.size || (size && !out.data)) {
            std::fprintf(stderr,
                         "[mods] a mod served %zu bytes for file id %u from a %zu-byte record; the file keeps the cartridge's bytes\n",
                         size, file_id, out.size);
            out.reset();
            return false;
        }
        out.size = size;
    }
    *changed = !(mapped == file_id && have_original && original.size == out.size &&
                 (out.size == 0 || std::memcmp(original.data, out.data, out.size) == 0));
    return true;
}

void card_patch_claim(u32 file_id) {
    if (file_id >= 0x8000) {
        if (member_listed(file_id)) return;
        if (g_member_count >= CARD_PATCH_MEMBER_MAX) {
            std::fprintf(stderr, "[mods] more than %d archive members claimed; member %u keeps the cartridge's bytes\n",
                         CARD_PATCH_MEMBER_MAX, file_id);
            return;
        }
        // An unchanged member is never listed, so an archive whose claimed members all kept their
        // bytes is not rebuilt.
        FileBytes bytes;
        bool changed = false;
        if (!card_file_bytes(file_id, bytes, &changed)) return;
        if (changed) {
            g_members[g_member_count++] = {file_id, bytes.data, bytes.size};
            // The list now owns the block; clearing the record keeps it from releasing the same
            // memory when it goes out of scope.
            bytes.data = nullptr;
            bytes.size = 0;
        }
        return;
    }
    const char* path = file_id < FS_CATALOG_IDS ? catalog_path_for_id(file_id) : nullptr;
    if (!path) {
        std::fprintf(stderr,
                     "[mods] a mod claimed file id %u for the card, and it is not in the catalog; the ROM loaders read it unmodified\n",
                     file_id);
        return;
    }
    if (g_claims[file_id] != 0) return;
    // Marked before the bytes are fetched, so a repeated claim of the same id does no work even if
    // the first attempt failed.
    g_claims[file_id] = 1;
    // The form is taken from the claimed id's own file, even when the map hook serves another
    // file's contents, so the replacement is wrapped exactly when the file it stands in for was.
    bool wrapped = extracted_is_wrapped(path);
    FileBytes bytes;
    bool changed = false;
    if (!card_file_bytes(file_id, bytes, &changed) || !changed) return;
    const u8* served = bytes.data;
    std::size_t served_size = bytes.size;
    u8* wrapped_bytes = nullptr;
    if (wrapped) {
        wrapped_bytes = lz77_wrap_literal(bytes.data, bytes.size, &served_size);
        served = wrapped_bytes;
    }
    // An empty result, or a wrap that returned null, places nothing.
    if (served && served_size && served_size <= 0xFFFFFFFFu && g_placement) {
        g_placement(file_id, served, u32(served_size));
    }
    if (fs_trace_enabled()) {
        bool mapped = file_id_map_hook && file_id_map_hook(file_id) != file_id;
        std::fprintf(stderr, "fs: card patch id=%u (%s) %u bytes served%s%s\n", file_id, path, u32(bytes.size),
                     wrapped ? ", LZ77-wrapped" : "", mapped ? " (mapped)" : "");
    }
    std::free(wrapped_bytes);
}

void card_patch_rebuild_archive(int row) {
    if (row < 0 || row >= HOST_ARCHIVE_ROWS) return;
    const HostArchiveRange& range = host_archive_ranges[row];
    std::size_t old_size = 0;
    const u8* old = host_archive_bytes(row, &old_size);
    bool any = false;
    for (int i = 0; i < g_member_count; ++i) {
        if (g_members[i].file_id >= range.first && g_members[i].file_id < range.end) any = true;
    }
    if (!any) return;

    u32 archive_id = 0;
    // The search starts at id 1 so that 0 can mean "not found", which makes the archive unusable
    // below.
    for (u32 id = 1; id < FS_CATALOG_IDS && !archive_id; ++id) {
        const char* path = catalog_path_for_id(id);
        if (path && std::strcmp(path, range.path) == 0) archive_id = id;
    }
    NarcView view;
    const char* why = nullptr;
    bool usable = old && old_size > 23 && std::memcmp(old, "NARC", 4) == 0 && archive_id &&
                  narc_parse(old, old_size, view, &why);
    // Every member's span must lie inside the images before any is moved: a
    // damaged allocation row would otherwise copy from beyond the archive.
    for (u32 m = 0; usable && m < view.count; ++m) {
        const u8* data;
        u32 size;
        if (!narc_member(view, m, &data, &size, &why)) usable = false;
    }
    // The rebuild moves only the image section: the allocation table and the
    // names it rewrites or keeps must lie before it (blocks after it are
    // carried over as they are).
    if (usable && (view.fat >= view.images || view.fnt >= view.images)) usable = false;
    // With a count of 0 the sort below does not run, so an unusable archive falls through to the
    // refusal without its table being read.
    u32 n = usable ? view.count : 0;
    u32* order = usable ? static_cast<u32*>(std::malloc((n ? n : 1) * sizeof(u32))) : nullptr;
    if (usable && !order) return;
    // Members in the order of their cartridge start (a stable insertion sort:
    // equal starts keep member order).
    for (u32 i = 0; i < n; ++i) {
        // order holds member numbers, not offsets: starts of 64, 0 and 32 for members 0, 1 and 2
        // give the order 1, 2, 0.
        u32 j = i;
        u32 start = le32(view.fat + i * 8);
        while (j > 0 && le32(view.fat + order[j - 1] * 8) > start) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    // The rebuild copies each member's span once: two members that share bytes
    // would be copied twice, past the room the new archive has.
    for (u32 k = 1; usable && k < n; ++k) {
        // Compares a member's start with the end of the one before it; spans that merely touch
        // pass.
        if (le32(view.fat + order[k] * 8) < le32(view.fat + order[k - 1] * 8 + 4)) usable = false;
    }
    if (!usable) {
        std::fprintf(stderr, "[mods] %s cannot be rebuilt; its claimed members keep the cartridge's bytes\n", range.path);
        std::free(order);
        return;
    }

    std::size_t prefix = std::size_t(view.images - old);  // through the image section's 8-byte header
    std::size_t capacity = old_size;
    for (int i = 0; i < g_member_count; ++i) {
        if (g_members[i].file_id >= range.first && g_members[i].file_id < range.end) {
            // Room for a literal wrap, about one flag byte per eight data bytes, plus headers and
            // padding: a 100-byte member adds 12 + 100 + 16 = 128 bytes. The replaced span's own
            // room is not deducted.
            capacity += g_members[i].size / 8 + g_members[i].size + 16;
        }
    }
    u8* out = static_cast<u8*>(std::malloc(capacity));
    if (!out) {
        std::free(order);
        return;
    }
    std::memcpy(out, old, prefix);
    u8* fat = out + (view.fat - old);
    // Spans are read from the old table while the new one is rewritten in the copy, so changed
    // entries cannot disturb later reads.
    const u8* old_fat = view.fat;

    u8* images = out + prefix;
    // write is the position in the new images, mark the point up to which the old images have been
    // dealt with. They drift apart once a replacement differs in size.
    std::size_t write = 0, mark = 0;
    u32 replaced = 0;
    for (u32 k = 0; k < n; ++k) {
        u32 m = order[k];
        u32 start = le32(old_fat + m * 8), end = le32(old_fat + m * 8 + 4);
        // Carries over bytes between members that no table entry covers, such as padding.
        if (mark < start) {
            std::memcpy(images + write, view.images + mark, start - mark);
            write += start - mark;
        }
        const ClaimedMember* replacement =
            u32(range.first) + m < range.end ? member_row(u32(range.first) + m) : nullptr;
        u8* wrapped = nullptr;
        const u8* bytes = nullptr;
        std::size_t size = 0;
        if (replacement) {
            bytes = replacement->data;
            size = replacement->size;
            // The replacement is wrapped only if the member it replaces was. Should the wrap
            // return null, bytes is null too and the original span is copied instead.
            if (end - start > 8 && std::memcmp(view.images + start, "LZ77", 4) == 0) {
                wrapped = lz77_wrap_literal(replacement->data, replacement->size, &size);
                bytes = wrapped;
            }
        }
        put32(fat + m * 8, u32(write));
        if (bytes) {
            if (size) std::memcpy(images + write, bytes, size);
            write += size;
            // The end is stored before padding, so the 0xFF bytes are not part of the member. A
            // 10-byte replacement written at 0 gets the end 10, and the next write position is 12.
            put32(fat + m * 8 + 4, u32(write));
            while (write % 4) images[write++] = 0xFF;
            ++replaced;
            // Skips the old member's padding as well, since new padding was just written: an old
            // end of 10 moves mark to 12.
            mark = (std::size_t(end) + 3) & ~std::size_t(3);
        } else {
            std::memcpy(images + write, view.images + start, end - start);
            write += end - start;
            put32(fat + m * 8 + 4, u32(write));
            mark = end;
        }
        std::free(wrapped);
    }
    if (mark < view.image_size) {
        std::memcpy(images + write, view.images + mark, view.image_size - mark);
        write += view.image_size - mark;
    }
    // The section's size field sits just before the image data and counts the 8-byte header too,
    // so 100 bytes of images store 108.
    put32(images - 4, u32(write + 8));
    // What follows the image section (the blocks the header counts after it).
    const std::size_t tail_at = prefix + view.image_size;
    const std::size_t tail = old_size > tail_at ? old_size - tail_at : 0;
    if (tail) std::memcpy(images + write, old + tail_at, tail);
    u32 total = u32(prefix + write + tail);
    // The NARC header keeps the whole file's size at offset 8.
    put32(out + 8, total);
    // Nothing is placed if no replacement was written, for instance when every wrap failed.
    if (replaced && g_placement) g_placement(archive_id, out, total);
    if (fs_trace_enabled()) {
        std::fprintf(stderr, "fs: card patch id=%u (%s) rebuilt with %u modded member(s): %ld -> %u bytes\n", archive_id,
                     range.path, replaced, long(old_size), total);
    }
    std::free(out);
    std::free(order);
}

void card_patch_pass(CardPatchPlacement* placement) {
    if (!file_claims_hook) return;
    // Claims look ids up by path, so the catalogue is loaded before the hook runs.
    fs_catalog_load();
    g_placement = placement;
    std::memset(g_claims, 0, sizeof g_claims);
    file_claims_hook(card_patch_claim);
    // Runs after the hook has returned, because each archive is rebuilt once with all its claimed
    // members together.
    for (int row = 0; row < HOST_ARCHIVE_ROWS; ++row) card_patch_rebuild_archive(row);
    for (int i = 0; i < g_member_count; ++i) std::free(g_members[i].data);
    g_member_count = 0;
    g_placement = nullptr;
}

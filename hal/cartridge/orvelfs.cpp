/*
 * Answers card reads by offset as if a whole cartridge image were present, putting each one
 * together from the saved tables, a patched range held in memory and the extracted files on disk.
 * Boot copies the header words to the console's mirror, runs the system's own start-up over them
 * and checks that the archive record took them up. The first read indexes the FAT and lets the
 * patch pass add replacement files; later reads use that index and a cache of whole files. The
 * state is in file-level globals with no lock around the reads, and a missing or damaged table or
 * game file ends the program with code 2.
 */
#include "hal/cartridge/orvelfs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/startup/startup_error.h"
#include "platform/paths.h"
#include <mutex>
#include <new>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/card_patch.h"
#include "hal/cartridge/cart_services.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_requests.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"

namespace {

// Holds two copies of the FAT: fat stays as loaded and feeds the index, while served_fat is what a
// read returns and what virtual_rom_place edits.
OrvelTables g_tables;

// A file's half-open span of cartridge offsets, start included and end not. Empty rows never get
// here, so end - start is at least 1.
struct FatIndexEntry {
    u32 start;
    u32 end;
    u32 file_id;
};

struct FileCacheSlot {
    // Stays null until loaded is set; file_bytes fills both together once the whole file has been
    // read.
    u8* data = nullptr;
    bool loaded = false;
};

bool g_first_read_done = false;
// Sorted by start, which the binary search in virtual_rom_read depends on.
std::vector<FatIndexEntry> g_fat_index;
// The file cache owns its blocks: they are freed when a new set of tables
// replaces the cache and at exit.
struct FileCache : std::vector<FileCacheSlot> {
    void release() {
        // Freeing null is harmless, so slots whose file was never read need no test. The clear
        // that follows keeps a second release, such as the destructor's after a reset, from
        // freeing a block twice.
        for (FileCacheSlot& slot : *this) std::free(slot.data);
        clear();
    }
    ~FileCache() { release(); }
};
FileCache g_file_cache;  // by file id
// Limits the message about FAT entries without a path to the first one met; later ones are still
// served as 0xFF, silently.
bool g_unnamed_reported = false;
bool g_mirror_seeded = false;
int g_reads = 0;
// Counts files brought into the cache, not reads served from it, so it grows by at most one per
// file id between resets.
int g_disk_reads = 0;

// The longest path under the asset root the cartridge file system opens, with
// its terminator.
constexpr std::size_t kPathCapacity = 512;

// Every stop follows its line (a missing or damaged game file): a refusal
// told, for which no silent-exit report is written.
[[noreturn]] void stop(int code) {
    std::fflush(stderr);
    // std::exit runs the atexit handlers, so the exit census is still written when a stop comes
    // after orvelfs_boot has registered it.
    std::exit(startup_refusal(code));
}

// Builds the word byte by byte, so the pointer needs no alignment and the host's byte order does
// not matter: 00 02 00 00 gives 0x200.
u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

const char* root_or_fatal_for(const char* file) {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (!root) asset_root_fatal(file);
    return root;
}

// The root for the mirror's second reading: never stops.
const char* root_or_empty() {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    return root ? root : "";
}

// A path under the asset root that does not fit its buffer: nothing is opened.
[[noreturn]] void path_too_long(const char* root, const char* name) {
    std::fprintf(stderr, "FATAL: the path %s/build/assets/%s is too long to open (at most %zu characters); move the game's folder to a shorter path\n",
                 root, name, kPathCapacity - 1);
    stop(2);
}

u8* load_table(const char* root, const char* label, const char* name, u32 size) {
    char path[kPathCapacity];
    if (!fs_path_format(path, sizeof path, "%s/build/assets/%s", root, name)) path_too_long(root, name);
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "FATAL: OrvelFS %s table missing: %s\n       run tools/asset_catalog generate <rom>\n",
                     label, path);
        stop(2);
    }
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (length != long(size)) {
        std::fprintf(stderr, "FATAL: OrvelFS %s table is %ld bytes, orvelfs.tsv says %u -- regenerate the catalog\n",
                     label, length, size);
        std::fclose(file);
        stop(2);
    }
    // malloc(0) may return null, which the next line would take for a failure, hence the minimum
    // of one byte.
    u8* block = static_cast<u8*>(std::malloc(size ? size : 1));
    if (!block || std::fread(block, 1, size, file) != size) {
        std::fprintf(stderr, "FATAL: OrvelFS %s table short read: %s\n", label, path);
        std::fclose(file);
        stop(2);
    }
    std::fclose(file);
    return block;
}

// Copies the part of a read that falls inside one span and leaves the rest of the destination
// alone. A read of 0x200 bytes at 0x100 against a span of 0x40 bytes at 0x180 gives begin 0x180
// and end 0x1C0, so 0x40 bytes go to destination + 0x80. The sums are 64-bit so that a read ending
// near the 4 GB mark does not wrap.
void copy_overlap(u32 offset, u32 length, u8* destination, u64 span_start, u64 span_size, const u8* span) {
    u64 begin = std::max<u64>(offset, span_start);
    u64 end = std::min<u64>(u64(offset) + length, span_start + span_size);
    if (begin >= end) return;
    std::memcpy(destination + (begin - offset), span + (begin - span_start), std::size_t(end - begin));
}

// Runs once, from the first read that asks for any bytes, and needs the tables loaded. The order
// matters: the index is built from the untouched FAT, then the served copy is made, and only then
// may patches be placed.
void first_read_setup() {
    // Raised before the work, so a read made while the setup is running does not start it again.
    g_first_read_done = true;
    const char* root = root_or_fatal_for("build/assets/orvelfs.tsv");
    // This table is optional, unlike the FNT and FAT: without it the program goes on, ovt9 stays
    // null and that range reads as 0xFF.
    if (g_tables.ovt9_size != 0) {
        char path[kPathCapacity];
        const bool fits = fs_path_format(path, sizeof path, "%s/build/assets/orvelfs_ovt9.bin", root);
        if (!fits)
            std::fprintf(stderr, "[nfs] the path %s/build/assets/orvelfs_ovt9.bin is too long to open\n", root);
        FILE* file = fits ? std::fopen(path, "rb") : nullptr;
        u8* block = nullptr;
        if (file) {
            std::fseek(file, 0, SEEK_END);
            long length = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            if (length == long(g_tables.ovt9_size)) {
                block = static_cast<u8*>(std::malloc(g_tables.ovt9_size));
                if (block && std::fread(block, 1, g_tables.ovt9_size, file) != g_tables.ovt9_size) {
                    std::free(block);
                    block = nullptr;
                }
            }
            std::fclose(file);
        }
        if (!block) {
            std::fprintf(stderr,
                         "[nfs] the virtual ROM image serves 0xFF over the ARM9 overlay table (%#x+%#x): %s is missing or not that size\n",
                         g_tables.ovt9_offset, g_tables.ovt9_size, path);
        }
        g_tables.ovt9 = block;
    }

    // A FAT row is 8 bytes, a start and an end offset, and the row number is the file id: 0x400
    // bytes hold ids 0 to 127.
    u32 pairs = g_tables.fat_size / 8;
    g_fat_index.clear();
    try {
        g_fat_index.reserve(pairs ? pairs : 1);
        g_file_cache.release();
        // One slot per row, including the empty ones, so a file id can index the cache directly.
        g_file_cache.assign(pairs ? pairs : 1, FileCacheSlot{});
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "FATAL: out of host memory indexing the FAT\n");
        stop(2);
    }
    for (u32 id = 0; id < pairs; ++id) {
        u32 start = le32(g_tables.fat + id * 8), end = le32(g_tables.fat + id * 8 + 4);
        // Leaves out empty and reversed rows. The id is stored with the span because sorting
        // breaks the link between position and file id.
        if (start < end) g_fat_index.push_back({start, end, id});
    }
    std::sort(g_fat_index.begin(), g_fat_index.end(),
              [](const FatIndexEntry& a, const FatIndexEntry& b) { return a.start < b.start; });

    g_tables.served_fat = static_cast<u8*>(std::malloc(g_tables.fat_size ? g_tables.fat_size : 1));
    if (!g_tables.served_fat) {
        std::fprintf(stderr, "FATAL: out of host memory copying the FAT\n");
        stop(2);
    }
    // Reads are answered from this copy, so a placed file can change its row without disturbing
    // the original that the index was built from.
    std::memcpy(g_tables.served_fat, g_tables.fat, g_tables.fat_size);
    // Has to come last: virtual_rom_place writes rows into served_fat, which must already exist
    // and hold the cartridge's values.
    card_patch_pass(virtual_rom_place);
}

// The bytes of a FAT entry's file, read from disk on first use.
const u8* file_bytes(const FatIndexEntry& entry, const char* path) {
    // The id is in range because index entries are made only from rows the cache was sized for.
    FileCacheSlot& slot = g_file_cache[entry.file_id];
    // The block stays in the cache until release, so the returned pointer holds across later
    // reads.
    if (slot.loaded) return slot.data;
    const char* root = root_or_fatal_for("build/assets/orvelfs.tsv");
    char full[kPathCapacity];
    if (!fs_path_format(full, sizeof full, "%s/extracted/qvd/files/%s", root, path)) {
        std::fprintf(stderr, "FATAL: the game read file id %u (%s), but its path under %s is too long to open (at most %zu characters); move the game's folder to a shorter path\n",
                     entry.file_id, path, root, kPathCapacity - 1);
        stop(2);
    }
    u32 size = entry.end - entry.start;
    FILE* file = std::fopen(full, "rb");
    const char* problem = nullptr;
    u8* block = nullptr;
    if (!file) {
        problem = "missing";
    } else {
        // The span is checked against the file on disk before anything is
        // allocated, so a damaged table cannot ask for a huge block.
        std::fseek(file, 0, SEEK_END);
        long length = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        // A file longer than its span is accepted and only the first size bytes are read; a
        // shorter one would leave part of the span without data.
        if (length < 0 || u64(length) < size) {
            problem = "shorter than the cartridge says";
        } else {
            block = static_cast<u8*>(std::malloc(size));
            if (!block || std::fread(block, 1, size, file) != size) problem = "shorter than the cartridge says";
        }
        std::fclose(file);
    }
    if (problem) {
        std::fprintf(stderr,
                     "FATAL: the game read file id %u (%s) and it is %s: the extracted game files are incomplete; extract them again\n",
                     entry.file_id, path, problem);
        stop(2);
    }
    ++g_disk_reads;
    slot.data = block;
    slot.loaded = true;
    return block;
}

// The read function traced_read forwards to. It is set before traced_read is installed, and stays
// null when tracing is off.
FsReadFn* g_traced_read = nullptr;

s32 traced_read(FsArchive* archive, void* destination, u32 offset, u32 length) {
    s32 rc = g_traced_read(archive, destination, offset, length);
    // The hash is taken as soon as the call returns, so on a line marked pending it covers
    // whatever the buffer held at that moment, not necessarily the finished data.
    std::fprintf(stderr, "  [nfs] read %#x +%#x rc %d %s fnv %016llx\n", offset, length, rc,
                 (card_state()->flags & kCardBusy) ? "pending" : "done",
                 static_cast<unsigned long long>(fnv1a64(destination, length)));
    return rc;
}

}  // namespace

const OrvelTables& orvelfs_tables() { return g_tables; }

// Safe to call repeatedly, since loaded is set only after both tables are in memory. It stops the
// program instead of returning with a table missing.
void orvelfs_tables_load() {
    if (g_tables.loaded) return;
    const char* root = root_or_fatal_for("build/assets/orvelfs.tsv");
    char path[kPathCapacity];
    if (!fs_path_format(path, sizeof path, "%s/build/assets/orvelfs.tsv", root))
        path_too_long(root, "orvelfs.tsv");
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "FATAL: OrvelFS table index missing: %s\n       run tools/asset_catalog generate <rom>\n",
                     path);
        stop(2);
    }
    char line[256];
    // The first line is read and dropped as the column heading; each line after it is a key, a tab
    // and a decimal number.
    if (read_text_line(file, line, sizeof line)) {
        while (read_text_line(file, line, sizeof line)) {
            char key[64];
            unsigned value = 0;
            // Lines of any other shape are passed over, and so are keys not named below, so the
            // index can carry more rows than this reader knows.
            if (std::sscanf(line, "%63[^\t]\t%u", key, &value) != 2) continue;
            if (!std::strcmp(key, "fnt_offset")) g_tables.fnt_offset = value;
            else if (!std::strcmp(key, "fnt_size")) g_tables.fnt_size = value;
            else if (!std::strcmp(key, "fat_offset")) g_tables.fat_offset = value;
            else if (!std::strcmp(key, "fat_size")) g_tables.fat_size = value;
            else if (!std::strcmp(key, "ovt9_offset")) g_tables.ovt9_offset = value;
            else if (!std::strcmp(key, "ovt9_size")) g_tables.ovt9_size = value;
        }
    }
    std::fclose(file);
    // The overlay sizes are not checked here: a zero ovt9_size just means that first_read_setup
    // loads no overlay table.
    if (g_tables.fnt_size == 0 || g_tables.fat_size == 0) {
        std::fprintf(stderr,
                     "FATAL: %s carries no FNT/FAT spans -- regenerate the catalog with a tools/asset_catalog that writes them\n",
                     path);
        stop(2);
    }
    g_tables.fnt = load_table(root, "FNT", "orvelfs_fnt.bin", g_tables.fnt_size);
    g_tables.fat = load_table(root, "FAT", "orvelfs_fat.bin", g_tables.fat_size);
    g_tables.loaded = true;
}

void orvelfs_header_words(u32* fnt_offset, u32* fnt_size, u32* fat_offset, u32* fat_size) {
    orvelfs_tables_load();
    *fnt_offset = g_tables.fnt_offset;
    *fnt_size = g_tables.fnt_size;
    *fat_offset = g_tables.fat_offset;
    *fat_size = g_tables.fat_size;
}

// Collects nine header words and writes them to the mirror: 0 to 3 are the FNT and FAT spans, 4 to
// 7 the two overlay tables, 8 the ROMCTRL setting. The first four are required, as loading the
// tables stops the program without them; the others stay 0 with a message when their source is
// absent.
void header_mirror_seed() {
    if (g_mirror_seeded) return;
    g_mirror_seeded = true;
    u32 words[9] = {};
    orvelfs_header_words(&words[0], &words[1], &words[2], &words[3]);

    const char* root = root_or_empty();
    char path[kPathCapacity];
    const bool tsv_fits = fs_path_format(path, sizeof path, "%s/build/assets/orvelfs.tsv", root);
    if (!tsv_fits) {
        std::fprintf(stderr, "[orvelfs] the overlay half of the mirror stays 0: the path %s/build/assets/orvelfs.tsv is too long to open\n",
                     root);
    } else if (FILE* file = std::fopen(path, "r")) {
        // The order here is the order in the mirror: keys[i] supplies words[4 + i].
        static const char* const keys[4] = {"ovt9_offset", "ovt9_size", "ovt7_offset", "ovt7_size"};
        u32 values[4] = {};
        bool present[4] = {};
        char line[256];
        if (read_text_line(file, line, sizeof line)) {
            while (read_text_line(file, line, sizeof line)) {
                char key[64];
                unsigned value = 0;
                if (std::sscanf(line, "%63[^\t]\t%u", key, &value) != 2) continue;
                for (int i = 0; i < 4; ++i) {
                    if (!std::strcmp(key, keys[i])) {
                        values[i] = value;
                        present[i] = true;
                    }
                }
            }
        }
        std::fclose(file);
        // All four or none: a single missing key leaves the whole overlay half at 0, so no offset
        // is ever mirrored without its size.
        if (present[0] && present[1] && present[2] && present[3]) {
            for (int i = 0; i < 4; ++i) words[4 + i] = values[i];
        } else {
            std::fprintf(stderr,
                         "[orvelfs] %s carries no overlay-table spans (header +0x50..+0x5c); the mirror's overlay half stays 0 and the ROM's overlay readers keep their zero arm. Regenerate the catalog with a tools/asset_catalog that writes them.\n",
                         path);
        }
    } else {
        std::fprintf(stderr,
                     "[orvelfs] the overlay half of the mirror stays 0: %s could not be opened (run tools/asset_catalog generate <rom>)\n",
                     path);
    }

    char yaml[kPathCapacity];
    const bool yaml_fits = fs_path_format(yaml, sizeof yaml, "%s/extracted/qvd/header.yaml", root);
    if (!yaml_fits)
        std::fprintf(stderr, "[orvelfs] the ROMCTRL word 0x027ffe60 stays 0: the path %s/extracted/qvd/header.yaml is too long to open\n",
                     root);
    bool have_romctrl = false;
    if (FILE* file = yaml_fits ? std::fopen(yaml, "r") : nullptr) {
        char line[256];
        // Ends at the first match. The key has to start the line, because sscanf skips no white
        // space before literal text, so an indented entry would not count.
        while (!have_romctrl && read_text_line(file, line, sizeof line)) {
            unsigned value = 0;
            if (std::sscanf(line, "normal_cmd_setting: %u", &value) == 1) {
                words[8] = value;
                have_romctrl = true;
            }
        }
        std::fclose(file);
    }
    if (!have_romctrl && yaml_fits) {
        std::fprintf(stderr,
                     "[orvelfs] the ROMCTRL word 0x027ffe60 stays 0: %s carries no normal_cmd_setting (a timing-only word; the card model reads the same blocks either way)\n",
                     yaml);
    }
    // Words that were not found are written too, as 0. Word 8 lands at 0x027FFE40 + 32 =
    // 0x027FFE60.
    for (int i = 0; i < 9; ++i) console_word_set(0x027FFE40 + 4 * i, words[i]);

    std::fprintf(stderr,
                 "[orvelfs] cartridge-header mirror seeded: 0x027ffe40 fnt %#010x+%#010x, 0x027ffe48 fat %#010x+%#010x (header +0x40..+0x4c, out of build/assets/orvelfs.tsv via tools/asset_catalog)\n",
                 words[0], words[1], words[2], words[3]);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe40 = %#010x   header +0x40  FNT offset\n", words[0]);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe44 = %#010x   header +0x44  FNT size\n", words[1]);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe48 = %#010x   header +0x48  FAT offset\n", words[2]);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe4c = %#010x   header +0x4c  FAT size\n", words[3]);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe50 = %#010x   header +0x50  ARM9 overlay table offset\n",
                 words[4]);
    // An overlay table record is 32 bytes, so a size of 0xC00 is reported as 96 records.
    std::fprintf(stderr,
                 "[orvelfs] mirror word 0x027ffe54 = %#010x   header +0x54  ARM9 overlay table size, %u records\n",
                 words[5], words[5] / 32);
    std::fprintf(stderr, "[orvelfs] mirror word 0x027ffe58 = %#010x   header +0x58  ARM7 overlay table offset\n",
                 words[6]);
    std::fprintf(stderr,
                 "[orvelfs] mirror word 0x027ffe5c = %#010x   header +0x5c  ARM7 overlay table size, %u records\n",
                 words[7], words[7] / 32);
    std::fprintf(stderr,
                 "[orvelfs] mirror word 0x027ffe60 = %#010x   header +0x60  ROMCTRL setting for normal commands\n",
                 words[8]);
}

void fs_init_mirror_check() {
    const FsArchive& rom = data_020a8074;
    std::fprintf(stderr,
                 "[orvelfs] the ROM's FS_Init read the mirror into data_020a8074: +0x20 fat %#010x  +0x24 fat_size %#010x  +0x28 fnt %#010x  +0x2c fnt_size %#010x  +0x3c read %#010x\n",
                 rom.fat, rom.fat_size, rom.fnt, rom.fnt_size, rom.read.raw);
    // The record keeps the FAT before the FNT and the mirror has them the other way round, which
    // is why fat is compared with 0x027FFE48 and fnt with 0x027FFE40.
    if (rom.fat != console_word(0x027FFE48) || rom.fat_size != console_word(0x027FFE4C) ||
        rom.fnt != console_word(0x027FFE40) || rom.fnt_size != console_word(0x027FFE44)) {
        std::fprintf(stderr,
                     "FATAL: the archive record does not carry the mirrored header words -- FS_Init did not run, or ran against a different mirror\n");
        stop(2);
    }
}

// Does its work once per process, however many threads call it. The mirror must be seeded before
// RunOnce_SystemInit, whose start-up code copies those words into the archive record, and the
// check can only follow that.
void orvelfs_boot() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The range runs from 0x027FF000 to 0x027FFFFF and so takes in the nine mirror words at
        // 0x027FFE40.
        if (!console_range_held(0x027FF000, 0x1000)) {
            std::fprintf(stderr,
                         "FATAL: [orvelfs] the console's shared block at 0x027ff000 is not mapped; the cartridge-header mirror has nowhere to go\n");
            stop(2);
        }
        // Registered before the steps that can stop the program, so that their exits also leave a
        // census.
        std::atexit([] { cardfs_exit_census("exit audit"); });
        header_mirror_seed();
        // Has to precede any archive load: slot_archive refuses a file whose slot has no name.
        fs_archive_slots_bind_names();
        RunOnce_SystemInit(-1);
        fs_init_mirror_check();
        static const bool trace = switch_nonzero_on("VORNAX_NFS_TRACE");
        FsArchive& rom = data_020a8074;
        // One saved pointer serves both hooks, so tracing is installed only when read and
        // table_read are the same function and it is not null.
        if (trace && rom.read.raw == rom.table_read.raw && rom.read) {
            // Saved before the hooks are replaced; taken afterwards, it would be traced_read
            // itself and the call would never end.
            g_traced_read = rom.read.get();
            rom.read = traced_read;
            rom.table_read = traced_read;
        }
    });
}

// Fills the destination with 0xFF and then lays each overlapping source over it, so bytes that no
// source claims read as 0xFF. Where sources overlap, the later copy wins, which puts files over
// tables.
void virtual_rom_read(u32 offset, u32 length, void* destination) {
    u8* out = static_cast<u8*>(destination);
    std::memset(out, 0xFF, length);
    if (length == 0) return;
    ++g_reads;
    // Must come before first_read_setup, which takes its sizes and the FAT from the loaded tables.
    orvelfs_tables_load();
    if (!g_first_read_done) first_read_setup();

    copy_overlap(offset, length, out, g_tables.fnt_offset, g_tables.fnt_size, g_tables.fnt);
    copy_overlap(offset, length, out, g_tables.fat_offset, g_tables.fat_size, g_tables.served_fat);
    if (g_tables.ovt9) copy_overlap(offset, length, out, g_tables.ovt9_offset, g_tables.ovt9_size, g_tables.ovt9);
    u64 read_end = u64(offset) + length;
    // The patched range is in memory only and has no index entries, so it is copied as one span,
    // from the base up to the bytes used so far.
    if (g_tables.patched_used && read_end > VIRTUAL_ROM_PATCH_BASE) {
        copy_overlap(offset, length, out, VIRTUAL_ROM_PATCH_BASE, g_tables.patched_used, g_tables.patched);
    }

    // Finds the first file starting at or after the offset, then steps back one if the file before
    // it reaches into the read. With files at 0x1000..0x1800 and 0x2000..0x2400, a read of 0x1000
    // bytes at 0x1400 lands on the second and steps back to the first. It gets 0x400 bytes of
    // each, the second at out + 0xC00, with 0xFF between. One step is enough as long as spans do
    // not overlap.
    auto first = std::lower_bound(g_fat_index.begin(), g_fat_index.end(), offset,
                                  [](const FatIndexEntry& e, u32 at) { return e.start < at; });
    if (first != g_fat_index.begin() && std::prev(first)->end > offset) --first;
    for (auto it = first; it != g_fat_index.end() && it->start < read_end; ++it) {
        if (it->end <= offset) continue;
        const char* path = catalog_path_for_id(it->file_id);
        if (!path) {
            if (!g_unnamed_reported) {
                g_unnamed_reported = true;
                std::fprintf(stderr, "[nfs] the virtual ROM image has no file for FAT entry %u (%#x..%#x); served as 0xFF\n",
                             it->file_id, it->start, it->end);
            }
            continue;
        }
        // The first touch of a file brings its whole span into memory, even when the read wants
        // only a few bytes of it.
        copy_overlap(offset, length, out, it->start, it->end - it->start, file_bytes(*it, path));
    }
}

// Appends a replacement file to the patched range and points its FAT row there. It needs
// served_fat, so it can run only once first_read_setup has made that copy. A file that cannot be
// placed is skipped and its row is left as it was. Placing the same id again appends once more,
// and the row names the latest copy.
void virtual_rom_place(u32 file_id, const void* data, u32 size) {
    if (file_id >= g_tables.fat_size / 8 || !data || size == 0) return;
    // Rounds up to the next 512-byte boundary: with 700 bytes used the file starts at 1024, with
    // 512 used it starts at 512.
    std::size_t start = (g_tables.patched_used + 511) & ~std::size_t(511);
    std::size_t end = start + size;
    // FAT rows hold 32-bit offsets, so the base plus the end of the file must still fit in 32
    // bits.
    if (end > 0xFFFFFFFFu - VIRTUAL_ROM_PATCH_BASE) {
        std::fprintf(stderr,
                     "[mods] out of host memory placing file id %u in the card's patched range; it keeps the cartridge's bytes\n",
                     file_id);
        return;
    }
    if (end > g_tables.patched_capacity) {
        // At least doubles, so many small files cause few copies: with a capacity of 4096 and an
        // end of 5000 it becomes 8192.
        std::size_t capacity = std::max(end, g_tables.patched_capacity * 2);
        u8* grown = static_cast<u8*>(std::realloc(g_tables.patched, capacity));
        // When realloc fails the old block is still valid and still owned by g_tables, so the
        // files placed earlier remain readable.
        if (!grown) {
            std::fprintf(stderr,
                         "[mods] out of host memory placing file id %u in the card's patched range; it keeps the cartridge's bytes\n",
                         file_id);
            return;
        }
        g_tables.patched = grown;
        g_tables.patched_capacity = capacity;
    }
    // Fills the alignment gap with the value unclaimed bytes have elsewhere in the image; grown
    // memory would otherwise hold leftovers.
    std::memset(g_tables.patched + g_tables.patched_used, 0xFF, start - g_tables.patched_used);
    std::memcpy(g_tables.patched + start, data, size);
    g_tables.patched_used = end;
    // Both offsets count from the start of the image, like the cartridge's own rows. A reader that
    // takes its span from the served FAT gets the new bytes, while the original span still serves
    // the file on disk.
    u32 pair[2] = {u32(VIRTUAL_ROM_PATCH_BASE + start), u32(VIRTUAL_ROM_PATCH_BASE + end)};
    std::memcpy(g_tables.served_fat + file_id * 8, pair, 8);
}

void orvelfs_probe() {
    static const bool on = switch_nonzero_on("VORNAX_NFS_PROBE");
    static bool ran = false;
    if (!on || ran) return;
    ran = true;
    const FsArchive& rom = data_020a8074;
    std::printf("[nfs] rom archive at %p, name word %#x (%s), %d read(s), %d served from disk\n",
                static_cast<const void*>(&rom), rom.name, rom.name ? "REGISTERED" : "NOT REGISTERED", g_reads,
                g_disk_reads);
    static const char* const probes[2] = {"/MG/d_2d_mg_bg_curling1_ncg.bin", "/MG/d_2d_mg_bg_curling2_ncg.bin"};
    for (const char* probe : probes) {
        FsFileRef ref{};
        if (Fs_OpenByPathChecked(&ref, probe)) {
            const char* catalogued = catalog_path_for_id(ref.file_id);
            // Catalogue paths have no leading slash, so the comparison starts after the probe's
            // first character.
            bool agree = catalogued && std::strcmp(catalogued, probe + 1) == 0;
            std::printf("[nfs] %s -> file id %d, catalog says \"%s\"%s\n", probe, int(ref.file_id),
                        catalogued ? catalogued : "(none)", agree ? "  AGREE" : "  DISAGREE");
        } else {
            std::printf("[nfs] %s: the ROM's own walker did not resolve it\n", probe);
        }
    }
    std::fflush(stdout);
}

// Returns the tables, cache, index and counters to their state before the first load, so the next
// read loads everything again. The blocks are freed before g_tables is overwritten, which drops
// the only pointers to them. What orvelfs_boot did is not undone, and its once flag stays set.
void orvelfs_reset_for_tests() {
    std::free(g_tables.fnt);
    std::free(g_tables.fat);
    std::free(g_tables.ovt9);
    std::free(g_tables.served_fat);
    std::free(g_tables.patched);
    g_tables = OrvelTables{};
    g_file_cache.release();
    g_fat_index.clear();
    g_first_read_done = false;
    g_unnamed_reported = false;
    g_mirror_seeded = false;
    g_reads = g_disk_reads = 0;
}

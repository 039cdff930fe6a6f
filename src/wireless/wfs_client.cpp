// The wireless file system's child: the parent's file table mounted as the
// game's "rom" archive, the archive's reads turned into requests to the
// parent, and the overlay tables handed to the game after their check.
#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/sha1.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/memory/console_words.h"
#include "hal/threads/boot2_thread.h"
#include "src/wireless/wfs_server.h"

namespace {

// Brings the parent's file table over the wireless link and then serves the game's reads from it.
// Before the mount, a finished info request leads to a read of the entry record, that to a read of
// the blob, and that to wfs_mount_blob. After it, wfs_archive_hook keeps one read in the band's
// current and sends an open command; the parent's proceed command starts the data read, its
// completion sends a close, and the parent's finished command ends the archive request. IrqHeld
// masks interrupts for its scope and then restores the earlier state.
struct IrqHeld {
    u32 saved = irq_flag_disable();
    ~IrqHeld() { irq_flag_restore(saved); }
};

constexpr u32 kEntryBytes = 40;
// The console word here gives the cartridge offset of this console's own overlay table, and the
// word 4 bytes on gives its length.
constexpr u32 kHeaderCopyOverlay0 = 0x027FFE50;

// Assembles the word byte by byte, lowest first, so the source needs no alignment: 28 01 00 00
// reads as 0x128.
u32 get32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// Bitmap 1 addresses aid 0, the parent. The id is kept in last_read_id because the close command
// sent after the read has to name it.
void post_read(WfsContext* c, u8 type, u32 id, u8* buffer, u32 length) {
    WfsRequest q{};
    q.type = type;
    q.bitmap = 1;
    q.id = id;
    q.buffer = buffer;
    q.length = length;
    wfs_band().last_read_id = id;
    wfs_post_request(c, q);
}

void post_command(WfsContext* c, u8 kind, u32 length, u32 second) {
    WfsRequest q{};
    q.type = kWfsCommand;
    q.bitmap = 1;
    q.command_length = 9;
    wfs_command_put(q.command, WfsCommand{kind, wfs_band().parent_packet, length, second});
    wfs_post_request(c, q);
}

void post_info(WfsContext* c) {
    WfsRequest q{};
    q.type = kWfsInfo;
    q.bitmap = 1;
    wfs_post_request(c, q);
}

// The current archive read's command to the parent.
void ask_current(WfsContext* c) {
    // The length is args[2] and the start is the file's current position. With no read waiting
    // nothing is sent, so an info exchange after the mount may call this freely.
    FsFile* current = wfs_band().current;
    if (!current) return;
    post_command(c, kWfsCmdOpenRead, current->args[2], current->file.position);
}

// The archive's request done with a result.
void finish_current(s32 result, bool advance) {
    WfsBand& b = wfs_band();
    FsFile* current = b.current;
    if (!current) return;
    // Cleared before the archive is told, so that a new read started from that call would not be
    // wiped out here. The position moves first for the same reason: whoever continues sees it
    // already advanced.
    b.current = nullptr;
    if (advance) current->file.position += current->args[2];
    if (FsArchive* archive = current->archive) fs_archive_async_end(archive, result);
}

// The blob's table at index n (0 allocation, 1 name, 2 and 3 overlay tables):
// its bytes and size, bounded against the blob.
const u8* blob_table(int n, u32* size) {
    const WfsBand& b = wfs_band();
    *size = 0;
    // The blob starts with a 4-byte word that is skipped; each table follows as a 4-byte size and
    // its bytes padded to 32. A first table of 40 bytes has its data at 8 and takes 64, so the
    // second size word lies at 4 + 4 + 64 = 72.
    if (!b.blob || b.blob_length < 4) return nullptr;
    u32 at = 4;
    for (int i = 0; i <= n; ++i) {
        if (u64(at) + 4 > b.blob_length) return nullptr;
        const u32 table = get32(b.blob + at);
        const u32 rounded = (table + 31u) & ~31u;
        // The plain size is tested as well because the rounding can wrap: 0xFFFFFFF0 rounds to 0
        // and would pass the second test alone. The padding must fit in the blob too, even for the
        // last table.
        if (table > b.blob_length || u64(at) + 4 + rounded > b.blob_length) return nullptr;
        if (i == n) {
            *size = table;
            return b.blob + at + 4;
        }
        at += 4 + rounded;
    }
    return nullptr;
}

// The mounted archive's table read: a copy out of memory, bounded against the
// table it lies in.
s32 memory_table_read(FsArchive*, void* destination, u32 offset, u32 length) {
    const WfsBand& b = wfs_band();
    // The offset is really a narrowed address: wfs_mount_blob loads the archive with base 0 and
    // the tables' own addresses as offsets. It is widened back and must lie inside the blob.
    const u8* from = p32_widen<const u8>(offset);
    if (!b.blob || !from || from < b.blob || u64(from - b.blob.get()) + length > b.blob_length) return FS_RESULT_FAILURE;
    std::memcpy(destination, from, length);
    return FS_RESULT_SUCCESS;
}

}  // namespace

void wfs_size_block_table(u32 length) {
    WfsBand& b = wfs_band();
    if (length > b.read_limit && b.read_limit) length = b.read_limit;
    const u32 payload = b.parent_packet > kWfsPacketOverhead ? u32(b.parent_packet - kWfsPacketOverhead) : 0;
    const u32 blocks = payload ? length / payload : 0;
    // With a payload of 500 and a read of 10000 bytes this is 20 blocks, 4 * 20 + 124 = 204, cut
    // to 192 bytes. Without a usable payload the block count is 0 and the result 112.
    const u32 bytes = (4u * blocks + 124u) & ~15u;
    if (length > b.longest_read) b.longest_read = length;
    if (bytes <= b.block_table_bytes || !b.allocator) return;
    void* grown = b.allocator(b.allocator_argument, bytes, nullptr);
    // The new table is obtained before the old one is handed back, so a refused allocation leaves
    // the smaller table in use. The old contents are not carried over.
    if (!grown) return;
    if (b.block_table) b.allocator(b.allocator_argument, 0, b.block_table);
    std::memset(grown, 0, bytes);
    b.block_table = static_cast<u8*>(grown);
    b.block_table_bytes = bytes;
}

// The child's next step after each finished request; mounted decides whether an info or a read
// belongs to the start-up or to a file read of the game.
void wfs_child_completed(WfsContext* c, u8 type) {
    WfsBand& b = wfs_band();
    switch (type) {
        case kWfsInfo:
            if (c->parent_payload > 0) b.parent_packet = static_cast<u16>(c->parent_payload + kWfsPacketOverhead);
            if (c->child_payload > 0) b.child_packet = static_cast<u16>(c->child_payload + kWfsPacketOverhead);
            if (!b.mounted) post_read(c, kWfsReadInto, 0, wfs_band().entry, kEntryBytes);
            else ask_current(c);
            return;
        case kWfsReadInto:
            post_read(c, kWfsRead, kWfsBlobId, b.blob, b.blob_length);
            return;
        case kWfsRead:
            if (!b.mounted) {
                // Ready is set only after a successful mount; until then wfs_archive_hook turns
                // reads away.
                if (wfs_mount_blob()) {
                    b.ready = kWfsReady;
                    if (b.ready_callback) b.ready_callback();
                }
                return;
            }
            // The data is in the game's buffer now, but the archive request stays open until the
            // parent's finished command reaches wfs_child_event.
            post_command(c, kWfsCmdClose, 1, wfs_band().last_read_id);
            return;
        default:
            return;
    }
}

void wfs_child_event(WfsContext* c, WfsEvent& event) {
    if (event.channel != kWfsCommand) return;
    const WfsCommand command = wfs_command_get(event.payload);
    if (command.kind == kWfsCmdFinished) {
        finish_current(FS_RESULT_SUCCESS, true);
    } else if (command.kind == kWfsCmdProceed) {
        // A value below 256 is not read as a file; the info is asked for again instead. Any other
        // value is the id to read, straight into the buffer the game gave in args[0].
        if (command.second < 256) {
            post_info(c);
        } else if (FsFile* current = wfs_band().current) {
            post_read(c, kWfsRead, command.second, p32_widen<u8>(current->args[0]), current->args[2]);
        }
    }
}

s32 wfs_archive_hook(FsFile* request, u32 command) {
    WfsBand& b = wfs_band();
    if (command == FS_CMD_READ) {
        if (b.ready != kWfsReady) return 5;
        const u32 length = request->args[2];
        if (length == 0) return FS_RESULT_SUCCESS;
        wfs_size_block_table(length);
        // There is room for one read at a time, and it must be stored before ask_current, which
        // takes its length and position from it. The asynchronous result leaves the request open
        // for finish_current to end.
        b.current = request;
        ask_current(wfs_context());
        return FS_RESULT_PROC_ASYNC;
    }
    if (command == FS_CMD_WRITE) return FS_RESULT_UNSUPPORTED;
    return FS_RESULT_PROC_UNKNOWN;
}

bool wfs_mount_blob() {
    WfsBand& b = wfs_band();
    u32 fat_size = 0, fnt_size = 0, ovt0_size = 0, ovt1_size = 0;
    const u8* fat = blob_table(0, &fat_size);
    const u8* fnt = blob_table(1, &fnt_size);
    const u8* ovt0 = blob_table(2, &ovt0_size);
    const u8* ovt1 = blob_table(3, &ovt1_size);
    // All four tables are checked before the old archive is unloaded, so a damaged blob leaves the
    // \"rom\" archive as it was.
    if (!fat || !fnt || !ovt0 || !ovt1) {
        std::fprintf(stderr, "[wfs] the parent's file table (%u bytes) is damaged: not mounted\n", b.blob_length);
        return false;
    }
    FsArchive* archive = FS_FindArchive("rom", 3);
    if (!archive) {
        std::fprintf(stderr, "[wfs] no \"rom\" archive to mount the parent's file table on\n");
        return false;
    }
    fs_archive_unload(archive);
    FsArchive_SetUserCallback(archive, &wfs_archive_hook, 0xFFFFFFFFu);
    if (!FS_LoadArchive(archive, 0, p32_narrow(fat), fat_size, p32_narrow(fnt), fnt_size, &memory_table_read,
                        nullptr)) {
        std::fprintf(stderr, "[wfs] the \"rom\" archive refused the parent's file table\n");
        return false;
    }
    archive->table_read = &memory_table_read;
    b.archive = archive;
    b.mounted = 1;
    // The archive's tables and the overlay tables are addresses inside the blob, not copies, so
    // the blob has to stay in place as long as they are used.
    wfs_set_overlay_table(0, ovt0, ovt0_size);
    wfs_set_overlay_table(1, ovt1, ovt1_size);
    return true;
}

void wfs_set_overlay_table(int processor, const u8* table, u32 length) {
    if (processor != 0 && processor != 1) return;
    if (processor == 0 && table) {
        // What this console's own cartridge digests to under the game's key.
        const u32 own_size = console_word(kHeaderCopyOverlay0 + 4);
        // The sizes are compared first; only when they agree is the own table read, and the digest
        // made from it is what the parent's bytes must match. A mismatch ends in Crash().
        bool same = own_size == length;
        if (same && length) {
            u8* own = new u8[length];
            virtual_rom_read(console_word(kHeaderCopyOverlay0), length, own);
            u8 key[64];
            std::memcpy(key, sys_digest_key, sizeof key);
            u8 expected[20] = {};
            hmac_sha1(expected, own, length, key, sizeof key);
            delete[] own;
            same = overlay_table_digest_ok(expected, table, length);
        }
        if (!same) {
            std::fprintf(stderr, "[wfs] the parent's overlay table fails its digest check\n");
            Crash();
        }
    }
    // The address and the length belong together; with interrupts held no handler can see the new
    // table with the old length.
    IrqHeld held;
    fs_loaded_overlay_table[processor] = p32_narrow(table);
    fs_loaded_overlay_table_length[processor] = length;
}

/*
 * Provides the host's side of the system library: scene overlay bookkeeping, overlay-table rows,
 * whole-file reads, archive suspension, locks, debug text and the card task thread. Scene overlays
 * are tracked by one current record, which loading clears and committing sets. File reads all end
 * in one helper that closes the request and runs the pending after-read routine. The card bus is
 * guarded by a lock whose callbacks switch the bus between the processors. State shared with
 * interrupts or other threads is mostly changed with interrupts off.
 */
#include "hal/cartridge/sys_lib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hal/cartridge/card.h"
#include "hal/cartridge/cart_services.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sha1.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"

// The scene overlay's records, the system library's status, callbacks and
// after-read routine, and the card task's stack and waiting thread: the
// world's, so they live in the image, with their start values set before main.
VX_IMAGE_BAND_VARIABLE(scene_overlay_records, 32);
// Holds the 32-bit address of the committed record, or SCENE_OVERLAY_NONE between a load and its
// commit.
VX_IMAGE_BAND_VARIABLE(scene_overlay_current, 16);
VX_IMAGE_BAND_VARIABLE(scene_overlay_extra, 16);
VX_IMAGE_BAND_VARIABLE(sys_status_halfword, 16);
VX_IMAGE_BAND_VARIABLE(sys_callback_list, 16);
// A negative value means that no after-read call is pending.
VX_IMAGE_BAND_VARIABLE(sys_after_read_byte, 16);
VX_IMAGE_BAND_VARIABLE(sys_after_read_routine, 16);
VX_IMAGE_BAND_VARIABLE(card_task_stack, 1024);
VX_IMAGE_BAND_VARIABLE(card_task_waiting_thread, 16);
char sys_buildtime[32];

namespace {
// Without the -1, a zero byte would count as a pending value and the first file read would pass 0
// to the after-read routine, if one is set.
VX_IMAGE_BAND_START(sys_words_start) {
    scene_overlay_current = SCENE_OVERLAY_NONE;
    sys_after_read_byte = -1;
}
}  // namespace

// The digest key of the overlay-table check: a constant of this build.
const u8 sys_digest_key[64] = {
    0x56, 0x6f, 0x72, 0x6e, 0x61, 0x78, 0x20, 0x6f, 0x76, 0x65, 0x72, 0x6c, 0x61, 0x79, 0x20, 0x74,
    0x61, 0x62, 0x6c, 0x65, 0x20, 0x64, 0x69, 0x67, 0x65, 0x73, 0x74, 0x20, 0x6b, 0x65, 0x79, 0x2e,
    0x21, 0x8a, 0x3c, 0x55, 0x90, 0x1e, 0x47, 0xd2, 0x6b, 0x0f, 0xe3, 0x39, 0x74, 0xa8, 0x12, 0xc6,
    0x5d, 0x80, 0x2f, 0xb4, 0x0a, 0x97, 0x63, 0xee, 0x18, 0x4c, 0xf1, 0x36, 0xab, 0x72, 0x05, 0xd9,
};

namespace {

constexpr u32 EXMEMCNT = 0x04000204;
constexpr u32 TRAP_WORD = 0xE6000010;
u32 g_debug_lock_word = 0;

enum Record { REC_A, REC_B, REC_C, REC_D, REC_MINIGAME, REC_COMPANION, REC_EXTRA };

// Records are compared and stored by this 32-bit address, not by their content.
u32 record_word(Record r) { return p32_narrow(&scene_overlay_records[r]); }

// Loading an overlay is bookkeeping only: its code is part of the host.
void record_load(u32) {}

// The minigame record is loaded together with its companion, so both must go together here too.
void record_unload(u32 record) {
    UnloadOverlay(p32_widen<void>(record));
    if (record == record_word(REC_MINIGAME)) UnloadOverlay(&scene_overlay_records[REC_COMPANION]);
}

bool status_bit7() { return (sys_status_halfword & 0x80) != 0; }

SysLock* card_lock() { return reinterpret_cast<SysLock*>(std::uintptr_t(SYS_CARD_LOCK)); }
// Bit 7 alone is changed, so the register's other settings survive. Releasing the card lock runs
// this; taking the lock runs the opposite switch.
void card_bus_to_arm7() { io_write(EXMEMCNT, io_read(EXMEMCNT, 2) | 0x80, 2); }
void card_bus_to_arm9() { io_write(EXMEMCNT, io_read(EXMEMCNT, 2) & ~u64(0x80), 2); }

// Runs at most once for each pending value. The byte returns to -1 after the routine, even if no
// routine was set, so a value that the routine itself stores there is lost.
void after_read_step() {
    if (sys_after_read_byte >= 0) {
        if (sys_after_read_routine) sys_after_read_routine(sys_after_read_byte);
        sys_after_read_byte = -1;
    }
}

bool row_from_card(OverlayRow* row, u32 processor, u32 overlay_id, bool plain) {
    u32 offset = console_word(processor ? 0x027FFE58 : 0x027FFE50);
    u32 size = console_word(processor ? 0x027FFE5C : 0x027FFE54);
    // The product is formed in 64 bits because a large id would wrap in 32: 0x08000000 * 32 would
    // become 0 and pass. With a 64-byte table, ids 0 and 1 are accepted and 2 is refused.
    if (u64(overlay_id) * 32 >= size) return false;
    FsFile request;
    FsFile::Init(&request);
    u32 top = offset + overlay_id * 32;
    // The plain way reports a failed open to the caller; the other way goes through
    // myFS_OpenFileDirect, which crashes instead.
    if (plain) {
        if (!file_open_span(&request, &data_020a8074, top, offset + size, 0xFFFFFFFF)) return false;
        FsFile::Read(&request, row, 32);
    } else {
        myFS_OpenFileDirect(&request, &data_020a8074, top, offset + size, 0xFFFFFFFF);
        myFS_ReadFile(&request, row, 32);
    }
    myFS_CloseFile(&request);
    row->processor = processor;
    return true;
}

int row_read(OverlayRow* row, u32 processor, u32 overlay_id, bool plain) {
    // A table already in memory is preferred and is final: an id beyond its length fails here
    // without trying the card. The test on the processor keeps the index inside the two-entry use
    // of these arrays.
    if (processor < 2 && fs_loaded_overlay_table[processor]) {
        if (u64(overlay_id) * 32 >= fs_loaded_overlay_table_length[processor]) return 0;
        std::memcpy(row, p32_widen<u8>(fs_loaded_overlay_table[processor]) + overlay_id * 32, 32);
        row->processor = processor;
        return 1;
    }
    return row_from_card(row, processor, overlay_id, plain) ? 1 : 0;
}

// The debugger's text ring by console type: bit 0 a ring of 15-bit index in the
// debugger's own memory (bit 13 picks which), else bit 2 a ring of 14-bit index
// in its area of main memory, else none.
struct DebugRing {
    u32 base;
    // Ring size in bytes less one; the size is a power of two, so masking an index wraps it.
    u32 mask;
};

bool debug_ring(u32 area, DebugRing* ring) {
    if (console_type_has(0x1)) *ring = {console_type_has(0x2000) ? 0x09FD0000u : 0x08FD0000u, 0x7FFF};
    else if (console_type_has(0x4)) *ring = {area + 0x8000, 0x3FFF};
    else return false;
    return true;
}

// The debugger is never attached to the host: its memory is written only where
// this process holds memory there.
void debug_ring_write(const char* bytes, u32 length) {
    const u32 area = console_word(SYS_DEBUGGER_AREA);
    DebugRing ring;
    if (!debug_ring(area, &ring)) return;
    const u32 indexes = area + SYS_DEBUG_RING_INDEXES;
    if (!console_range_held(indexes, 4) || !console_range_held(ring.base, ring.mask + 1)) {
        static bool told = false;
        if (!told) {
            told = true;
            std::fprintf(stderr,
                         "[boot_hw] debug console: no debugger memory at 0x%08x (ring) / 0x%08x (indexes); its text "
                         "is dropped\n",
                         ring.base, indexes);
        }
        return;
    }
    volatile u16* index = reinterpret_cast<volatile u16*>(std::uintptr_t(indexes));
    // The first halfword is the writer's index and the second the reader's. Only the first is
    // written back, so the reader's progress is left alone.
    u32 write = index[0] & ring.mask;
    const u32 read = index[1] & ring.mask;
    for (u32 i = 0; i < length; ++i) {
        const u32 next = (write + 1) & ring.mask;
        // One slot always stays empty, so equal indexes mean an empty ring and not a full one. The
        // read index was sampled before the loop, so once the ring is full the rest of the text is
        // dropped.
        if (next == read) continue;
        // The debugger's memory takes halfwords only.
        volatile u16* half = reinterpret_cast<volatile u16*>(std::uintptr_t(ring.base + (write & ~1u)));
        // An even index replaces the low byte and an odd one the high byte. Index 5, for instance,
        // updates the upper half of the halfword at base + 4.
        const u16 byte = u8(bytes[i]);
        *half = (write & 1) ? u16((*half & 0x00FF) | (byte << 8)) : u16((*half & 0xFF00) | byte);
        write = next;
    }
    // The new index is published after all the bytes are in place, so a reader does not see an
    // index ahead of its text.
    index[0] = u16(write);
}

// The console debugger's overlay-range tables are never present on the host.
int overlay_range_bookkeeping(const OverlayRow*) { return 0; }

}  // namespace

// ---- Scene overlays ----

u32* scene_overlay_token(u32 kind) {
    // Thirty kinds share this one record, so moving between two of them counts as staying in the
    // same overlay.
    if (kind >= 361 && kind <= 390) return &scene_overlay_records[REC_MINIGAME];
    switch (kind) {
    case 1: return &scene_overlay_records[REC_A];
    case 2: case 4: case 8: return &scene_overlay_records[REC_B];
    case 5: return &scene_overlay_records[REC_C];
    case 3: case 6: case 7: return &scene_overlay_records[REC_D];
    default: return nullptr;
    }
}

// Returns 2 when done, also for a kind without a record, and 3 when status bit 7 is set. Suppose
// record A is committed: loading a kind of A keeps it in place and clears the current record,
// while loading a kind of B unloads A first. The caller then commits the new kind.
u32 scene_overlay_load(u32 kind) {
    // Kind 6 needs the extra record first. If the status bit is set, the flag stays false and the
    // next call tries again.
    if (kind == 6 && !scene_overlay_extra) {
        record_load(record_word(REC_EXTRA));
        if (status_bit7()) return 3;
        scene_overlay_extra = true;
    }
    u32* token = scene_overlay_token(kind);
    if (!token) return 2;
    u32 record = p32_narrow(token);
    if (record == scene_overlay_current) {
        scene_overlay_current = SCENE_OVERLAY_NONE;
        return 2;
    }
    if (scene_overlay_current != SCENE_OVERLAY_NONE) record_unload(scene_overlay_current);
    scene_overlay_current = SCENE_OVERLAY_NONE;
    if (record == record_word(REC_MINIGAME)) record_load(record_word(REC_COMPANION));
    record_load(record);
    return status_bit7() ? 3 : 2;
}

// Notes the kind's record as current, so that the next load can keep or unload it. A load is
// expected between two commits, since whatever is current is unloaded here, even if it is the same
// record. Kind 1 also drops the extra record.
void scene_overlay_commit(u32 kind) {
    if (kind == 1 && scene_overlay_extra) {
        record_unload(record_word(REC_EXTRA));
        scene_overlay_extra = false;
    }
    u32* token = scene_overlay_token(kind);
    if (!token) return;
    if (scene_overlay_current != SCENE_OVERLAY_NONE) record_unload(scene_overlay_current);
    scene_overlay_current = p32_narrow(token);
}

// ---- Overlay rows ----

int overlay_row_read(OverlayRow* row, u32 processor, u32 id) { return row_read(row, processor, id, false); }
// The card forms skip the table in memory and read the row from the cartridge each time.
int overlay_row_read_card(OverlayRow* row, u32 processor, u32 id) { return row_from_card(row, processor, id, false); }
int overlay_row_read_plain(OverlayRow* row, u32 processor, u32 id) { return row_read(row, processor, id, true); }
int overlay_row_read_card_plain(OverlayRow* row, u32 processor, u32 id) {
    return row_from_card(row, processor, id, true);
}

// Detaches and runs the callbacks that belong to the overlay before its memory is given up.
// Returns false only when its row cannot be read.
bool overlay_unload(u32 processor, u32 overlay_id) {
    OverlayRow row;
    if (!overlay_row_read_plain(&row, processor, overlay_id)) return false;
    // A load address of 0x02100000, size 0x1000 and zero fill 0x200 give code up to 0x02101000 and
    // fill up to 0x02101200, both ends exclusive. The 64-bit sums cannot wrap.
    u64 code_begin = row.load_address, code_end = code_begin + row.size;
    u64 fill_end = code_end + row.zero_fill_size;
    // Callbacks run with the interrupt state restored and may register new ones, so the list is
    // scanned again until a pass finds nothing.
    for (;;) {
        SysCallbackNode* taken = nullptr;
        SysCallbackNode* taken_tail = nullptr;
        u32 irq = irq_flag_disable();
        SysCallbackNode* prev = nullptr;
        for (SysCallbackNode* node = sys_callback_list; node;) {
            SysCallbackNode* next = node->next;
            u64 function = node->function.raw, argument = node->argument;
            // A node belongs to the overlay if its function lies in the code or its argument lies
            // in the zero-filled area.
            bool inside = (function >= code_begin && function < code_end) ||
                          (argument >= code_end && argument < fill_end);
            if (inside) {
                if (prev) prev->next = next;
                else sys_callback_list = next;
                // The node is cut from the old chain and appended to the taken one, which keeps
                // the list's order for the calls below.
                node->next = nullptr;
                if (taken_tail) taken_tail->next = node;
                else taken = node;
                taken_tail = node;
            } else {
                prev = node;
            }
            node = next;
        }
        irq_flag_restore(irq);
        if (!taken) {
            overlay_range_bookkeeping(&row);
            return true;
        }
        for (SysCallbackNode* node = taken; node;) {
            // The link is read before the call, because the callback may free or reuse its node.
            SysCallbackNode* next = node->next;
            if (node->function) node->function(p32_widen<void>(node->argument));
            node = next;
        }
    }
}

void overlay_trap_fill(const OverlayRow* row) {
    u64 begin = row->load_address;
    u64 end = begin + row->size + row->zero_fill_size;
    // The row comes from the cartridge's table: only main memory is filled, and
    // only where it is held.
    if (begin < 0x02000000 || end > 0x02400000 || begin >= end || !console_range_held(u32(begin), u32(end - begin))) {
        std::fprintf(stderr, "[orvelfs] overlay %u: its area %#llx..%#llx is not in held main memory; not filled\n",
                     row->overlay_id, (unsigned long long)begin, (unsigned long long)end);
        return;
    }
    // Only whole words are written: an area of 10 bytes gets two, and its last 2 bytes stay as
    // they were.
    for (u64 at = begin; at + 4 <= end; at += 4) console_word_set(u32(at), TRAP_WORD);
}

void overlay_slots_reset() {
    for (FsOverlaySlot& slot : fs_loaded_overlays) slot = FsOverlaySlot{0xFFFFFFFF, 0, 0};
}

void fs_boot_init() {
    RunOnce_SystemInit(2);
    overlay_slots_reset();
}

// ---- Whole-file reads ----

bool file_open_span(FsFile* request, FsArchive* archive, u32 top, u32 bottom, u32 file_id) {
    // The open command takes its span from these argument words, so they must be set before it
    // runs.
    request->archive = archive;
    request->args[0] = top;
    request->args[1] = bottom;
    request->args[2] = file_id;
    if (!FsFile::RunCommand(request, FS_CMD_OPEN_DIRECT)) return false;
    // The request is marked as a file, and not a directory, only once the open has succeeded.
    request->flags = (request->flags | FS_FILE_IS_FILE) & ~FS_FILE_IS_DIR;
    return true;
}

bool myFS_OpenFileDirect(FsFile* request, FsArchive* archive, u32 top, u32 bottom, u32 file_id) {
    if (file_open_span(request, archive, top, bottom, file_id)) return true;
    myFS_ReportError("myFS_OpenFileDirect");
    Crash();
}

// Takes an already open request and closes it whether or not the read works. A file longer than
// the buffer is cut: 100 bytes into a capacity of 40 returns 40. A failed or short read returns 0,
// as an empty file does.
u32 file_read_open(FsFile* request, void* destination, u32 capacity) {
    u32 length = request->file.bottom - request->file.top;
    if (capacity < length) length = capacity;
    s32 read = FsFile::Read(request, destination, s32(length));
    myFS_CloseFile(request);
    after_read_step();
    return read < 0 || u32(read) < length ? 0 : length;
}

// A file that cannot be opened ends in a crash, so a result of 0 comes from the read itself.
u32 file_read_by_id(const FsFileRef& file, void* destination, u32 capacity) {
    FsFile request;
    FsFile::Init(&request);
    if (!myFS_OpenFileFast(&request, file.archive, file.file_id)) {
        myFS_ReportError("myFS_OpenFileFast");
        Crash();
    }
    return file_read_open(&request, destination, capacity);
}

u32 file_read_by_path(const char* path, void* destination, u32 capacity) {
    FsFileRef file{};
    if (!Fs_OpenByPathChecked(&file, path)) {
        myFS_ReportError("myFS_ConvertPathToFileID");
        Crash();
    }
    return file_read_by_id(file, destination, capacity);
}

void buildtime_read() {
    // Reading at most 31 of the 32 bytes leaves room for the terminator.
    file_read_by_path("/BUILDTIME", sys_buildtime, 31);
    sys_buildtime[31] = 0;
}

// Origins 0, 1 and 2 count from the start, the current position and the end. The result is clamped
// to the file's span: with top 0x1000 and bottom 0x1200, offset -0x300 from the end gives 0xF00,
// which becomes 0x1000. Another origin returns 0 and moves nothing.
int file_seek(FsFile* request, s32 offset, u32 origin) {
    s64 base;
    switch (origin) {
    case 0: base = request->file.top; break;
    case 1: base = request->file.position; break;
    case 2: base = request->file.bottom; break;
    default: return 0;
    }
    s64 position = base + offset;
    if (position < s64(request->file.top)) position = request->file.top;
    if (position > s64(request->file.bottom)) position = request->file.bottom;
    request->file.position = u32(position);
    return 1;
}

// ---- Archives and digests ----

bool fs_archive_suspend(FsArchive* archive) {
    // Returns whether the archive was not yet suspended. Interrupts stay off from the test to the
    // sleep, so the request cannot be answered from an interrupt before this thread is waiting.
    u32 irq = irq_flag_disable();
    bool was_running = !(archive->flags & FS_ARCHIVE_SUSPENDED);
    if (was_running) {
        if (archive->flags & FS_ARCHIVE_RUNNING) {
            // A command is in progress, so the suspension is only requested here; the flag must be
            // cleared elsewhere before the thread goes on.
            archive->flags |= FS_ARCHIVE_SUSPEND_REQ;
            while (archive->flags & FS_ARCHIVE_SUSPEND_REQ) OS_SleepThread(&archive->suspend_queue);
        } else {
            archive->flags |= FS_ARCHIVE_SUSPENDED;
        }
    }
    irq_flag_restore(irq);
    return was_running;
}

int fs_archive_unload(FsArchive* archive) {
    u32 irq = irq_flag_disable();
    if (archive->flags & FS_ARCHIVE_LOADED) {
        // Activity is stopped before the list is walked, and the refusing flag is set before the
        // waiting requests are cancelled.
        fs_archive_suspend(archive);
        archive->flags |= FS_ARCHIVE_REFUSING;
        for (FsFile* request = archive->list; request;) {
            // The link is saved first, since finishing a request may change it.
            FsFile* next = request->next;
            FsFile::Finish(request, FS_RESULT_CANCELED);
            request = next;
        }
        archive->flags &= ~(FS_ARCHIVE_LOADED | FS_ARCHIVE_CANCEL | FS_ARCHIVE_REFUSING);
        archive->list = nullptr;
        archive->base = 0;
        archive->fat = archive->fat_size = archive->fnt = archive->fnt_size = 0;
        archive->saved_fat = archive->saved_fnt = 0;
    }
    irq_flag_restore(irq);
    // Returns 1 even if the archive was not loaded.
    return 1;
}

// The digest also depends on the current sha1_variant_set setting, so that must match the way the
// expected digest was made.
bool overlay_table_digest_ok(const u8 expected[20], const void* table, u32 length) {
    u8 key[64];
    std::memcpy(key, sys_digest_key, sizeof key);
    u8 digest[20] = {};
    hmac_sha1(digest, table, length, key, sizeof key);
    return std::memcmp(digest, expected, 20) == 0;
}

// ---- Locks ----

u32 lock_try_by_word(u32 lock_id, SysLock* lock, void (*callback)()) {
    // Returns 0 when the lock was taken, otherwise the word found there. The exchange stores the
    // id even when it fails, so the word stays non-zero but may no longer name the holder; the
    // owner field does. The id must not be 0.
    u32 previous = __atomic_exchange_n(&lock->word, lock_id, __ATOMIC_SEQ_CST);
    if (previous == 0) {
        if (callback) callback();
        lock->owner = lock_id;
    }
    return previous;
}

// Only the recorded owner may release; others get -2. The word is cleared last, after the
// callback, so nobody can take the lock before the bus has been handed over.
s32 lock_release_by_id(u32 lock_id, SysLock* lock, void (*callback)()) {
    if (lock->owner != lock_id) return -2;
    u32 irq = irq_flag_disable();
    lock->owner = 0;
    if (callback) callback();
    lock->word = 0;
    irq_flag_restore(irq);
    return 0;
}

s32 card_lock_try(u32 lock_id) { return s32(lock_try_by_word(lock_id, card_lock(), card_bus_to_arm9)); }
s32 card_lock_release(u32 lock_id) { return lock_release_by_id(lock_id, card_lock(), card_bus_to_arm7); }
u32 lock_owner(const SysLock* lock) { return lock->owner; }
u32 atomic_swap(u32 value, u32* word) { return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST); }
void debug_lock_word_set(u32 value) { g_debug_lock_word = value; }
u32 debug_lock_word_get() { return g_debug_lock_word; }

// ---- Debug console ----

bool console_type_has(u32 mask) { return (console_word(SYS_CONSOLE_TYPE) & mask) != 0; }

void debug_console_print(const char* format, ...) {
    if (!console_type_has(0x20000)) return;
    va_list args;
    va_start(args, format);
    rom_debug_vprint(format, args);
    va_end(args);
}

void debug_console_sink(const char* bytes, u32 length) {
    // An owner of this processor (bit 6) already holds the card bus. Another
    // owner could only be the second processor, which the host does not run:
    // nothing would release the lock while the sink waited, so its text is dropped.
    const bool owned = (card_lock()->owner & 0x40) == 0;
    // A non-zero result means the lock is held, so the text is dropped rather than waited for.
    if (owned && card_lock_try(SYS_DEBUG_LOCK_OWNER) != 0) return;
    const u32 irq = irq_flag_disable();
    const u64 exmemcnt = io_read(EXMEMCNT, 2);
    io_write(EXMEMCNT, (exmemcnt | 0xF) & ~u64(0x10), 2);
    debug_ring_write(bytes, length);
    // The saved register goes back before the release, because the release sets bit 7 and a later
    // restore would undo that.
    io_write(EXMEMCNT, exmemcnt, 2);
    if (owned) card_lock_release(SYS_DEBUG_LOCK_OWNER);
    irq_flag_restore(irq);
}

// ---- Card library task thread ----

void card_task_init() {
    CardState* state = card_state();
    state->lock_owner = kCardLockFree;
    state->lock_count = 0;
    state->access_kind = 0;
    state->command = &card_command_buffer;
    std::memset(&card_command_buffer, 0, sizeof card_command_buffer);
    state->worker_priority = 4;
    state->pad0 = 0;
    state->pad1 = 0;
    // The stack is passed by its upper end, as it grows downwards. The card state is filled in
    // before the thread is created, since the thread uses it.
    func_02058200(card_worker_thread(state), card_task_loop, nullptr, card_task_stack + sizeof card_task_stack,
                  sizeof card_task_stack, 4);
    OS_WakeupThreadDirect(card_worker_thread(state));
    PXI::SetFifoCallback(11, card_task_on_fifo);
}

void card_task_loop(void*) {
    CardState* state = card_state();
    for (;;) {
        // The flag is tested with interrupts off, so a wake-up cannot slip in between the test and
        // the sleep. Any wake-up leads to a new test, as it need not mean that work has arrived.
        u32 irq = irq_flag_disable();
        while (!(state->flags & kCardOnWorker)) {
            card_task_waiting_thread = card_worker_thread(state);
            OS_SleepThread(nullptr);
        }
        irq_flag_restore(irq);
        // The loop does not clear the work flag itself; as long as it stays set, the worker
        // function is called again.
        if (state->worker_function) state->worker_function(state);
    }
}

void card_task_on_fifo(u32 tag, u32, bool no_handler) {
    if (tag != 11 || !no_handler) return;
    card_state()->flags &= ~0x20u;
    // The thread word is empty until the task has first gone to sleep, and then there is nobody to
    // wake.
    if (card_task_waiting_thread) OS_WakeupThreadDirect(card_task_waiting_thread);
}

// ---- Wireless words ----

void wm_state_word_set(u32 value) {
    const u32 irq = irq_flag_disable();
    // Bit 0 is dropped from the stored value, so 7 is kept as 6.
    wm_state_word() = value & ~1u;
    irq_flag_restore(irq);
}

u32 wm_work_word1_get() {
    const u32* record = wm_work_record();
    // Without a work record the result is 0, which a caller cannot tell from a stored 0.
    return record ? record[1] : 0;
}

/*
 * Runs file commands against archives one at a time. A caller fills in a request and gives it to
 * RunCommand, which appends it to the archive's list; Dispatch then offers the command to the
 * archive's own procedure before the default table. A synchronous request runs on its caller's
 * thread once it heads the list, an asynchronous one on whichever thread is draining the queue,
 * and NextRequest hands over between them. The archive's flags and list are the state they share.
 * The ROM archive builds on this and holds the card lock from its activate command to its idle
 * command.
 */
#include "hal/cartridge/fs_requests.h"

#include <cstdio>
#include <cstring>

#include "hal/cartridge/card.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/fs_names.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sys_lib.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "qvo/io/io.h"

Fn32<FsCommandFn> fs_default_commands[9] = {
    rom_cmd_read,      rom_cmd_write,     rom_cmd_seek_dir,    rom_cmd_read_dir, rom_cmd_find_path,
    rom_cmd_get_path,  rom_cmd_open_fast, rom_cmd_open_direct, rom_cmd_close,
};

// The card's command table as the host-pointer check walks it: the default
// command table's nine words, each with its console address.
HostPointerSlots card_command_table_slots() {
    // Static because the returned record points at it; each call refills it with the same
    // addresses. Entry 6, for example, is at 0x02086758 + 24 = 0x02086770.
    static HostPointerSlot slots[9];
    for (u32 i = 0; i < 9; ++i) slots[i] = {kCardCommandTableAddress + 4 * i, &fs_default_commands[i].raw};
    return {slots, 9};
}

// The game's file-system words: the world's, so they live in the image.
VX_IMAGE_BAND_VARIABLE(data_020a8074, 128);
// The game's own values: the cartridge is the archive "rom", and a full path
// names its archive before ":/" ("rom:/data/file.bin").
char fs_rom_archive_name[4] = "rom";
// Exactly two characters with no terminator, so it must not be passed to C string functions.
char fs_path_separator[2] = {':', '/'};
// The loaded overlays: the world's as well.
VX_IMAGE_BAND_VARIABLE(fs_loaded_overlays, 512);
VX_IMAGE_BAND_VARIABLE(fs_loaded_overlay_table, 16);
VX_IMAGE_BAND_VARIABLE(fs_loaded_overlay_table_length, 16);

namespace {

// Both hold these placeholder values until fs_rom_archive_init sets them.
s32 g_rom_dma_channel = -1;
s32 g_rom_lock_id = -3;

// The shared card lock {lock word, owner} in the console's shared block.
constexpr u32 SHARED_CARD_LOCK = 0x027FFFE0;
constexpr u32 EXMEMCNT = 0x04000204;

// One command through the user procedure (when its mask offers the command)
// and the default command table.
s32 translate_command(FsFile* request, u32 command) {
    FsArchive* archive = request->archive;
    // The mask has one bit per command number, so a procedure is asked only about commands it
    // offers.
    if (archive->proc && (archive->proc_mask & (1u << command))) {
        s32 result = archive->proc(request, command);
        switch (result) {
        case FS_RESULT_PROC_DEFAULT:
            break;
        case FS_RESULT_PROC_UNKNOWN:
            // Clearing the bit means the procedure is not asked about this command again; the
            // default table serves it from now on.
            archive->proc_mask &= ~(1u << command);
            break;
        default:
            return result;
        }
    }
    // The table ends at FS_CMD_CLOSE (8), so activate and idle have no default and come out as
    // unsupported.
    if (command < 9 && fs_default_commands[command]) return fs_default_commands[command](request);
    return FS_RESULT_UNSUPPORTED;
}

// For notices rather than work: the procedure's result is dropped, its mask stays as it is and the
// default table is not tried.
void send_to_proc(FsArchive* archive, FsFile* request, u32 command) {
    if (archive->proc && (archive->proc_mask & (1u << command))) archive->proc(request, command);
}

void rom_read_done(void* argument) { fs_archive_async_end(static_cast<FsArchive*>(argument), 0); }

}  // namespace

// Leaves the file/directory union and the arguments unset; whoever opens or runs the request fills
// them.
void FsFile::Init(FsFile* request) {
    request->prev = nullptr;
    request->next = nullptr;
    request->archive = nullptr;
    request->command = FS_CMD_NONE;
    request->result = FS_RESULT_SUCCESS;
    request->flags = 0;
    request->queue = 0;
}

// Also works on a request that is in no list: with both links null, the archive's head moves only
// if it really is this request.
void FsFile::Unlink(FsFile* request) {
    FsFile* prev = request->prev;
    FsFile* next = request->next;
    if (next) next->prev = prev;
    if (prev) {
        prev->next = next;
    } else if (request->archive && request->archive->list.get() == request) {
        request->archive->list = next;
    }
    request->prev = nullptr;
    request->next = nullptr;
}

// Call with interrupts off, as RunCommand does, and only with a request that is not queued yet.
// Appending at the tail keeps requests in order of arrival.
void FsArchive::Enqueue(FsFile* request, FsArchive* archive) {
    request->next = nullptr;
    FsFile* last = archive->list;
    if (!last) {
        request->prev = nullptr;
        archive->list = request;
        return;
    }
    while (last->next) last = last->next;
    last->next = request;
    request->prev = last;
}

// Clears the busy flag and stores the result before waking the sleepers, because Wait tests that
// flag again when it wakes. Synchronous and taken are cleared too, so the next command starts
// afresh.
void FsFile::Finish(FsFile* request, s32 result) {
    u32 irq = irq_flag_disable();
    Unlink(request);
    request->flags &= ~(FS_FILE_BUSY | FS_FILE_CANCEL | FS_FILE_SYNC | FS_FILE_TAKEN);
    request->result = result;
    OS_WakeupThread(&request->queue);
    irq_flag_restore(irq);
}

// Completion differs by kind: an asynchronous request is finished and unlinked here, while a
// synchronous one only gets its result and stays at the head until ExecuteNow finishes it.
s32 FsArchive::Dispatch(FsFile* request, u32 command) {
    FsArchive* archive = request->archive;
    bool sync = (request->flags & FS_FILE_SYNC) != 0;
    archive->flags |= sync ? FS_ARCHIVE_SYNC_IN_HANDLER : FS_ARCHIVE_ASYNC_IN_HANDLER;
    s32 result = translate_command(request, command);
    if (result != FS_RESULT_PROC_ASYNC) {
        if (sync) {
            archive->flags &= ~FS_ARCHIVE_SYNC_IN_HANDLER;
            request->result = result;
        } else {
            archive->flags &= ~FS_ARCHIVE_ASYNC_IN_HANDLER;
            FsFile::Finish(request, result);
        }
        return result;
    }
    // An asynchronous request must not be touched past this point, since its completion may
    // already have finished it. A synchronous caller sleeps until fs_archive_async_end stores the
    // result and clears the flag; if that has already happened, the loop does not sleep.
    if (!sync) return result;
    u32 irq = irq_flag_disable();
    while (archive->flags & FS_ARCHIVE_SYNC_IN_HANDLER) OS_SleepThread(&archive->sync_queue);
    irq_flag_restore(irq);
    return request->result;
}

// Returns the next request for the calling thread to run, or null when the head belongs to a
// waiting thread or there is nothing to run. Cancelled requests are dropped first so that none of
// them can be picked.
FsFile* FsArchive::NextRequest(FsArchive* archive) {
    u32 irq = irq_flag_disable();
    if (archive->flags & FS_ARCHIVE_CANCEL) {
        archive->flags &= ~FS_ARCHIVE_CANCEL;
        for (FsFile* request = archive->list; request;) {
            // Read before Finish, which unlinks the request and nulls its next pointer.
            FsFile* next = request->next;
            if (request->flags & FS_FILE_CANCEL) FsFile::Finish(request, FS_RESULT_CANCELED);
            request = next;
        }
    }
    FsFile* first = archive->list;
    if (!(archive->flags & FS_ARCHIVE_SUSPENDED) && first) {
        if (!(archive->flags & FS_ARCHIVE_RUNNING)) {
            // Set before interrupts come back on, so a command arriving during the activate call
            // queues up instead of activating the archive a second time.
            archive->flags |= FS_ARCHIVE_RUNNING;
            irq_flag_restore(irq);
            send_to_proc(archive, first, FS_CMD_ACTIVATE);
            irq = irq_flag_disable();
        }
        // A synchronous head runs on its own thread: wake it and return null so that this runner
        // stops. The archive stays marked as running for it.
        if (first->flags & FS_FILE_SYNC) {
            OS_WakeupThread(&first->queue);
            irq_flag_restore(irq);
            return nullptr;
        }
        irq_flag_restore(irq);
        return first;
    }
    if (archive->flags & FS_ARCHIVE_RUNNING) {
        archive->flags &= ~FS_ARCHIVE_RUNNING;
        // The procedure takes a request, so a temporary one carries the archive; it is never
        // queued.
        FsFile idle;
        FsFile::Init(&idle);
        idle.archive = archive;
        irq_flag_restore(irq);
        send_to_proc(archive, &idle, FS_CMD_IDLE);
        irq = irq_flag_disable();
    }
    if (archive->flags & FS_ARCHIVE_SUSPEND_REQ) {
        archive->flags = (archive->flags & ~FS_ARCHIVE_SUSPEND_REQ) | FS_ARCHIVE_SUSPENDED;
        OS_WakeupThread(&archive->suspend_queue);
    }
    irq_flag_restore(irq);
    return nullptr;
}

void FsArchive::RunQueue(FsFile* request) {
    // Kept in a local because the request is finished after Dispatch and its owner may reuse it.
    FsArchive* archive = request->archive;
    while (request) {
        u32 irq = irq_flag_disable();
        if (request->flags & FS_FILE_SYNC) {
            OS_WakeupThread(&request->queue);
            irq_flag_restore(irq);
            return;
        }
        // Set in the same interrupts-off stretch as the synchronous test. Wait checks both flags
        // the same way, so either this runner or the waiter executes the request, not both.
        request->flags |= FS_FILE_TAKEN;
        irq_flag_restore(irq);
        // The operation is still pending; fs_archive_async_end finishes the request and carries on
        // with the queue.
        if (Dispatch(request, request->command) == FS_RESULT_PROC_ASYNC) return;
        request = NextRequest(archive);
    }
}

// The request must be synchronous and at the head of the list. Finishing it before NextRequest
// takes it off the list, so the next pick is the one behind it.
bool FsFile::ExecuteNow(FsFile* request) {
    FsArchive* archive = request->archive;
    Finish(request, FsArchive::Dispatch(request, request->command));
    if (FsFile* next = FsArchive::NextRequest(archive)) FsArchive::RunQueue(next);
    return request->result == FS_RESULT_SUCCESS;
}

// For an asynchronous request, true means only that it was accepted; its outcome is in the result
// field once it is no longer busy. For a synchronous one, true means the command succeeded.
bool FsFile::RunCommand(FsFile* request, u32 command) {
    FsArchive* archive = request->archive;
    request->flags |= FS_FILE_BUSY;
    request->command = command;
    request->result = FS_RESULT_BUSY;
    u32 irq = irq_flag_disable();
    if (archive->flags & FS_ARCHIVE_REFUSING) {
        Finish(request, FS_RESULT_CANCELED);
        irq_flag_restore(irq);
        return false;
    }
    // Commands 2 to 8 are forced to be synchronous; only read and write leave the choice to the
    // caller.
    if (command >= FS_CMD_SEEK_DIR && command <= FS_CMD_CLOSE) request->flags |= FS_FILE_SYNC;
    FsArchive::Enqueue(request, archive);
    if (archive->flags & FS_ARCHIVE_RUNNING) {
        // Another thread is draining the queue. The request sleeps on its own queue until RunQueue
        // or NextRequest finds it at the head and wakes it.
        if (request->flags & FS_FILE_SYNC) {
            while (archive->list.get() != request) OS_SleepThread(&request->queue);
            irq_flag_restore(irq);
            return ExecuteNow(request);
        }
        irq_flag_restore(irq);
        return true;
    }
    archive->flags |= FS_ARCHIVE_RUNNING;
    irq_flag_restore(irq);
    // The archive was not running, so it is activated first; for the ROM archive this takes the
    // card lock that the read needs.
    send_to_proc(archive, request, FS_CMD_ACTIVATE);
    if (request->flags & FS_FILE_SYNC) return ExecuteNow(request);
    FsArchive::RunQueue(request);
    return true;
}

bool FsFile::Wait(FsFile* request) {
    u32 irq = irq_flag_disable();
    if (request->flags & FS_FILE_BUSY) {
        // A request still queued behind another is taken over by the waiter: it
        // becomes synchronous, and the queue runner hands it to this thread when
        // it reaches the head.
        bool take_over = !(request->flags & (FS_FILE_SYNC | FS_FILE_TAKEN));
        if (take_over) {
            request->flags |= FS_FILE_SYNC;
            FsArchive* archive = request->archive;
            // Being at the head is not enough: an asynchronous command still in its handler must
            // end before this thread starts its own.
            while (archive->list.get() != request || (archive->flags & FS_ARCHIVE_ASYNC_IN_HANDLER)) {
                OS_SleepThread(&request->queue);
            }
            irq_flag_restore(irq);
            return ExecuteNow(request);
        }
        while (request->flags & FS_FILE_BUSY) OS_SleepThread(&request->queue);
    }
    irq_flag_restore(irq);
    return request->result == FS_RESULT_SUCCESS;
}

// Clamps the length to what is left of the file: with 10 bytes left, a request for 32 stores 32 in
// args[1] and 10 in args[2], and a negative length becomes 0. An asynchronous call returns the
// clamped length before the data has arrived.
s32 FsFile::ReadCore(FsFile* request, void* destination, s32 length, bool asynchronous) {
    s32 position = s32(request->file.position);
    s32 rest = s32(request->file.bottom) - position;
    s32 requested = length;
    if (length > rest) length = rest;
    if (length < 0) length = 0;
    request->args[0] = p32_narrow(destination);
    request->args[1] = u32(requested);
    request->args[2] = u32(length);
    if (!asynchronous) request->flags |= FS_FILE_SYNC;
    RunCommand(request, FS_CMD_READ);
    if (asynchronous) return length;
    // The byte count is how far the command moved the position; a failed read gives -1.
    return Wait(request) ? s32(request->file.position) - position : -1;
}

s32 FsFile::Read(FsFile* request, void* destination, s32 length) {
    return ReadCore(request, destination, length, false);
}

bool FsFile::Seek(FsFile* request, s32 offset, u32 origin) {
    // 64-bit, so a step below zero or past 32 bits is clamped rather than wrapped. With top 0x100
    // and position 0x110, moving by -0x20 gives 0xF0, which becomes 0x100.
    s64 base;
    switch (origin) {
    case 0: base = request->file.top; break;
    case 1: base = request->file.position; break;
    case 2: base = request->file.bottom; break;
    default: return false;
    }
    s64 position = base + offset;
    if (position < s64(request->file.top)) position = request->file.top;
    if (position > s64(request->file.bottom)) position = request->file.bottom;
    request->file.position = u32(position);
    return true;
}

s32 rom_cmd_read(FsFile* request) {
    FsArchive* archive = request->archive;
    u32 position = request->file.position;
    u32 length = request->args[2];
    // Moved before the read starts, because the read may still be pending on return and ReadCore
    // works out its byte count from this move.
    request->file.position += length;
    return archive->read(archive, p32_widen<void>(request->args[0]), position, length);
}

s32 rom_cmd_write(FsFile* request) {
    FsArchive* archive = request->archive;
    u32 position = request->file.position;
    u32 length = request->args[2];
    request->file.position += length;
    return archive->write(archive, p32_widen<const void>(request->args[0]), position, length);
}

// Takes start, end and file id from the arguments without checking them against the archive.
s32 rom_cmd_open_direct(FsFile* request) {
    request->file.top = request->args[0];
    request->file.position = request->args[0];
    request->file.bottom = request->args[1];
    request->file.file_id = request->args[2];
    return FS_RESULT_SUCCESS;
}

s32 rom_cmd_open_fast(FsFile* request) {
    FsArchive* archive = p32_widen<FsArchive>(request->args[0]);
    u32 index = request->args[1];
    // A table entry is 8 bytes, start then end. With a table of 48 bytes, index 5 (offset 40)
    // passes and index 6 (offset 48) fails; the 64-bit product keeps a huge index from wrapping
    // into range.
    if (u64(index) * 8 >= archive->fat_size) return FS_RESULT_FAILURE;
    u8 pair[8];
    FsTableCursor cursor{archive, archive->fat + index * 8};
    s32 result = fs_table_read(&cursor, pair, 8);
    if (result != FS_RESULT_SUCCESS) return result;
    // The arguments are reused for the direct open, which is why archive and index were copied out
    // above. Going through translate_command lets the archive's procedure see that command too.
    std::memcpy(&request->args[0], pair, 4);
    std::memcpy(&request->args[1], pair + 4, 4);
    request->args[2] = index;
    return translate_command(request, FS_CMD_OPEN_DIRECT);
}

s32 rom_cmd_close(FsFile*) { return FS_RESULT_SUCCESS; }

s32 fs_rom_dma_channel() { return g_rom_dma_channel; }
s32 fs_rom_lock_id() { return g_rom_lock_id; }

s32 fs_card_lock_take(s32 lock_id) {
    volatile u32* lock = console_word_ptr(SHARED_CARD_LOCK);
    for (;;) {
        // A failed try also overwrites the lock word, which is harmless: any nonzero value means
        // taken, and the holder is recorded in the second word. The id itself must therefore not
        // be zero.
        u32 old = __atomic_exchange_n(&lock[0], u32(lock_id), __ATOMIC_SEQ_CST);
        if (old == 0) {
            io_write(EXMEMCNT, io_read(EXMEMCNT, 2) & ~u64(0x800), 2);
            lock[1] = u32(lock_id);
            return 0;
        }
        func_02057f54();
    }
}

s32 fs_card_lock_release(s32 lock_id) {
    volatile u32* lock = console_word_ptr(SHARED_CARD_LOCK);
    // Only the recorded owner can release; anyone else gets -2 and changes nothing.
    if (lock[1] != u32(lock_id)) return -2;
    lock[1] = 0;
    io_write(EXMEMCNT, io_read(EXMEMCNT, 2) | 0x800, 2);
    // Cleared last, since this lets the next taker in; clearing the owner word after it could wipe
    // out the new owner's id.
    lock[0] = 0;
    return 0;
}

s32 fs_rom_archive_proc(FsFile*, u32 command) {
    switch (command) {
    case FS_CMD_WRITE:
        // Answering here keeps a write from reaching the default command.
        return FS_RESULT_UNSUPPORTED;
    case FS_CMD_ACTIVATE:
        card_access_lock(g_rom_lock_id, 1);
        fs_card_lock_take(g_rom_lock_id);
        return FS_RESULT_SUCCESS;
    case FS_CMD_IDLE:
        // Released in the reverse of the order in which activate took them.
        fs_card_lock_release(g_rom_lock_id);
        card_access_unlock(g_rom_lock_id, 1);
        return FS_RESULT_SUCCESS;
    default:
        return FS_RESULT_PROC_UNKNOWN;
    }
}

s32 fs_rom_archive_read(FsArchive* archive, void* destination, u32 offset, u32 length) {
    card_read_rom(u32(g_rom_dma_channel), offset, destination, length, rom_read_done, archive, true);
    // The read ends through rom_read_done, which either wakes the synchronous caller or finishes
    // the request and moves the queue on.
    return FS_RESULT_PROC_ASYNC;
}

s32 fs_rom_archive_write(FsArchive*, const void*, u32, u32) { return FS_RESULT_FAILURE; }

void fs_rom_archive_init(s32 dma_channel) {
    g_rom_dma_channel = dma_channel;
    g_rom_lock_id = card_lock_id_alloc();
    fs_loaded_overlay_table[0] = fs_loaded_overlay_table[1] = 0;
    fs_loaded_overlay_table_length[0] = fs_loaded_overlay_table_length[1] = 0;
    FsArchive* rom = &data_020a8074;
    FS_InitArchive(rom);
    // Bounded to three characters, so a name that fills them needs no terminator. An empty name
    // gives length 0, which registration refuses; setup continues after the message.
    const u32 length = u32(strnlen(fs_rom_archive_name, 3));
    if (!FS_RegisterArchiveName(rom, fs_rom_archive_name, length)) {
        std::fprintf(stderr,
                     "[cardfs] the ROM archive could not be registered as \"%.*s\" (%s); no file can be opened by path\n",
                     int(length), fs_rom_archive_name,
                     length == 0 ? "the name is empty" : "an archive of that name is registered already");
    }
    u32 fnt = console_word(0x027FFE40), fat = console_word(0x027FFE48);
    // Without usable table addresses the archive gets neither its procedure nor its tables.
    if (fnt == 0 || fnt == 0xFFFFFFFF || fat == 0 || fat == 0xFFFFFFFF) return;
    // 0x602 is bits 1, 9 and 10: write, activate and idle, the three commands the procedure
    // handles.
    FsArchive_SetUserCallback(rom, fs_rom_archive_proc, 0x602);
    FS_LoadArchive(rom, 0, fat, console_word(0x027FFE4C), fnt, console_word(0x027FFE44),
                   fs_rom_archive_read, fs_rom_archive_write);
}

void fs_overlay_unload(u32 overlay_id) {
    bool matched = false;
    for (FsOverlaySlot& slot : fs_loaded_overlays) {
        // Goes through all the slots instead of stopping at the first match, so duplicates are
        // cleared as well.
        if (slot.overlay_id != overlay_id) continue;
        slot = FsOverlaySlot{0xFFFFFFFF, 0, 0};
        matched = true;
    }
    if (!matched) return;
    OverlayRow row;
    if (!overlay_row_read_card(&row, 0, overlay_id)) return;
    overlay_unload(0, overlay_id);
    if (!irq_flag_query()) overlay_trap_fill(&row);
}

// Wipes the archive record without finishing its requests, so none may be queued or in service.
void fs_requests_reset_for_tests() {
    std::memset(&data_020a8074, 0, sizeof data_020a8074);
    std::memset(fs_loaded_overlays, 0, sizeof fs_loaded_overlays);
    g_rom_dma_channel = -1;
    g_rom_lock_id = -3;
}

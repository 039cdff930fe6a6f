// The wireless file system's start and stop, the send loop, the port callback
// and the parent's file server: the handler, the command scheduler, the worker
// thread and the card wake-up.
#include "src/wireless/wfs_server.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/memory/console_words.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hosting/image_band.h"
#include "qvo/io/io.h"
#include "src/system/console_services.h"
#include "src/wireless/wl_session.h"
#include "src/wireless/wire_bytes.h"

namespace {

// The file system's globals and, when this build places no copy of the
// game's object, the message context.
struct WfsState {
    WfsBand band;
    WfsContext own_context;
};
VX_IMAGE_BAND_OBJECT(WfsState, vornax_band_wfs, 14336);
WfsBand& g_band = vornax_band_wfs.band;
WfsContext& g_own_context = vornax_band_wfs.own_context;

// Disables interrupts for the life of the object and puts back the state it found, not simply
// "on". Holds can therefore nest: an inner one ending inside an outer one leaves interrupts off,
// as when the worker calls wfs_schedule_commands under its own hold.
struct IrqHeld {
    u32 saved = irq_flag_disable();
    ~IrqHeld() { irq_flag_restore(saved); }
};

// The header copy's offset and size pairs (file name table, allocation table,
// first and second processor's overlay tables).
constexpr u32 kHeaderCopyFnt = 0x027FFE40;
// Each of these addresses holds a table's offset on the card, with its size in the word after it,
// which is why the readers use at and at + 4.
constexpr u32 kHeaderCopyFat = 0x027FFE48;
constexpr u32 kHeaderCopyOverlay0 = 0x027FFE50;
constexpr u32 kHeaderCopyOverlay1 = 0x027FFE58;
// The blob's order: allocation table, name table, the two overlay tables.
constexpr u32 kBlobTables[4] = {kHeaderCopyFat, kHeaderCopyFnt, kHeaderCopyOverlay0, kHeaderCopyOverlay1};

// Rounds up to a multiple of 32: 33 gives 64, while 32 and 0 stay as they are, so an absent table
// takes up no data bytes.
u32 round32(u32 n) { return (n + 31u) & ~31u; }

using wire::get32;
using wire::put32;

void send_done(void* reply);

// The next message on the file system's port; a refused send ends the loop
// until the next completion or MP start.
void send_next() {
    WfsBand& b = g_band;
    // One message is in flight at a time, because there is a single send buffer and a second
    // compose would overwrite bytes still being sent.
    if (!b.running || b.sending) return;
    WfsContext* c = wfs_context();
    const u32 room = b.role == 1 ? b.parent_packet : b.child_packet;
    u8* out = b.send_buffer;
    // The buffer is allocated with kWfsParentPacket bytes in both roles, so a larger room would
    // let the composer write past its end.
    if (!out || room == 0 || room > kWfsParentPacket) return;
    const u32 n = b.role == 1 ? wfs_compose_parent(c, out, room) : wfs_compose_child(c, out, room);
    if (n == 0) return;
    // Set before the call, so that a completion arriving early is not overwritten by a late 1,
    // which would stop the loop for good. A refusal has to clear it again, since no completion is
    // then expected.
    b.sending = 1;
    if (wm_set_mp_data(&send_done, out, static_cast<u16>(n), 0xFFFF, b.port, 3) != kWmOperating) {
        b.sending = 0;
        ++b.send_refusals;
        return;
    }
    ++b.sends;
}

// Keeps the loop going: each completed send composes the next message. The parent schedules first,
// so that a command posted here can already go out in the message composed right after.
void send_done(void*) {
    g_band.sending = 0;
    if (g_band.role == 1) wfs_schedule_commands(wfs_context());
    send_next();
}

WfsFileRecord* pop(P32<WfsFileRecord>& list) {
    WfsFileRecord* r = list;
    if (r) {
        list = r->link;
        r->link = nullptr;
    }
    return r;
}
// Appends at the tail while pop takes from the head, so the worker handles opens and closes in the
// order they were queued. The record has one link and can be on one list at a time.
void push(P32<WfsFileRecord>& list, WfsFileRecord* r) {
    r->link = nullptr;
    if (!list) {
        list = r;
        return;
    }
    WfsFileRecord* at = list;
    while (at->link) at = at->link;
    at->link = r;
}
// Walks the address of each link instead of the records, so the head needs no special case. A
// record that is not on the list leaves it unchanged.
void unlink(P32<WfsFileRecord>& list, WfsFileRecord* r) {
    for (P32<WfsFileRecord>* at = &list; *at; at = &(*at)->link) {
        if (at->get() == r) {
            *at = r->link;
            r->link = nullptr;
            return;
        }
    }
}

// Matches either id, since the blob's record carries its id in served_id while its served entry
// stays zeroed. Records still opening or closing are not on this list and are not found.
WfsFileRecord* open_record_by_id(u32 id) {
    for (WfsFileRecord* r = g_band.open_list; r; r = r->link)
        if (r->served_id == id || r->served.id == id) return r;
    return nullptr;
}

// Returns the whole pool to the free list with fresh ids counted up from kWfsFirstRecordId. An
// offset of -1 marks a cache slot as empty, and a last_block of -1 means no block has been asked
// for yet.
void build_records() {
    WfsBand& b = g_band;
    b.free_list = b.pending_list = b.open_list = nullptr;
    for (int i = 0; i < kWfsFileRecords; ++i) {
        WfsFileRecord& r = b.records[i];
        std::memset(&r, 0, sizeof r);
        r.served_id = kWfsFirstRecordId + u32(i);
        r.cache_fill = kWfsCacheIdle;
        r.last_block = -1;
        for (s32& o : r.cache_offset) o = -1;
        push(b.free_list, &r);
    }
}

// Takes the entry off the context's list under an interrupt hold, because message composing walks
// the same list. The entry's storage belongs to its record and is not freed.
void remove_served(WfsContext* c, WfsServedFile* file) {
    IrqHeld held;
    for (P32<WfsServedFile>* at = &c->served; *at; at = &(*at)->next) {
        if (at->get() == file) {
            *at = file->next;
            file->next = nullptr;
            return;
        }
    }
}

// One 1024-byte window of a record's file into a cache slot (the window is cut
// at the file's end).
void read_window(WfsFileRecord& r, int slot, u32 at) {
    // The slot is marked empty first and gets its offset back only after the read succeeds, so a
    // failed seek or read cannot leave old bytes looking valid.
    r.cache_offset[slot] = -1;
    if (at >= r.length || !r.file.archive) return;
    u32 n = r.length - at;
    if (n > kWfsCacheBlock) n = kWfsCacheBlock;
    std::memset(r.cache[slot], 0, kWfsCacheBlock);
    if (!FsFile::Seek(&r.file, s32(at), 0)) return;
    if (FsFile::Read(&r.file, r.cache[slot], s32(n)) < 0) return;
    r.cache_offset[slot] = s32(at);
}

// True when the whole span lies in the slot's window. With a window from 1024, 512 bytes at 1536
// end at 2048 and fit; 513 would not. The sums are 64-bit so that a span near the top of the range
// cannot wrap into a match. Callers cut bytes to the file's length beforehand, because the
// window's tail past the end is only zero fill.
bool slot_holds(const WfsFileRecord& r, int slot, u32 at, u32 bytes) {
    if (r.cache_offset[slot] < 0) return false;
    const u32 from = u32(r.cache_offset[slot]);
    return at >= from && u64(at) + bytes <= u64(from) + kWfsCacheBlock;
}

// The worker: opens and closes the records the handler hands it.
void wfs_worker(void*) {
    WfsBand& b = g_band;
    b.worker_entered = 1;
    WfsContext* c = wfs_context();
    for (;;) {
        WfsFileRecord* r = nullptr;
        {
            // The test and the sleep share one interrupt hold. Otherwise a record queued between
            // them would send its wake-up before the thread was asleep, and the worker would sleep
            // on with work pending.
            IrqHeld held;
            while (b.running && !b.pending_list) OS_SleepThread(&b.worker_queue);
            if (!b.running) break;
            r = pop(b.pending_list);
        }
        if (!r) continue;
        if (r->state == kWfsRecordClosing) {
            // The close runs with interrupts on; only the return to the free list is held. By now
            // command_event has taken the record off the open list and its entry off the served
            // list, so no new request can find it.
            myFS_CloseFile(&r->file);
            IrqHeld held;
            r->state = kWfsRecordFree;
            r->users = 0;
            push(b.free_list, r);
            continue;
        }
        FsFile::Init(&r->file);
        // The cartridge archive reads only once it is loaded.
        const FsArchive& rom = data_020a8074;
        // The span's end must fit in 32 bits, as it is passed as offset + length. When the open
        // fails, the archive is cleared and the slots stay empty, which is what read_window and
        // block_needed test before they touch the file.
        const bool opened = (rom.flags & FS_ARCHIVE_LOADED) && rom.read && u64(r->offset) + r->length <= 0xFFFFFFFFu &&
                            file_open_span(&r->file, &data_020a8074, r->offset, r->offset + r->length, r->served_id);
        if (!opened) r->file.archive = nullptr;
        for (int slot = 0; slot < 3; ++slot) {
            if (opened) read_window(*r, slot, u32(slot) * kWfsCacheBlock);
            else r->cache_offset[slot] = -1;
        }
        // From here the record's list, its users and the aid masks change together, since the port
        // callback reads and changes the same fields.
        IrqHeld held;
        r->cache_fill = kWfsCacheIdle;
        b.ready_mask = static_cast<u16>(b.ready_mask | r->waiting);
        if (r->users == 0) {
            r->served = WfsServedFile{};
            r->served.id = r->served_id;
            r->served.size = r->length;
            std::snprintf(r->served.name, sizeof r->served.name, "file %u", r->served_id);
            // A file that fits in one cache block is already complete in slot 0, so its entry
            // points straight at that memory and counts as served from memory. This needs the
            // first read to have succeeded, hence the test for offset 0.
            if (r->length <= kWfsCacheBlock && r->cache_offset[0] == 0) {
                r->served.data = r->cache[0];
                r->served.from_memory = 1;
            }
            wfs_serve(c, &r->served);
            r->state = kWfsRecordOpen;
            push(b.open_list, r);
        }
        // Each waiting aid becomes a user of the record. Its stored second word, until now the
        // file offset it asked for, is replaced by the record's id: that is the value the answer
        // carries and the one by which the scheduler groups aids.
        for (u16 aid = 0; aid < kWfsAids; ++aid) {
            if (!(r->waiting & (1u << aid))) continue;
            ++r->users;
            b.requests[aid].second = r->served_id;
        }
        r->waiting = 0;
        wfs_schedule_commands(c);
    }
    b.worker_ended = 1;
}

void start_worker() {
    WfsBand& b = g_band;
    b.worker_queue = 0;
    b.worker_ended = 0;
    b.worker_entered = 0;
    // The stack is handed over by its upper end, since it grows downwards.
    func_02058200(&b.worker, &wfs_worker, nullptr, b.worker_stack + kWfsWorkerStack, kWfsWorkerStack,
                  kWfsWorkerPriority);
    // Creation is confirmed by finding this thread in the table under its own id. Without that
    // entry it is not woken here, and wfs_stop does not wait for it.
    b.worker_created = data_020a6134().table[b.worker.id & (kOsThreadMax - 1)].get() == &b.worker ? 1 : 0;
    if (b.worker_created) OS_WakeupThreadDirect(&b.worker);
}

// A block a read answer needs (channel 13): the request names the file, the
// block wanted next and the block size.
void block_needed(WfsEvent& event) {
    WfsBand& b = g_band;
    const u32 id = event.word;
    // Copied out at once, because the answer below is written over the same payload bytes.
    const u32 wanted = get32(event.payload);
    const u32 size = event.half[0];
    event.value = 0;
    WfsFileRecord* r = open_record_by_id(id);
    if (!r || size == 0 || size > kWfsCacheBlock) return;
    // A background read counts as ended once the file is no longer busy; from then on its slot may
    // be answered from.
    if (r->cache_fill != kWfsCacheIdle && !(r->file.flags & FS_FILE_BUSY)) r->cache_fill = kWfsCacheIdle;
    bool answered = false;
    if (r->last_block >= 0) {
        const u64 at64 = u64(u32(r->last_block)) * size;
        if (at64 < r->length) {
            const u32 at = static_cast<u32>(at64);
            // The last block is cut at the file's end. With length 1300 and size 512, block 2
            // starts at 1024 and has 276 bytes; block 3 would start at 1536 and was already turned
            // away.
            u32 bytes = r->length - at < size ? r->length - at : size;
            for (int slot = 0; slot < 3 && !answered; ++slot) {
                if (slot == r->cache_fill || !slot_holds(*r, slot, at, bytes)) continue;
                put32(event.payload, u32(r->last_block));
                put32(event.payload + 4, p32_narrow(r->cache[slot] + (at - u32(r->cache_offset[slot]))));
                event.half[1] = static_cast<u16>(bytes);
                event.value = 1;
                answered = true;
                b.misses = 0;
                // Remembers the slot whose address was just handed out, so that the refill below
                // picks the one after it and leaves those bytes alone.
                r->round_robin = static_cast<u8>(slot);
            }
        }
    }
    // The count runs over consecutive unanswered requests of all records together, and one
    // answered block sets it back to 0. Reaching the limit suggests that card reads have stalled.
    if (!answered && ++b.misses >= kWfsMissesBeforeWakeup) {
        WFSi_ForceWakeupCard();
        b.misses = 0;
    }
    r->last_block = s32(wanted);
    const u64 want64 = u64(wanted) * size;
    // Nothing is read ahead for a block past the end or while the record's earlier read is still
    // running: a record has one file position and one cache_fill, so one read at a time.
    if (want64 >= r->length || r->cache_fill != kWfsCacheIdle) return;
    const u32 want = static_cast<u32>(want64);
    const u32 want_bytes = r->length - want < size ? r->length - want : size;
    for (int slot = 0; slot < 3; ++slot)
        if (slot_holds(*r, slot, want, want_bytes)) return;
    // The slot after the one last used: after an answer from slot 1 the refill goes to slot 2,
    // after slot 2 to slot 0.
    const int slot = (r->round_robin + 1) % 3;
    const u32 at = want & ~(kWfsCacheAlign - 1);
    r->round_robin = static_cast<u8>(slot);
    r->cache_offset[slot] = -1;
    if (!r->file.archive || !FsFile::Seek(&r->file, s32(at), 0)) return;
    const u32 n = r->length - at < kWfsCacheBlock ? r->length - at : kWfsCacheBlock;
    // An asynchronous read: the slot is not answered from until it has ended.
    if (FsFile::ReadCore(&r->file, r->cache[slot], s32(n), true) < 0) return;
    r->cache_offset[slot] = s32(at);
    // Keeps the slot hidden until a later call finds the read ended. Its offset can be set
    // already, because the search for an answer skips the slot named here.
    r->cache_fill = static_cast<u8>(slot);
}

void store_request(u16 aid, const WfsEvent& event) {
    WfsAidRequest& q = g_band.requests[aid];
    q.word = get32(event.payload);
    q.second = get32(event.payload + 4);
    q.packet_low = event.payload[8];
    q.stored = 1;
}

void command_event(WfsContext* c, WfsEvent& event) {
    WfsBand& b = g_band;
    u16 aid = 0;
    while (aid < kWfsAids && !(event.aid_mask & (1u << aid))) ++aid;
    // Aid 0 is the parent itself and sends no requests. If several bits are set, the lowest aid is
    // taken.
    if (aid == 0 || aid >= kWfsAids) return;
    store_request(aid, event);
    const WfsCommand command = wfs_command_get(event.payload);
    const u16 bit = static_cast<u16>(1u << aid);
    IrqHeld held;
    if (command.kind == kWfsCmdClose) {
        // A close is answerable at once and does not wait for the worker. The bit is set before
        // the record is looked up, so a child closing an unknown id still gets its answer.
        b.served_mask = static_cast<u16>(b.served_mask | bit);
        if (WfsFileRecord* r = open_record_by_id(command.second)) {
            if (r->users > 0) --r->users;
            // With the last user gone, the entry leaves the served list before the record goes to
            // the worker, so no message can take a block from a file being closed. The close
            // itself is left to the thread, as this code runs with interrupts off.
            if (r->users == 0) {
                remove_served(c, &r->served);
                unlink(b.open_list, r);
                r->state = kWfsRecordClosing;
                push(b.pending_list, r);
                OS_WakeupThread(&b.worker_queue);
            }
        }
        b.waiting_mask = static_cast<u16>(b.waiting_mask | bit);
        return;
    }
    if (command.kind != kWfsCmdOpenRead) return;
    // A child that asked with another packet size is not given a file; it is marked to be told the
    // parent's size. While such a change is pending, later opens are marked the same way, even
    // those with the right size.
    if (command.packet != b.parent_packet || b.size_change_pending) {
        b.size_change_pending = 1;
        b.retell_mask = static_cast<u16>(b.retell_mask | bit);
        b.waiting_mask = static_cast<u16>(b.waiting_mask | bit);
        return;
    }
    // Children asking for the same offset and length share one open record and its cache. As the
    // file is open already, the aid is ready at once and the worker is not needed.
    for (WfsFileRecord* r = b.open_list; r; r = r->link) {
        if (r->offset == command.second && r->length == command.length && r->state == kWfsRecordOpen) {
            ++r->users;
            b.requests[aid].second = r->served_id;
            b.ready_mask = static_cast<u16>(b.ready_mask | bit);
            b.waiting_mask = static_cast<u16>(b.waiting_mask | bit);
            return;
        }
    }
    // The same file may still be queued for opening; the aid then joins its waiting mask and
    // becomes ready together with the others when the worker is done.
    for (WfsFileRecord* r = b.pending_list; r; r = r->link) {
        if (r->state == kWfsRecordOpening && r->offset == command.second && r->length == command.length) {
            r->waiting = static_cast<u16>(r->waiting | bit);
            b.waiting_mask = static_cast<u16>(b.waiting_mask | bit);
            return;
        }
    }
    WfsFileRecord* r = pop(b.free_list);
    // The aid is left out of waiting_mask here, so the scheduler sends it nothing for this
    // request.
    if (!r) return;  // every record busy: the child asks again
    r->state = kWfsRecordOpening;
    r->offset = command.second;
    r->length = command.length;
    r->users = 0;
    r->waiting = bit;
    r->last_block = -1;
    r->cache_fill = kWfsCacheIdle;
    push(b.pending_list, r);
    b.waiting_mask = static_cast<u16>(b.waiting_mask | bit);
    OS_WakeupThread(&b.worker_queue);
}

// The allocator serves both ways: a size with a null pointer allocates, size 0 with a pointer
// frees. Clearing the pointer makes a second call harmless.
void blob_free() {
    WfsBand& b = g_band;
    if (b.blob && b.allocator) b.allocator(b.allocator_argument, 0, b.blob);
    b.blob = nullptr;
    b.blob_length = 0;
}

}  // namespace

WfsBand& wfs_band() { return g_band; }

// Looks the game's object up on each call and falls back to the band's own context when there is
// none.
WfsContext* wfs_context() {
    if (void* object = func_02065b94()) return static_cast<WfsContext*>(object);
    return &g_own_context;
}

u8 wfs_ready_state() { return g_band.ready; }

OsThreadEntry* wfs_worker_entry() { return &wfs_worker; }

u32 WFS_BuildParentPacket(void* buffer, s32 size) {
    if (!buffer || size <= 0) return 0;
    return wfs_compose_parent(wfs_context(), static_cast<u8*>(buffer), u32(size));
}

// Packs a command into 9 bytes: kind in bits 0..3, the packet size's bits 8..11 in bits 4..7, the
// length from bit 8 up, then the second word and the packet size's low byte. Kind 3, packet 0x1F4
// and length 0x1234 give the word 0x00123413 and a last byte of 0xF4. The packet size must fit in
// 12 bits and the length in 24, as higher bits are lost.
void wfs_command_put(u8 out[9], const WfsCommand& command) {
    const u32 word = (command.kind & 0xFu) | (u32((command.packet >> 8) & 0xF) << 4) | (command.length << 8);
    put32(out, word);
    put32(out + 4, command.second);
    out[8] = static_cast<u8>(command.packet);
}

WfsCommand wfs_command_get(const u8 in[9]) {
    const u32 word = get32(in);
    WfsCommand command{};
    command.kind = static_cast<u8>(word & 0xF);
    command.packet = static_cast<u16>((((word >> 4) & 0xF) << 8) | in[8]);
    command.length = word >> 8;
    command.second = get32(in + 4);
    return command;
}

// One leading word, then for each table a size word and its data padded to 32 bytes. Sizes 100,
// 40, 0 and 0 give 4 + 132 + 68 + 4 + 4 = 212. A sum beyond 32 bits returns 0, which
// wfs_load_file_table rejects as too short.
u32 wfs_blob_length() {
    u64 n = 4;
    for (u32 at : kBlobTables) n += 4 + round32(console_word(at + 4));
    return n > 0xFFFFFFFFu ? 0 : static_cast<u32>(n);
}

bool wfs_load_file_table(u8* blob, u32 length) {
    if (!blob || length < 4 || length != wfs_blob_length()) return false;
    u32 at = 4;
    for (u32 header : kBlobTables) {
        const u32 offset = console_word(header);
        const u32 size = console_word(header + 4);
        const u32 rounded = round32(size);
        if (u64(at) + 4 + rounded > length) return false;
        // The true size is stored while the padded size is read and skipped, so a reader has to
        // round it the same way to find the next table.
        put32(blob + at, size);
        if (rounded) virtual_rom_read(offset, rounded, blob + at + 4);
        at += 4 + rounded;
    }
    // The largest file of the allocation table (start and end words).
    u32 largest = length;
    // The allocation table comes first in the blob, so its size is at byte 4 and its entries start
    // at byte 8. The search begins from the blob's own length, so the leading word is also large
    // enough for the blob, itself a served file.
    const u32 fat_size = get32(blob + 4);
    for (u32 e = 0; e + 8 <= fat_size; e += 8) {
        const u32 start = get32(blob + 8 + e);
        const u32 end = get32(blob + 8 + e + 4);
        if (end > start && end - start > largest) largest = end - start;
    }
    put32(blob, largest);
    return true;
}

void wfs_start(int role, u8 port, WfsReadyCallback ready, WfsAllocator alloc, void* alloc_argument) {
    WfsBand& b = g_band;
    {
        // Testing and claiming running under one hold lets a single caller through; a second start
        // returns without touching the live state.
        IrqHeld held;
        if (b.running) return;
        b.running = 1;
    }
    b.role = role == 1 ? 1 : 0;
    b.session_role = role == 1 ? 1 : 2;
    b.port = port;
    b.ready_callback = ready;
    b.allocator = alloc;
    b.allocator_argument = alloc_argument;
    b.ready = kWfsStarting;
    b.parent_packet = 0;
    b.child_packet = kWfsChildPacket;
    b.sending = 0;
    if (wm_set_port_callback(port, &wfs_port_callback, nullptr) != kWmOk) Crash();
    // The send buffer lies where the firmware reads it: in the game's memory.
    b.send_buffer = alloc ? static_cast<u8*>(alloc(alloc_argument, kWfsParentPacket, nullptr)) : nullptr;
    WfsContext* c = wfs_context();
    if (b.role == 1) {
        build_records();
        std::memset(b.requests, 0, sizeof b.requests);
        b.served_mask = b.waiting_mask = b.retell_mask = b.ready_mask = 0;
        b.size_change_pending = b.command_in_flight = 0;
        b.misses = 0;
        b.left_mask = 0;
        b.parent_packet = kWfsParentPacket;
        wfs_layer_up(c, kWfsParentPacket, kWfsChildPacket, kWfsHandlerParent);
        b.layer_was_up = 1;
        b.blob_length = wfs_blob_length();
        b.blob = alloc ? static_cast<u8*>(alloc(alloc_argument, b.blob_length, nullptr)) : nullptr;
        if (!b.blob || !wfs_load_file_table(b.blob, b.blob_length)) {
            std::fprintf(stderr, "[wfs] the file table (%u bytes) could not be built: the parent serves no files\n",
                         b.blob_length);
        } else {
            b.blob_entry = WfsServedFile{};
            b.blob_entry.id = kWfsBlobId;
            b.blob_entry.size = b.blob_length;
            std::snprintf(b.blob_entry.name, sizeof b.blob_entry.name, "file table");
            b.blob_entry.data = b.blob;
            b.blob_entry.from_memory = 1;
            wfs_serve(c, &b.blob_entry);
            // The blob also takes a record from the pool and puts it on the open list, so that
            // lookups by its id succeed. One record fewer remains for the children's files.
            if (WfsFileRecord* r = pop(b.free_list)) {
                r->state = kWfsRecordOpen;
                r->served_id = kWfsBlobId;
                r->length = b.blob_length;
                push(b.open_list, r);
            }
        }
        start_worker();
        return;
    }
    std::memset(b.requests, 0, sizeof b.requests);
    b.parent_packet = 128;
    b.read_limit = kWfsReadLimit;
    b.parent_packet = 0;
    b.current = nullptr;
    b.mounted = 0;
    b.blob_length = wfs_blob_length();
    // The child computes the length from its own header copy and only reserves the memory here;
    // nothing is loaded into it at this point.
    b.blob = alloc ? static_cast<u8*>(alloc(alloc_argument, b.blob_length, nullptr)) : nullptr;
    wfs_size_block_table(b.blob_length);
    wfs_layer_up_child(c, kWfsHandlerChild);
    b.layer_was_up = 1;
}

void wfs_mp_started() {
    WfsBand& b = g_band;
    if (!b.running) return;
    if (b.role == 1) {
        b.ready = kWfsReady;
        if (b.ready_callback) b.ready_callback();
    } else {
        // The child's first step is to ask the parent, aid 0 and so bitmap 1, for its information:
        // until that arrives the layer's payload sizes are 0. The parent has nothing to wait for
        // and reports ready straight away.
        WfsRequest q{};
        q.type = kWfsInfo;
        q.bitmap = 1;
        wfs_post_request(wfs_context(), q);
    }
    send_next();
}

void wfs_stop() {
    WfsBand& b = g_band;
    WfsContext* c = wfs_context();
    {
        IrqHeld held;
        if (!b.running) return;
        blob_free();
        // Clearing running comes before the teardown: it makes send_next and the handlers return
        // early and is the condition on which the worker leaves its loop.
        b.running = 0;
    }
    if (b.role == 1) {
        if (b.worker_created && !b.worker_ended) {
            OS_WakeupThread(&b.worker_queue);
            // Gives the worker up to 64 turns to leave its loop. The bound keeps a thread stuck in
            // a card read from hanging the stop.
            for (int turns = 0; turns < 64 && !b.worker_ended && !thread_is_terminated(&b.worker); ++turns)
                OS_WakeupThreadDirect(&b.worker);
        }
    } else {
        if (FsFile* current = b.current) {
            b.current = nullptr;
            if (FsArchive* archive = current->archive) fs_archive_async_end(archive, 5);
        }
        if (b.block_table && b.allocator) b.allocator(b.allocator_argument, 0, b.block_table);
        b.block_table = nullptr;
        b.block_table_bytes = 0;
        b.longest_read = 0;
    }
    wfs_layer_down(c);
    WfsRequest empty{};
    wfs_post_request(c, empty);
    if (b.send_buffer && b.allocator) b.allocator(b.allocator_argument, 0, b.send_buffer);
    b.send_buffer = nullptr;
    b.ready = kWfsStopped;
    b.sending = 0;
}

void wfs_port_callback(WmPortRecord* record) {
    if (!record) return;
    WfsBand& b = g_band;
    WfsContext* c = wfs_context();
    switch (record->state) {
        case 7:  // connected
            if (record->aid < kWfsAids) b.left_mask = static_cast<u16>(b.left_mask & ~(1u << record->aid));
            send_next();
            return;
        case 9: {  // disconnected
            if (record->aid >= kWfsAids) return;
            // The aid's bits are dropped before wfs_complete runs, so whatever that call sets off,
            // such as scheduling the next command, no longer sees the departed aid as waiting.
            // left_mask keeps it out until it connects again.
            IrqHeld held;
            const u16 bit = static_cast<u16>(1u << record->aid);
            b.left_mask = static_cast<u16>(b.left_mask | bit);
            b.served_mask = static_cast<u16>(b.served_mask & ~bit);
            b.waiting_mask = static_cast<u16>(b.waiting_mask & ~bit);
            b.retell_mask = static_cast<u16>(b.retell_mask & ~bit);
            wfs_complete(c, record->aid);
            return;
        }
        case 21:  // received
            if (record->aid >= kWfsAids || !record->data) return;
            wfs_parse_message(c, record->aid, record->data, record->length);
            return;
        default:
            return;
    }
}

void wfs_parent_event(WfsContext* c, WfsEvent& event) {
    if (event.channel == kWfsCommand) {
        command_event(c, event);
        wfs_schedule_commands(c);
    } else if (event.channel == kWfsBlockEvent) {
        block_needed(event);
    }
}

// Only the file system's own context reaches the roles; another context (a
// test's) only counts its events.
void wfs_handler_parent(WfsContext* c, WfsEvent& event) {
    if (c == wfs_context() && g_band.running && g_band.role == 1) wfs_parent_event(c, event);
}
void wfs_handler_child(WfsContext* c, WfsEvent& event) {
    if (c == wfs_context() && g_band.running && g_band.role == 0) wfs_child_event(c, event);
}
// On the parent a completed request frees the way for the next command, so the scheduler runs
// again at once and works through the waiting aids group by group.
void wfs_handler_completed(WfsContext* c, u8 type) {
    if (c != wfs_context() || !g_band.running) return;
    if (g_band.role == 0) wfs_child_completed(c, type);
    else wfs_schedule_commands(c);
}

void wfs_schedule_commands(WfsContext* c) {
    WfsBand& b = g_band;
    // A new command needs both an empty slot and no request in progress. Callers may therefore
    // call this freely after any change; when it is too early, it simply returns and a later event
    // tries again.
    if (!b.running || b.role != 1 || !c->up || c->slot.type || c->request_type) return;
    IrqHeld held;
    const u16 present = static_cast<u16>(~b.left_mask);
    b.served_mask &= present;
    b.waiting_mask &= present;
    b.retell_mask &= present;
    b.ready_mask &= present;
    WfsRequest q{};
    q.type = kWfsCommand;
    q.command_length = 9;
    if (b.size_change_pending) {
        // The size is retold only when each waiting aid is also marked for it, so that one message
        // reaches the whole group.
        if (b.waiting_mask & ~b.retell_mask) return;
        if (!b.retell_mask) {
            b.size_change_pending = 0;
            return;
        }
        WfsCommand retell{kWfsCmdProceed, b.parent_packet, 0, 0};
        wfs_command_put(q.command, retell);
        q.bitmap = b.retell_mask;
        if (wfs_post_request(c, q)) {
            b.waiting_mask = static_cast<u16>(b.waiting_mask & ~b.retell_mask);
            b.retell_mask = 0;
            b.size_change_pending = 0;
        }
        return;
    }
    // An aid can be answered when it waits and either its file is open (ready) or its close was
    // taken (served).
    const u16 answerable = static_cast<u16>(b.waiting_mask & (b.ready_mask | b.served_mask));
    u16 first = 1;
    while (first < kWfsAids && !(answerable & (1u << first))) ++first;
    if (first >= kWfsAids) return;
    const WfsAidRequest& lead = b.requests[first];
    const u8 kind = static_cast<u8>(lead.word & 0xF);
    u16 group = 0;
    // Collects the aids whose kind and second word match the first one's, so that one message
    // answers them all: if aids 2 and 5 opened the same file, both hold its record id and the
    // bitmap is 0x24. Others wait for a later round.
    for (u16 aid = first; aid < kWfsAids; ++aid) {
        if (!(answerable & (1u << aid))) continue;
        const WfsAidRequest& other = b.requests[aid];
        if ((other.word & 0xF) != kind || other.second != lead.second) continue;
        group = static_cast<u16>(group | (1u << aid));
    }
    WfsCommand answer{};
    answer.packet = b.parent_packet;
    answer.length = 1;
    answer.second = lead.second;
    if (kind == kWfsCmdOpenRead) answer.kind = kWfsCmdProceed;
    else if (kind == kWfsCmdClose) answer.kind = kWfsCmdFinished;
    else return;
    wfs_command_put(q.command, answer);
    q.bitmap = group;
    // The bits are cleared only once the request is placed; a refused post leaves them set, and
    // the same group is tried again next time.
    if (!wfs_post_request(c, q)) return;
    b.waiting_mask = static_cast<u16>(b.waiting_mask & ~group);
    b.ready_mask = static_cast<u16>(b.ready_mask & ~group);
    if (kind == kWfsCmdClose) b.served_mask = static_cast<u16>(b.served_mask & ~group);
}

// Acts only when the card's data interrupt is pending but not enabled, a state in which a thread
// waiting for it would not be woken. Enabling it lets the pending interrupt fire. Calls are
// counted in any case, forced wake-ups separately.
void WFSi_ForceWakeupCard() {
    IrqHeld held;
    ++g_band.wakeup_calls;
    const u32 pending = static_cast<u32>(io_read(kRegIf, 4));
    const u32 enabled = static_cast<u32>(io_read(kRegIe, 4));
    if (!(pending & kIrqCardData) || (enabled & kIrqCardData)) return;
    io_write(kRegIe, enabled | kIrqCardData, 4);
    std::fprintf(stderr, "WFSi_ForceWakeupCard() called! (unknown bug has been force-recovered)\n");
    wm_state_word() = 0x80000000u;
    ++g_band.wakeups_forced;
}

// Overwrites both objects without stopping the worker or freeing buffers, so wfs_stop has to come
// first if the system was started.
void wfs_reset_for_tests() {
    g_band = WfsBand{};
    g_own_context = WfsContext{};
}

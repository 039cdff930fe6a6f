// The wireless file system's two roles over the message layer
// (src/wireless/wfs_messages.h): the parent's file server (its file table blob,
// the served-file list, three cached file records and a worker thread) and the
// child's client (the parent's file table mounted as the "rom" archive, game
// reads turned into requests), the card wake-up after a run of block misses,
// and the checks that the server's worker is a console thread the program
// created and ran ("[wm5]") with the exit report.
//
// Start: wfs_start (from the session's start-up wait and the game's
// multiplayer step). Stop: wfs_stop (the session driver's layer drop). State:
// the band below, in host static storage; the message context is the game's
// 0x854-byte object when this build places it, else the band's own copy.
// Main thread only; the worker is a console thread on its fiber. Lists and
// masks change with interrupts disabled.
#pragma once

#include "hal/cartridge/fs_requests.h"
#include "hal/threads/os_thread.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/wireless/wfs_messages.h"
#include "src/wireless/wireless_services.h"
#include "src/wireless/wm_library.h"

inline constexpr u16 kWfsParentPacket = 512;
inline constexpr u16 kWfsChildPacket = 14;
inline constexpr u32 kWfsReadLimit = 1u << 20;
inline constexpr u32 kWfsBlobId = 0x20000;
inline constexpr u32 kWfsCacheBlock = 1024;
inline constexpr u32 kWfsCacheAlign = 512;
inline constexpr int kWfsFileRecords = 3;
inline constexpr u32 kWfsFirstRecordId = 65537;
inline constexpr u32 kWfsWorkerStack = 1024;
inline constexpr u32 kWfsWorkerPriority = 15;
inline constexpr u32 kWfsMissesBeforeWakeup = 60;
inline constexpr u8 kWfsCacheIdle = 3;

// Command kinds (bits 0-3 of the command word).
enum : u8 { kWfsCmdOpenRead = 0, kWfsCmdProceed = 1, kWfsCmdClose = 2, kWfsCmdFinished = 3 };
// Ready states.
enum : u8 { kWfsStopped = 0, kWfsStarting = 1, kWfsReady = 2 };
// File record states.
enum : u8 { kWfsRecordFree = 0, kWfsRecordOpening = 1, kWfsRecordOpen = 2, kWfsRecordClosing = 3 };

// A command as it travels (nine bytes): the command word (kind, bits 8-11 of
// the packet size, length), the second word and the packet size's low byte.
struct WfsCommand {
    u8 kind;
    u16 packet;
    u32 length;
    u32 second;
};
void wfs_command_put(u8 out[9], const WfsCommand& command);
WfsCommand wfs_command_get(const u8 in[9]);

struct WfsFileRecord {
    P32<WfsFileRecord> link;
    WfsServedFile served;
    FsFile file;
    u8 state;
    u8 cache_fill;   // the slot being filled, kWfsCacheIdle when none
    u8 round_robin;
    u8 unused_03;
    u16 users;
    u16 waiting;     // the aids waiting for it
    u32 served_id;   // 65537 + the record's index
    u32 offset, length;
    s32 last_block;  // remembered from the previous block request, -1 none
    s32 cache_offset[3];  // file offset of each slot's window, -1 empty
    u8 cache[3][kWfsCacheBlock];
};

// A child's stored command (per aid).
struct WfsAidRequest {
    u32 word;
    u32 second;
    u8 packet_low;
    u8 stored;
    u16 unused;
};

struct WfsBand {
    // Role and callbacks.
    u8 running;
    u8 role;          // 1 parent, 0 child
    u8 port;
    u8 ready;         // kWfsStopped, kWfsStarting, kWfsReady
    u8 session_role;  // the last role started: 1 parent, 2 child, 0 none (solo)
    u8 unused_0[3];
    WfsReadyCallback ready_callback;
    WfsAllocator allocator;
    void* allocator_argument;
    u16 parent_packet, child_packet;
    u32 read_limit;
    P32<u8> send_buffer;  // kWfsParentPacket bytes from the allocator
    u8 sending;       // a send is in flight
    u8 unused_1[3];
    u64 sends, send_refusals;

    // The file table blob (both roles).
    P32<u8> blob;
    u32 blob_length;
    WfsServedFile blob_entry;

    // Parent.
    WfsFileRecord records[kWfsFileRecords];
    P32<WfsFileRecord> free_list, pending_list, open_list;
    WfsAidRequest requests[kWfsAids];
    u16 served_mask, waiting_mask, retell_mask, ready_mask;
    u16 left_mask;  // aids whose disconnection was told
    u16 unused_4;
    u8 size_change_pending;
    u8 command_in_flight;
    u16 unused_2;
    u32 misses;
    u64 wakeup_calls, wakeups_forced;
    OsThreadRecord worker;
    OsThreadQueue worker_queue;
    u8 worker_created;
    u8 worker_ended;
    u8 worker_entered;
    u8 proof_done;
    u8 layer_was_up;
    u8 unused_5[7];
    alignas(8) u8 worker_stack[kWfsWorkerStack];

    // Child.
    P32<FsFile> current;          // the archive read in progress
    P32<FsArchive> archive;
    u8 mounted;
    u8 unused_3[3];
    P32<u8> block_table;
    u32 block_table_bytes;
    u32 longest_read;
    u8 entry[40];       // the parent's first served-file entry
    u32 last_read_id;   // the file the last read named
};

WfsBand& wfs_band();
WfsContext* wfs_context();

// Start for a role (1 parent, 0 child) on a port; nothing while it runs.
void wfs_start(int role, u8 port, WfsReadyCallback ready, WfsAllocator alloc, void* alloc_argument);
// MP started (the session driver): the parent is ready, the child asks for
// the information; both start sending.
void wfs_mp_started();
// Down: the blob freed, the worker ended, a child's read failed with 5.
void wfs_stop();
// The ready state the game's ready word answers.
u8 wfs_ready_state();

// The port callback (connected, disconnected, received).
void wfs_port_callback(WmPortRecord* record);
// The handlers of the message layer's events and completions.
void wfs_parent_event(WfsContext* c, WfsEvent& event);
void wfs_child_event(WfsContext* c, WfsEvent& event);
void wfs_child_completed(WfsContext* c, u8 type);
// The parent's command scheduler.
void wfs_schedule_commands(WfsContext* c);
void WFSi_ForceWakeupCard();
// The card-data interrupt (IF/IE bit 19).
inline constexpr u32 kIrqCardData = 1u << 19;

// File table blob: its length from the header copy's four table sizes; built
// into a buffer of that length (false when a table does not fit).
u32 wfs_blob_length();
bool wfs_load_file_table(u8* blob, u32 length);
// The received-block table sized for a read of `length` bytes (it only grows).
void wfs_size_block_table(u32 length);
// The child's archive hook and its completion of the archive's request.
s32 wfs_archive_hook(FsFile* request, u32 command);
bool wfs_mount_blob();
void wfs_set_overlay_table(int processor, const u8* table, u32 length);

// The worker's entry routine.
OsThreadEntry* wfs_worker_entry();

// The checks: once from the second processor's turn, and at exit.
void wm5_thread_proof();
void wfs_exit_report();

// Tests only: the band as after a fresh start of the process.
void wfs_reset_for_tests();

// hal/cartridge: the cartridge file system as the host serves it. The catalogue
// of extracted files, the virtual cartridge image, card reads, the game's
// file-system requests and archives, file loading by id and the handle table,
// small system-library pieces and SHA-1. Calls the threads (hal/threads), the
// memory helpers (hal/memory), the boot pieces (hal/boot), the save memory's
// card lock (qvo/backup), the register layer, hosting and host/settings; game
// routines that live with other parts of the game through fs_services.h and
// cart_services.h.
//
// The game's file-system layer: archives that serve files and request records
// that run commands against an archive one at a time, on the caller's thread or
// in the archive's queue. The cartridge is the ROM archive; NARCs mounted in
// memory are others.
#pragma once

#include <cstddef>

#include "hal/cartridge/cart_services.h"
#include "hosting/p32.h"
#include "hosting/types.h"

struct FsArchive;
struct FsFile;

using FsReadFn = s32(FsArchive* archive, void* destination, u32 offset, u32 length);
using FsWriteFn = s32(FsArchive* archive, const void* source, u32 offset, u32 length);
using FsProcFn = s32(FsFile* request, u32 command);
using FsCommandFn = s32(FsFile* request);

// Archive flags.
inline constexpr u32 FS_ARCHIVE_LOADED = 0x02;
inline constexpr u32 FS_ARCHIVE_SUSPENDED = 0x08;
inline constexpr u32 FS_ARCHIVE_RUNNING = 0x10;
inline constexpr u32 FS_ARCHIVE_CANCEL = 0x20;
inline constexpr u32 FS_ARCHIVE_SUSPEND_REQ = 0x40;
inline constexpr u32 FS_ARCHIVE_REFUSING = 0x80;
inline constexpr u32 FS_ARCHIVE_ASYNC_IN_HANDLER = 0x100;
inline constexpr u32 FS_ARCHIVE_SYNC_IN_HANDLER = 0x200;

// Request flags.
inline constexpr u32 FS_FILE_BUSY = 0x01;
inline constexpr u32 FS_FILE_CANCEL = 0x02;
inline constexpr u32 FS_FILE_SYNC = 0x04;
inline constexpr u32 FS_FILE_TAKEN = 0x08;
inline constexpr u32 FS_FILE_IS_FILE = 0x10;
inline constexpr u32 FS_FILE_IS_DIR = 0x20;

enum FsCommand : u32 {
    FS_CMD_READ = 0,
    FS_CMD_WRITE = 1,
    FS_CMD_SEEK_DIR = 2,
    FS_CMD_READ_DIR = 3,
    FS_CMD_FIND_PATH = 4,
    FS_CMD_GET_PATH = 5,
    FS_CMD_OPEN_FAST = 6,
    FS_CMD_OPEN_DIRECT = 7,
    FS_CMD_CLOSE = 8,
    FS_CMD_ACTIVATE = 9,
    FS_CMD_IDLE = 10,
    FS_CMD_NONE = 12,
};

enum FsResult : s32 {
    FS_RESULT_SUCCESS = 0,
    FS_RESULT_FAILURE = 1,
    FS_RESULT_BUSY = 2,
    FS_RESULT_CANCELED = 3,
    FS_RESULT_UNSUPPORTED = 4,
    FS_RESULT_PROC_ASYNC = 6,
    FS_RESULT_PROC_DEFAULT = 7,
    FS_RESULT_PROC_UNKNOWN = 8,
};

struct FsArchive {
    u32 name;                  // up to three characters, packed little-endian
    P32<FsArchive> next;
    P32<FsArchive> prev;
    OsThreadQueue sync_queue;
    u16 pad0;
    OsThreadQueue suspend_queue;
    u16 pad1;
    u32 flags;
    P32<FsFile> list;          // the first queued request (the one in service)
    u32 base;
    u32 fat;
    u32 fat_size;
    u32 fnt;
    u32 fnt_size;
    u32 saved_fat;
    u32 saved_fnt;
    u32 loaded_mem;
    Fn32<FsReadFn> read;
    Fn32<FsWriteFn> write;
    Fn32<FsReadFn> table_read;
    Fn32<FsProcFn> proc;
    u32 proc_mask;

    // The queue steps.
    static s32 Dispatch(FsFile* request, u32 command);
    static FsFile* NextRequest(FsArchive* archive);
    static void RunQueue(FsFile* request);
    static void Enqueue(FsFile* request, FsArchive* archive);
};
static_assert(offsetof(FsArchive, flags) == 0x14);
static_assert(offsetof(FsArchive, fat) == 0x20);
static_assert(offsetof(FsArchive, fat_size) == 0x24);
static_assert(offsetof(FsArchive, fnt) == 0x28);
static_assert(offsetof(FsArchive, fnt_size) == 0x2C);
static_assert(offsetof(FsArchive, read) == 0x3C);
static_assert(sizeof(FsArchive) == 0x50);

// A directory position: archive, directory number (low 12 bits), index of the
// next entry (the running file id while walking), byte position in the archive.
struct FsDirPos {
    P32<FsArchive> archive;
    u16 own_id;
    u16 index;
    u32 pos;
};
static_assert(sizeof(FsDirPos) == 12);

// {archive, file id}: what a path resolves to for a file.
struct FsFileRef {
    P32<FsArchive> archive;
    u32 file_id;
};

struct FsDirEntry {
    FsDirPos pos;  // for a file: archive and file id in the first two words
    u32 is_directory;
    u32 name_length;
    char name[128];
};

struct FsFile {
    P32<FsFile> prev;
    P32<FsFile> next;
    P32<FsArchive> archive;
    u32 flags;
    u32 command;
    s32 result;
    OsThreadQueue queue;
    u16 pad0;
    union {
        struct {
            u32 file_id;
            u32 top;
            u32 bottom;
            u32 position;
        } file;
        struct {
            FsDirPos pos;
            u32 parent;
        } dir;
    };
    u32 args[6];  // the running command's arguments

    static void Init(FsFile* request);
    static bool RunCommand(FsFile* request, u32 command);
    static s32 ReadCore(FsFile* request, void* destination, s32 length, bool asynchronous);
    static s32 Read(FsFile* request, void* destination, s32 length);
    // Moves the read position by `offset` from the start (origin 0), the current
    // position (1) or the end (2), kept inside the file; false for another origin.
    static bool Seek(FsFile* request, s32 offset, u32 origin);
    static bool Wait(FsFile* request);
    static bool ExecuteNow(FsFile* request);
    static void Finish(FsFile* request, s32 result);
    static void Unlink(FsFile* request);
};
static_assert(offsetof(FsFile, file) == 0x1C);
static_assert(sizeof(FsFile) == 0x44);

// The default command table: nine words of the game's data, one per command,
// at this console address on the cartridge (the card command table the
// level bring-up's host-pointer check walks, card_command_table_slots).
extern Fn32<FsCommandFn> fs_default_commands[9];
inline constexpr u32 kCardCommandTableAddress = 0x02086758;

s32 rom_cmd_read(FsFile* request);
s32 rom_cmd_write(FsFile* request);
s32 rom_cmd_open_fast(FsFile* request);
s32 rom_cmd_open_direct(FsFile* request);
s32 rom_cmd_close(FsFile* request);

// The ROM archive record and its three-character name (game data: "rom").
extern FsArchive data_020a8074;
extern char fs_rom_archive_name[4];
// The two separator characters of a full path name (game data: ":/").
extern char fs_path_separator[2];

// Sets up the ROM archive once (registration under fs_rom_archive_name, the
// tables from the header mirror); a failed registration prints a line.
void fs_rom_archive_init(s32 dma_channel);
s32 fs_rom_archive_proc(FsFile* request, u32 command);
s32 fs_rom_archive_read(FsArchive* archive, void* destination, u32 offset, u32 length);
s32 fs_rom_archive_write(FsArchive* archive, const void* source, u32 offset, u32 length);
// The card DMA channel the ROM archive was set up with, and its card lock id.
s32 fs_rom_dma_channel();
s32 fs_rom_lock_id();

// The game's twelve loaded-overlay slots (two groups of six) and the loaded
// overlay-table pointers and lengths per processor (none loaded on the host).
struct FsOverlaySlot {
    u32 overlay_id;
    u32 word1;
    u32 word2;
};
extern FsOverlaySlot fs_loaded_overlays[12];
extern u32 fs_loaded_overlay_table[2];
extern u32 fs_loaded_overlay_table_length[2];
void fs_overlay_unload(u32 overlay_id);

// The shared card lock at 0x027FFFE0 taken and released for ROM access.
s32 fs_card_lock_take(s32 lock_id);
s32 fs_card_lock_release(s32 lock_id);

// Resets every game-side record of the file system (tests only).
void fs_requests_reset_for_tests();

// Small routines of the console's system library that the game calls directly:
// the scene-overlay switch, overlay-table rows and the overlay unload, whole-file
// reads (among them "/BUILDTIME"), the file seek, archive suspend and unload,
// the overlay-table digest, the locks, the debug-console print and its sink,
// the card library's task thread and the wireless library's two words.
#pragma once

#include "hal/cartridge/fs_requests.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "qvo/backup/card_state.h"

// ---- Scene overlays ----
inline constexpr u32 SCENE_OVERLAY_NONE = 0xFFFFFFFF;
// The seven identity records: A, B, C, D, the minigames, the minigames'
// companion and the extra overlay.
extern u32 scene_overlay_records[7];
extern u32 scene_overlay_current;  // an identity address, or SCENE_OVERLAY_NONE
extern bool scene_overlay_extra;
// The game's status halfword (bit 7 is read here).
extern u16 sys_status_halfword;

u32* scene_overlay_token(u32 kind);
u32 scene_overlay_load(u32 kind);
void scene_overlay_commit(u32 kind);

// ---- Overlay rows ----
struct OverlayRow {
    u32 overlay_id;
    u32 load_address;
    u32 size;
    u32 zero_fill_size;
    u32 sinit_start;
    u32 sinit_end;
    u32 file_id;
    u32 reserved;
    u32 processor;  // 0 the main processor, 1 the second
};
static_assert(sizeof(OverlayRow) == 36);

int overlay_row_read(OverlayRow* row, u32 processor, u32 overlay_id);
int overlay_row_read_card(OverlayRow* row, u32 processor, u32 overlay_id);
int overlay_row_read_plain(OverlayRow* row, u32 processor, u32 overlay_id);
int overlay_row_read_card_plain(OverlayRow* row, u32 processor, u32 overlay_id);

// The game's callback list.
struct SysCallbackNode {
    P32<SysCallbackNode> next;
    Fn32<void(void*)> function;
    u32 argument;
};
extern P32<SysCallbackNode> sys_callback_list;

bool overlay_unload(u32 processor, u32 overlay_id);
void overlay_trap_fill(const OverlayRow* row);
void fs_boot_init();
void overlay_slots_reset();

// ---- Whole-file reads ----
bool file_open_span(FsFile* request, FsArchive* archive, u32 top, u32 bottom, u32 file_id);
bool myFS_OpenFileDirect(FsFile* request, FsArchive* archive, u32 top, u32 bottom, u32 file_id);
u32 file_read_by_path(const char* path, void* destination, u32 capacity);
u32 file_read_by_id(const FsFileRef& file, void* destination, u32 capacity);
u32 file_read_open(FsFile* request, void* destination, u32 capacity);
// The game's after-read step: a non-negative byte is passed to its routine and
// set to -1.
extern s8 sys_after_read_byte;
extern Fn32<void(s32)> sys_after_read_routine;
extern char sys_buildtime[32];
void buildtime_read();
int file_seek(FsFile* request, s32 offset, u32 origin);

// ---- Archives and digests ----
bool fs_archive_suspend(FsArchive* archive);
int fs_archive_unload(FsArchive* archive);
// The game's 64-byte digest key.
extern const u8 sys_digest_key[64];
bool overlay_table_digest_ok(const u8 expected[20], const void* table, u32 length);

// ---- Locks ----
struct SysLock {
    u32 word;
    u32 owner;
};
inline constexpr u32 SYS_CARD_LOCK = 0x027FFFE8;
// One exchange: when the lock was free, the callback runs and the owner is
// recorded. Returns the previous lock word (0: taken).
u32 lock_try_by_word(u32 lock_id, SysLock* lock, void (*callback)());
s32 lock_release_by_id(u32 lock_id, SysLock* lock, void (*callback)());
s32 card_lock_try(u32 lock_id);
s32 card_lock_release(u32 lock_id);
u32 lock_owner(const SysLock* lock);
u32 atomic_swap(u32 value, u32* word);
void debug_lock_word_set(u32 value);
u32 debug_lock_word_get();

// ---- Debug console ----
inline constexpr u32 SYS_CONSOLE_TYPE = 0x027FFF74;
inline constexpr u32 SYS_DEBUGGER_AREA = 0x027FFF7C;  // word: the debugger's area
inline constexpr u32 SYS_DEBUG_RING_INDEXES = 144;    // write, then read index (16-bit) in the area
inline constexpr u32 SYS_DEBUG_LOCK_OWNER = 112;
bool console_type_has(u32 mask);
void debug_console_print(const char* format, ...);
// The console sink of the game's formatter: the bytes go into the debugger's
// text ring, two to a halfword; a byte that would make the write index meet the
// read index is dropped.
void debug_console_sink(const char* bytes, u32 length);

// ---- Card library task thread ----
// The task thread's stack and the word that names it while it waits.
extern u8 card_task_stack[1024];
extern P32<OsThreadRecord> card_task_waiting_thread;
void card_task_init();
void card_task_loop(void* argument);
void card_task_on_fifo(u32 tag, u32 data, bool no_handler);

// ---- Wireless words ----
void wm_state_word_set(u32 value);
u32 wm_work_word1_get();
// The wireless library's state word and its work record (null before the
// library has one): game data, with stand-ins in seams/wireless.cpp until the
// game's own data is hosted.
u32& wm_state_word();
u32* wm_work_record();

// qvo/backup: the save memory: the 8 KiB chip image kept in the save file, the
// card's backup access and the game's save blocks. Calls the platform layer
// (files, locks), hosting, host/settings, the card lock of hal/cartridge and the
// fatal stop; the game's threads, mode byte and save block through
// backup_services.h.
//
// The cartridge's 8 KiB save chip, kept as an image in memory that mirrors one
// save file on disk. Every write goes to disk at once through an atomic replace;
// processes that share the file take its lock around every access and read the
// file again when another process changed it.
#pragma once

#include <string>

#include "hosting/types.h"
#include "qvo/backup/card_state.h"

inline constexpr u32 kBackupChipType = 0x00000D01;
inline constexpr u32 kBackupChipSize = 0x2000;
// The longest save wait for another process's lock.
inline constexpr unsigned kBackupLockWaitMs = 5000;

// One row of the card library's save-device table: the device id (its type
// word), its size in bytes, the page-size answer and the device kind.
struct BackupDeviceRow {
    u32 type;
    u32 size;
    u32 page_size;
    u16 kind;
    u16 pad;
};
static_assert(sizeof(BackupDeviceRow) == 16);
// The chip's own row, hosted apart from the cartridge's table: the card
// library's device when the table has no row for the id it asks for.
const BackupDeviceRow& data_port_backup_device();

// The chip's identity as the game asks for it.
struct BackupInfo {
    u32 type;
    u32 size;
};
const BackupInfo& backup_info();

// Works out the save file's path (once): VORNAX_SAVE_PATH, else save/vornax.sav
// in the program's folder (then under VORNAX_ASSET_ROOT, then in ".").
const std::string& backup_file_path();
// Fills the image from the save file on the first call (0xFF when there is no
// usable file).
void backup_image_load();
// Loads when needed and returns the save file's path.
const std::string& backup_save_path();
// Reads the file again and takes its contents when they differ from the image.
void backup_reload_if_changed();

// The save file's cross-process lock, taken with the bounded wait. Takes nest
// within the process (only the outermost one locks the file). True when held;
// only a take that returned true is released.
bool backup_mutex_take();
void backup_mutex_release();
// Holds the lock for the whole of one card lock id's use of the chip.
void backup_hold_for_lock(s32 lock_id);
void backup_release_for_lock(s32 lock_id);

// Changes `length` bytes of the image at `offset` and writes the whole image to
// the save file. False when refused (bounds, no source) or when the bytes did not
// reach the disk; the image keeps them either way.
bool backup_file_write(u32 offset, const void* source, u32 length);
// Writes a change that is still waiting for the lock; true when nothing waits.
bool backup_flush_pending();
bool backup_write_pending();

// The chip's command model: 0 no-op, 2 identify, 6 read, 8 write, 9 verify.
bool backup_card_command(CardState* state, int command);

bool backup_trace_enabled();

// Test hooks: forget everything (image, path, lock, reports) as in a fresh
// process, and shorten the lock wait.
void backup_reset_for_tests();
void backup_set_lock_wait_ms(unsigned ms);

// File loading by id: handles to file ids, the thirteen shared archive slots
// (loaded on demand and dropped again after a single file was taken out), and
// whole files loaded into the game's default heap, decompressed when tagged.
#pragma once

#include "hal/cartridge/cart_services.h"
#include "hal/cartridge/fs_requests.h"
#include "hosting/p32.h"
#include "hosting/types.h"

struct FsArchiveSlot {
    P32<FsArchive> archive;
    P32<Heap> heap;
    u16 first;
    u16 end;                // exclusive
    P32<const char> name;   // registered name, up to three characters (from the game's data)
    P32<const char> path;   // path on the cartridge, beginning with "/"

    static s32 Unload(FsArchiveSlot* slot);
};
static_assert(sizeof(FsArchiveSlot) == 20);

inline constexpr int FS_ARCHIVE_SLOTS = 13;
extern FsArchiveSlot fs_archive_slots[FS_ARCHIVE_SLOTS];
// The slot the last open loaded only for its request, or -1.
extern s8 fs_on_demand_slot;
// The id of the file a shared file pointer is loading.
extern u32 fs_last_requested_file_id;
// The game's handle table: file ids by handle (0: the path did not resolve).
extern P32<u16> ov0_handle_table;
extern u32 ov0_handle_table_count;

// A shared file pointer record: file id, reference count, the loaded data.
struct SharedFilePtr {
    u16 file_id;
    u8 ref_count;
    u8 pad;
    P32<void> data;

    static void LoadData(SharedFilePtr* file);
    // Load, then on the first reference the collision file is checked and its
    // four leading offsets relocated (src/collision/kcl.cpp); later references
    // get the relocated data. Null when nothing loaded or the file was refused
    // (a refused file holds no reference).
    static void* LoadKCL(SharedFilePtr* file);

    // The handle methods of the game code (src/files/shared_file.cpp).
    static SharedFilePtr* Construct(SharedFilePtr* file, u32 id);
    static void* Load(SharedFilePtr* file);
    static void Release(SharedFilePtr* file);
    static void* LoadBMD(SharedFilePtr* file);
    static void* LoadBCA(SharedFilePtr* file);
    static void NoteFileId(SharedFilePtr* file);
    // The id of the handle last loaded, released or destroyed (a word of the
    // image: src/files/shared_file.cpp).
    static u16& lastFileID;
};
static_assert(sizeof(SharedFilePtr) == 8);

u32 handle_to_file_id(u32 handle_or_id);
// A file that cannot be opened stops the program through Crash. A member of an
// archive whose allocation row leaves the archive's images, or of a slot the
// game's data gives no name, is damage in the player's files: refused with
// one line and exit code 2 (file_refusal.h), here and in archive_member_ptr.
bool fs_open_by_id(FsFile* request, u32 file_id);
void* LoadFile(u32 handle_or_id);
void* LoadFileNoWait(u32 handle_or_id);
u32 LoadFileInto(u32 handle, void* destination, u32 maximum);
void* archive_member_ptr(u32 file_id);
void fs_archive_slots_unload_all();
// Gives every slot without a name the registered name the game's data holds for
// it under files.archive_slot_names (start-up, before any archive is loaded);
// one line lists the slots left without one, whose files cannot be loaded.
void fs_archive_slots_bind_names();
void fs_drop_on_demand_archive();
void ov0_handle_table_report(double build_ms);
void cardfs_exit_census(const char* label);


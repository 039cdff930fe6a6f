// File-system routines of the game that live with other parts of its code
// (archive registration and mounting, path lookup, table reads, the whole-file
// reader); the table reads and the request completion are in fs_table_reads.cpp.
#pragma once

#include "hal/cartridge/fs_requests.h"

struct FsArchiveSlot;

// A cursor of a table read: the archive and a byte position in it.
struct FsTableCursor {
    P32<FsArchive> archive;
    u32 position;
};

// Archive records and the list of registered archives (src/scenes/archive_registry.cpp).
// A name is 1 to 3 characters; the list holds at most FS_ARCHIVE_LIST_MAX
// records, and a name of another length, one already listed or a full list is
// refused.
inline constexpr u32 FS_ARCHIVE_LIST_MAX = 32;
void FS_InitArchive(FsArchive* archive);
bool FS_RegisterArchiveName(FsArchive* archive, const char* name, u32 length);
bool FS_LoadArchive(FsArchive* archive, u32 base, u32 fat, u32 fat_size, u32 fnt, u32 fnt_size, FsReadFn* read,
                    FsWriteFn* write);
void FS_ReleaseArchiveName(FsArchive* archive);
FsArchive* FS_FindArchive(const char* name, u32 length);
// The first registered archive, or none; the current archive and directory
// that a relative path starts from.
FsArchive* fs_archive_list_head();
FsArchive* fs_current_archive();
u32 fs_current_directory();
// Finds the path's file (into *file_out) or, given a directory out, its
// directory; false for a path whose archive prefix names no loaded archive.
bool FS_FindPath(FsFile* request, const char* path, FsFileRef* file_out, FsDirPos* directory_out);
bool FS_OpenFileById(FsFile* request, FsArchive* archive, u32 file_id);
bool Fs_OpenByPathChecked(FsFileRef* out, const char* path);
// Reads the slot's archive file into the default heap's tail and mounts it.
bool LoadArchive(FsArchiveSlot* slot);
void FsArchive_SetUserCallback(FsArchive* archive, FsProcFn* callback, u32 mask);
void RunOnce_SystemInit(s32 dma_channel);

// Directory seek and table reads of the name-table commands.
s32 fs_seek_dir(FsFile* request, u32 directory);
s32 fs_table_read(FsTableCursor* cursor, void* destination, u32 length);
// Ends the request in service of an archive (a pending command's completion).
void fs_archive_async_end(FsArchive* archive, s32 result);

// The game's whole-file reader and its relatives.
bool myFS_OpenFileFast(FsFile* request, FsArchive* archive, u32 file_id);
s32 myFS_ReadFile(FsFile* request, void* buffer, s32 length);
bool myFS_CloseFile(FsFile* request);
void* myFS_LoadFile(FsFile* request, bool wait);
void myFS_ReportError(const char* name);
bool myFS_IsLZ77(const void* data);

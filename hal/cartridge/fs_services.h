// File-system routines of the game that live with other parts of its code
// (archive registration and mounting, path lookup, table reads, the whole-file
// reader). Stand-ins that behave as the game's own are in seams/file_system.cpp
// until their owners land.
#pragma once

#include "hal/cartridge/fs_requests.h"

struct FsArchiveSlot;

// A cursor of a table read: the archive and a byte position in it.
struct FsTableCursor {
    P32<FsArchive> archive;
    u32 position;
};

// Archive records and the list of registered archives.
void FS_InitArchive(FsArchive* archive);
bool FS_RegisterArchive(FsArchive* archive, const char* name, u32 length);
bool FS_LoadArchiveTables(FsArchive* archive, u32 base, u32 fat, u32 fat_size, u32 fnt, u32 fnt_size,
                          FsReadFn* read, FsWriteFn* write);
void FS_ReleaseArchive(FsArchive* archive);
FsArchive* FS_FindArchive(const char* name, u32 length);
// The first registered archive (the current one), or none.
FsArchive* fs_archive_list_head();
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

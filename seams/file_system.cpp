// Stand-ins, behaving as the game's own routines, for the file-system pieces
// that live with other parts of the game's code: archive registration and the
// in-memory NARC mount, open by id and by path, the one-time system set-up,
// directory seeks and table reads, and the archive's completion.

#include <cstdio>
#include <cstring>

#include "hal/cartridge/cart_services.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "hosting/static_init.h"
#include "seams/weak.h"

namespace {

FsArchive* g_list = nullptr;

u32 pack_name(const char* name, u32 length) {
    u32 word = 0;
    for (u32 i = 0; i < length && i < 3; ++i) {
        u8 c = u8(name[i]);
        if (c >= 'A' && c <= 'Z') c = u8(c - 'A' + 'a');
        word |= u32(c) << (8 * i);
    }
    return word;
}

// The in-memory archives' read and write: base + offset in 32-bit console
// arithmetic (a table offset below the base wraps back to it).
s32 memory_read(FsArchive* archive, void* destination, u32 offset, u32 length) {
    std::memcpy(destination, p32_widen<const u8>(archive->base + offset), length);
    return FS_RESULT_SUCCESS;
}

s32 memory_write(FsArchive* archive, const void* source, u32 offset, u32 length) {
    std::memcpy(p32_widen<u8>(archive->base + offset), source, length);
    return FS_RESULT_SUCCESS;
}

}  // namespace

WEAK FsArchive* fs_archive_list_head() { return g_list; }

WEAK void FS_InitArchive(FsArchive* archive) { std::memset(archive, 0, sizeof *archive); }

WEAK FsArchive* FS_FindArchive(const char* name, u32 length) {
    u32 word = pack_name(name, length);
    for (FsArchive* a = g_list; a; a = a->next) {
        if (a->name == word) return a;
    }
    return nullptr;
}

WEAK bool FS_RegisterArchive(FsArchive* archive, const char* name, u32 length) {
    if (length < 1 || length > 3 || FS_FindArchive(name, length)) return false;
    archive->next = nullptr;
    archive->prev = nullptr;
    if (!g_list) {
        g_list = archive;
    } else {
        FsArchive* last = g_list;
        while (last->next) last = last->next;
        last->next = archive;
        archive->prev = last;
    }
    archive->name = pack_name(name, length);
    return true;
}

WEAK void FS_ReleaseArchive(FsArchive* archive) {
    if (!archive->name) return;
    if (archive->prev) archive->prev->next = archive->next;
    else if (g_list == archive) g_list = archive->next;
    if (archive->next) archive->next->prev = archive->prev;
    archive->next = nullptr;
    archive->prev = nullptr;
    archive->name = 0;
}

WEAK bool FS_LoadArchiveTables(FsArchive* archive, u32 base, u32 fat, u32 fat_size, u32 fnt, u32 fnt_size,
                               FsReadFn* read, FsWriteFn* write) {
    archive->base = base;
    archive->fat = archive->saved_fat = fat;
    archive->fat_size = fat_size;
    archive->fnt = archive->saved_fnt = fnt;
    archive->fnt_size = fnt_size;
    archive->read = read ? read : memory_read;
    archive->table_read = read ? read : memory_read;
    archive->write = write ? write : memory_write;
    archive->loaded_mem = 0;
    archive->flags |= FS_ARCHIVE_LOADED;
    return true;
}

WEAK bool FS_OpenFileById(FsFile* request, FsArchive* archive, u32 file_id) {
    request->archive = archive;
    request->args[0] = p32_narrow(archive);
    request->args[1] = file_id;
    if (!FsFile::RunCommand(request, FS_CMD_OPEN_FAST)) return false;
    request->flags = (request->flags | FS_FILE_IS_FILE) & ~FS_FILE_IS_DIR;
    return true;
}

WEAK bool Fs_OpenByPathChecked(FsFileRef* out, const char* path) {
    FsArchive* archive = g_list;
    const char* colon = std::strchr(path, ':');
    if (colon && colon - path <= 3) {
        archive = FS_FindArchive(path, u32(colon - path));
        path = colon + 1;
    }
    if (!archive) return false;
    if (*path == '/' || *path == '\\') ++path;
    FsFile request;
    FsFile::Init(&request);
    request.archive = archive;
    FsDirPos root{archive, 0, 0, 0};
    std::memcpy(request.args, &root, sizeof root);
    request.args[3] = p32_narrow(path);
    request.args[4] = 0;
    request.args[5] = p32_narrow(out);
    return FsFile::RunCommand(&request, FS_CMD_FIND_PATH);
}

WEAK s32 fs_seek_dir(FsFile* request, u32 directory) {
    request->flags |= FS_FILE_SYNC;
    FsDirPos pos{request->archive, u16(directory), 0, 0};
    std::memcpy(request->args, &pos, sizeof pos);
    return FsArchive::Dispatch(request, FS_CMD_SEEK_DIR);
}

WEAK s32 fs_table_read(FsTableCursor* cursor, void* destination, u32 length) {
    FsArchive* archive = cursor->archive;
    u32 irq = irq_flag_disable();
    archive->flags |= FS_ARCHIVE_SYNC_IN_HANDLER;
    irq_flag_restore(irq);
    s32 result = archive->table_read(archive, destination, cursor->position, length);
    if (result == FS_RESULT_SUCCESS || result == FS_RESULT_FAILURE) {
        // A failed read stays failed: the caller must not take the
        // destination's bytes for the table's.
        archive->flags &= ~FS_ARCHIVE_SYNC_IN_HANDLER;
    } else if (result == FS_RESULT_PROC_ASYNC) {
        irq = irq_flag_disable();
        while (archive->flags & FS_ARCHIVE_SYNC_IN_HANDLER) OS_SleepThread(&archive->sync_queue);
        irq_flag_restore(irq);
        result = FS_RESULT_SUCCESS;
    }
    cursor->position += length;
    return result;
}

WEAK void fs_archive_async_end(FsArchive* archive, s32 result) {
    FsFile* head = archive->list;
    if (archive->flags & FS_ARCHIVE_ASYNC_IN_HANDLER) {
        archive->flags &= ~FS_ARCHIVE_ASYNC_IN_HANDLER;
        if (head) FsFile::Finish(head, result);
        if (FsFile* next = FsArchive::NextRequest(archive)) FsArchive::RunQueue(next);
    } else {
        u32 irq = irq_flag_disable();
        if (head) head->result = result;
        archive->flags &= ~FS_ARCHIVE_SYNC_IN_HANDLER;
        OS_WakeupThread(&archive->sync_queue);
        irq_flag_restore(irq);
    }
}







WEAK void card_fs_archive_table_seed() {}


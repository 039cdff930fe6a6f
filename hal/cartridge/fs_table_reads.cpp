// The name-table commands' own steps: the directory seek, the FNT and FAT
// reads through the archive's table-read function, and the end of an
// archive's request in service.
#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"

s32 fs_seek_dir(FsFile* request, u32 directory) {
    request->flags |= FS_FILE_SYNC;
    FsDirPos pos{request->archive, u16(directory), 0, 0};
    std::memcpy(request->args, &pos, sizeof pos);
    return FsArchive::Dispatch(request, FS_CMD_SEEK_DIR);
}

s32 fs_table_read(FsTableCursor* cursor, void* destination, u32 length) {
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

void fs_archive_async_end(FsArchive* archive, s32 result) {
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

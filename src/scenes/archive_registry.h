// The game's archive registry: every mounted archive joins one list (the
// cartridge's own root archive first), and a path finds its archive by a
// short name prefix ("ar1:/file") or starts at the current archive.
//
// Start: the list is empty until the file system's start-up registers the
// root archive. Stop: records leave it by FS_ReleaseArchiveName.
// State: fs_archive_list, in the console image. Game thread (the list is
// changed with emulated interrupts disabled).
#pragma once

#include "hal/cartridge/fs_requests.h"
#include "hosting/types.h"

struct FsArchiveList {
    P32<FsArchive> head;
    P32<FsArchive> current;
    u32 current_directory;  // 0 = the current archive's root
};
extern FsArchiveList fs_archive_list;

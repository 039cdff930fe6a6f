// The scenes' archives: a NARC image read whole into a heap block and mounted
// under a short name, the thirteen shared archive slots that serve file ids
// from 0x8000 up, and the language archives every scene and the level boot
// load before their localised graphics. The registry that mounted archives
// join and the commands that read them are the file system's
// (hal/cartridge/fs_services.h); the image's checks are the host NARC reader's
// (narc_parse).
//
// Start: every slot empty. Stop: a slot is emptied by FsArchiveSlot::Unload.
// State: the slots are hal/cartridge's table (fs_archive_slots). Game thread.
#pragma once

#include <cstddef>

#include "hal/cartridge/fs_requests.h"
#include "hosting/types.h"

struct Heap;
struct FsArchiveSlot;

// 1 to 3 characters packed into a word, first in the low byte, A-Z folded to
// lower case; 0 for an empty or longer name.
u32 FS_PackArchiveName(const char* name, u32 length);

// The magic, byte-order mark and version of a NARC image of `size` bytes.
bool IsNarcHeader(const u8* image, std::size_t size);

// A mounted archive block: the archive record, the three words beside it, then
// the image from byte 96.
struct MountedArchive {
    FsArchive record;
    P32<const u8> image;
    P32<const u8> fat_block;
    P32<const u8> images;
    u32 pad;
};
static_assert(sizeof(MountedArchive) == 96);
inline constexpr u32 kMountedImageOffset = 96;

// Mounts the image (`size` bytes; a mounted block's own lies at `block` + 96)
// under `name`: false, with *why set, for an image the host NARC reader refuses
// or a name already registered.
bool MountNarcArchive(MountedArchive* block, const char* name, const u8* image, std::size_t size, const char** why);
// Opens the path (a missing archive stops the program), reads it into a block
// of the heap and mounts it. A damaged image (one the host NARC reader refuses,
// or a member's allocation row outside the images) is the player's extraction
// or a mod's file: refused with one line and exit code 2 (file_refusal.h).
// Null (the block freed, one line naming the path) when there is no room or the
// name is registered already.
MountedArchive* MountArchiveFile(const char* name, const char* path, Heap* heap);
// LoadArchive (hal/cartridge/fs_services.h) is the slot's mount by this path.
// Slot 6, then the language's slot (2 -> 9, 3 -> 10, 4 -> 11, 5 -> 12, else 8).
void LoadLanguageArchives();
// The slot that language byte serves.
int language_archive_slot(u8 language);

/*
 * Reads a NARC file whole into one heap block, checks it and registers it with the file system.
 * LoadArchive is the way in for a slot: it returns at once if the slot is filled, otherwise
 * MountArchiveFile opens, reads and checks the file and MountNarcArchive fills the record at the
 * head of the block. That record refers to the image behind it, so the block must live as long as
 * the archive is mounted. A mount that returns nothing leaves the slot empty, and a later call
 * tries again.
 */
#include "src/scenes/scene_archives.h"

#include <cstdio>
#include <cstring>

#include "hal/cartridge/file_refusal.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "src/framework/heap.h"

namespace {

u16 le16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

}  // namespace

// "ARC" and "arc" both pack to 0x00637261. Three characters fill at most 24 bits.
u32 FS_PackArchiveName(const char* name, u32 length) {
    if (length == 0 || length > 3) return 0;
    u32 word = 0;
    for (u32 i = 0; i < length; ++i) {
        u8 c = static_cast<u8>(name[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<u8>(c + 32);
        word |= static_cast<u32>(c) << (8 * i);
    }
    return word;
}

bool IsNarcHeader(const u8* image, std::size_t size) {
    // The size test comes first so that a shorter image is not read past its end.
    return size >= 16 && std::memcmp(image, "NARC", 4) == 0 && le16(image + 4) == 0xFFFE && le16(image + 6) == 0x0100;
}

namespace {

// What keeps a NARC image from being mounted, written into `problem`; false
// when it can be: the host NARC reader's checks, then every member's span
// inside the images, so that the reads the mounted archive serves stay inside
// the block. `why` is the reader's short reason.
bool narc_damaged(const u8* image, std::size_t size, const char** why, char* problem, std::size_t capacity) {
    if (!IsNarcHeader(image, size)) {
        *why = "not a NARC (magic, byte order or version)";
        std::snprintf(problem, capacity, "is no archive the game can mount: %s", *why);
        return true;
    }
    NarcView view;
    if (!narc_parse(image, size, view, why)) {
        std::snprintf(problem, capacity, "is a damaged archive: %s", *why);
        return true;
    }
    // Stops at the first bad member, which is the one the message names. A row is 8 bytes: the
    // start and end of the member, low byte first.
    for (u32 m = 0; m < view.count; ++m) {
        const u8* data;
        u32 member_size;
        if (narc_member(view, m, &data, &member_size, why)) continue;
        const u8* row = view.fat + m * 8;
        std::snprintf(problem, capacity,
                      "is a damaged archive: the allocation row of member %u (%#x..%#x) lies outside its %u bytes of "
                      "member images",
                      m, u32(row[0] | row[1] << 8 | row[2] << 16 | u32(row[3]) << 24),
                      u32(row[4] | row[5] << 8 | row[6] << 16 | u32(row[7]) << 24), view.image_size);
        return true;
    }
    return false;
}

}  // namespace

bool MountNarcArchive(MountedArchive* block, const char* name, const u8* image, std::size_t size, const char** why) {
    char problem[192];
    // Callers may bring an image of their own, so the check is made here too; only the short
    // reason reaches them. Having passed it, the parse below needs no test of its result.
    if (narc_damaged(image, size, why, problem, sizeof problem)) return false;
    NarcView view;
    narc_parse(image, size, view, why);
    FS_InitArchive(&block->record);
    block->image = image;
    // The rows follow a 12-byte block header of magic, size and count, so this steps back to the
    // start of that block.
    block->fat_block = view.fat - 12;
    block->images = view.images;
    // Bounded at 4, one past the longest name FS_PackArchiveName accepts, so an overlong name
    // keeps a length that is refused there.
    const u32 length = static_cast<u32>(strnlen(name, 4));
    if (!FS_RegisterArchiveName(&block->record, name, length)) {
        *why = "an archive of that name is already registered";
        return false;
    }
    // Member offsets count from the images, so that is the base. The two tables lie before it in
    // the file and their differences wrap: rows at 0x1C with images at 0x1000 give 0xFFFFF01C, and
    // adding the base returns to 0x1C.
    const u32 base = p32_narrow(view.images);
    FS_LoadArchive(&block->record, base, p32_narrow(view.fat) - base, view.count * 8, p32_narrow(view.fnt) - base,
                   view.fnt_size, nullptr, nullptr);
    return true;
}

MountedArchive* MountArchiveFile(const char* name, const char* path, Heap* heap) {
    FsFileRef ref{};
    FsFile request;
    FsFile::Init(&request);
    if (!Fs_OpenByPathChecked(&ref, path) || !FS_OpenFileById(&request, ref.archive, ref.file_id)) {
        myFS_ReportError("FS_OpenFile");
        std::fprintf(stderr, "[cardfs] %s cannot be opened\n", path);
        Crash();
    }
    const u32 length = request.file.bottom > request.file.top ? request.file.bottom - request.file.top : 0;
    // The image is rounded up to 16 bytes behind the 96-byte head: 100 bytes take 112 + 96 = 208.
    auto* block = static_cast<MountedArchive*>(Memory::AllocFromHeap(((length + 15) & ~15u) + kMountedImageOffset, -16, heap));
    if (!block) {
        myFS_CloseFile(&request);
        std::fprintf(stderr, "[cardfs] %s: no room for its %u bytes; the archive is not mounted\n", path, length);
        return nullptr;
    }
    // A short read is refused by the reader itself; a damaged image is the
    // player's extraction or a mod's file, refused before anything mounts.
    const u8* image = reinterpret_cast<const u8*>(block) + kMountedImageOffset;
    const s32 read = myFS_ReadFile(&request, reinterpret_cast<u8*>(block) + kMountedImageOffset, static_cast<s32>(length));
    const char* why = "it was not read whole";
    char problem[192];
    // Only a complete read is judged for damage; a short one goes to the milder branch below.
    if (read == static_cast<s32>(length) && narc_damaged(image, length, &why, problem, sizeof problem)) {
        // The id is copied out before the request is closed. The refusal must not return, since
        // the block is already freed and the code below would use it.
        const u32 file_id = request.file.file_id;
        myFS_CloseFile(&request);
        Memory::FreeToHeap(block, heap);
        game_file_refuse(file_id, problem);
    }
    // The length is compared first, so a short read keeps the reason set above and nothing is
    // mounted from a partial image.
    if (read != static_cast<s32>(length) || !MountNarcArchive(block, name, image, length, &why)) {
        std::fprintf(stderr, "[cardfs] %s: %s; the archive is not mounted\n", path, why);
        Memory::FreeToHeap(block, heap);
        block = nullptr;
    }
    // The archive is served from the heap copy, so the file is closed after success as well.
    myFS_CloseFile(&request);
    return block;
}

bool LoadArchive(FsArchiveSlot* slot) {
    if (slot->archive) return true;
    if (!slot->path || !slot->name) return false;
    Heap* heap = static_cast<Heap*>(Memory::default_heap());
    slot->heap = heap;
    MountedArchive* block = MountArchiveFile(slot->name, slot->path, heap);
    // The record is the block's first member, so this address is also the block's own.
    slot->archive = block ? &block->record : nullptr;
    if (!block) slot->heap = nullptr;
    return block != nullptr;
}

// Languages 0, 1 and above 5 share slot 8, the same fallback as language_file in the game over
// scene.
int language_archive_slot(u8 language) {
    switch (language) {
        case 2: return 9;
        case 3: return 10;
        case 4: return 11;
        case 5: return 12;
        default: return 8;
    }
}

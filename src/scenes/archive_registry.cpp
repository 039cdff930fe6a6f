#include "src/scenes/archive_registry.h"

#include <cstdio>
#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "hal/threads/boot2_thread.h"
#include "hosting/image_band.h"
#include "src/scenes/scene_archives.h"

VX_IMAGE_BAND_VARIABLE(fs_archive_list, 16);

namespace {

// The mounted archives' default read and write: base + position in 32-bit
// console arithmetic (a table offset below the base wraps back to it).
s32 memory_read(FsArchive* archive, void* destination, u32 position, u32 length) {
    std::memcpy(destination, p32_widen<const u8>(archive->base + position), length);
    return FS_RESULT_SUCCESS;
}

s32 memory_write(FsArchive* archive, const void* source, u32 position, u32 length) {
    std::memcpy(p32_widen<u8>(archive->base + position), source, length);
    return FS_RESULT_SUCCESS;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

FsArchive* fs_archive_list_head() { return fs_archive_list.head; }
FsArchive* fs_current_archive() { return fs_archive_list.current; }
u32 fs_current_directory() { return fs_archive_list.current_directory; }

void FS_InitArchive(FsArchive* archive) { std::memset(archive, 0, sizeof *archive); }

FsArchive* FS_FindArchive(const char* name, u32 length) {
    const u32 word = FS_PackArchiveName(name, length);
    if (word == 0) return nullptr;
    u32 walked = 0;
    for (FsArchive* a = fs_archive_list.head; a && walked < FS_ARCHIVE_LIST_MAX; a = a->next, ++walked) {
        if (a->name == word) return a;
    }
    return nullptr;
}

bool FS_RegisterArchiveName(FsArchive* archive, const char* name, u32 length) {
    // A name that packs to nothing could never be found or released.
    const u32 word = FS_PackArchiveName(name, length);
    if (word == 0) return false;
    const u32 irq = irq_flag_disable();
    FsArchive* tail = nullptr;
    u32 listed = 0;
    bool listed_already = false;
    for (FsArchive* a = fs_archive_list.head; a && listed < FS_ARCHIVE_LIST_MAX; a = a->next, ++listed) {
        if (a->name == word || a == archive) {
            listed_already = true;
            break;
        }
        tail = a;
    }
    if (listed_already || listed == FS_ARCHIVE_LIST_MAX) {
        irq_flag_restore(irq);
        if (!listed_already) {
            std::fprintf(stderr, "[cardfs] the archive list is full (%u archives); \"%.*s\" is not registered\n",
                         FS_ARCHIVE_LIST_MAX, int(length), name);
        }
        return false;
    }
    archive->next = nullptr;
    archive->prev = tail;
    if (tail) {
        tail->next = archive;
    } else {
        fs_archive_list.head = archive;
        fs_archive_list.current = archive;
        fs_archive_list.current_directory = 0;
    }
    archive->name = word;
    irq_flag_restore(irq);
    return true;
}

void FS_ReleaseArchiveName(FsArchive* archive) {
    if (archive->name == 0) return;
    const u32 irq = irq_flag_disable();
    FsArchive* prev = archive->prev;
    FsArchive* next = archive->next;
    if (prev) prev->next = next;
    else if (fs_archive_list.head.get() == archive) fs_archive_list.head = next;
    if (next) next->prev = prev;
    archive->next = nullptr;
    archive->prev = nullptr;
    archive->name = 0;
    if (fs_archive_list.current.get() == archive) {
        fs_archive_list.current = fs_archive_list.head;
        fs_archive_list.current_directory = 0;
    }
    irq_flag_restore(irq);
}

bool FS_LoadArchive(FsArchive* archive, u32 base, u32 fat, u32 fat_size, u32 fnt, u32 fnt_size, FsReadFn* read,
                    FsWriteFn* write) {
    archive->base = base;
    archive->fat = archive->saved_fat = fat;
    archive->fat_size = fat_size;
    archive->fnt = archive->saved_fnt = fnt;
    archive->fnt_size = fnt_size;
    archive->loaded_mem = 0;
    archive->read = read ? read : memory_read;
    archive->write = write ? write : memory_write;
    archive->table_read = archive->read;
    archive->flags |= FS_ARCHIVE_LOADED;
    return true;
}

bool FS_FindPath(FsFile* request, const char* path, FsFileRef* file_out, FsDirPos* directory_out) {
    FsArchive* archive = fs_archive_list.current;
    u32 directory = fs_archive_list.current_directory;
    if (is_separator(path[0])) {
        directory = 0;
        ++path;
    } else {
        // An archive prefix is 1 to 3 characters before a ':' among the first four.
        for (u32 i = 0; i < 4; ++i) {
            const char c = path[i];
            if (c == 0 || is_separator(c)) break;
            if (c != ':') continue;
            FsArchive* named = FS_FindArchive(path, i);
            if (!named || !(named->flags & FS_ARCHIVE_LOADED)) return false;
            archive = named;
            directory = 0;
            path += i + 1;
            if (is_separator(*path)) ++path;
            break;
        }
    }
    if (!archive) return false;
    request->archive = archive;
    const FsDirPos start{archive, u16(directory), 0, 0};
    std::memcpy(request->args, &start, sizeof start);
    request->args[3] = p32_narrow(path);
    request->args[4] = directory_out ? 1 : 0;
    request->args[5] = directory_out ? p32_narrow(directory_out) : p32_narrow(file_out);
    return FsFile::RunCommand(request, FS_CMD_FIND_PATH);
}

bool Fs_OpenByPathChecked(FsFileRef* out, const char* path) {
    FsFile request;
    FsFile::Init(&request);
    return FS_FindPath(&request, path, out, nullptr);
}

bool FS_OpenFileById(FsFile* request, FsArchive* archive, u32 file_id) {
    if (!archive) return false;
    request->archive = archive;
    request->args[0] = p32_narrow(archive);
    request->args[1] = file_id;
    if (!FsFile::RunCommand(request, FS_CMD_OPEN_FAST)) return false;
    request->flags = (request->flags | FS_FILE_IS_FILE) & ~FS_FILE_IS_DIR;
    return true;
}

// The sound library's open of the game's sound archive through the console file
// system: the SDAT header into the record, then its INFO and FAT blocks (and its
// symbol block when asked) into named blocks of the sound heap. The file is
// outside input: every block must lie inside the file, else the open is refused
// with one line and the record keeps no block.
#include <cstdio>

#include "hal/cartridge/fs_services.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"

namespace {

constexpr u32 kSdatHeaderBytes = 48;
constexpr u32 kSdatHeaderSymbolOffset = 16;
constexpr u32 kSdatHeaderSymbolSize = 20;

struct SdatBlock {
    const char* name;
    u32 offset_word;
    u32 size_word;
};

// Reads the header's block into a new named block of the heap; null (with the
// line) when the block lies outside the file, the heap has no room or the read
// comes up short.
u8* load_block(SdatArchive* record, SndHeap* heap, const SdatBlock& block, u32 file_length, const char* path) {
    const u32 offset = sdat_rd32(record->header, block.offset_word);
    const u32 size = sdat_rd32(record->header, block.size_word);
    if (size == 0 || offset > file_length || size > file_length - offset) {
        std::fprintf(stderr, "[snd] %s: its %s block (+0x%x, %u bytes) lies outside the file's %u bytes; not opened\n", path,
                     block.name, offset, size, file_length);
        return nullptr;
    }
    u8* copy = static_cast<u8*>(SndHeap_AllocNamedBlock(heap, size, nullptr, record, 0));
    if (!copy) {
        std::fprintf(stderr, "[snd] %s: the sound heap has no room for its %u-byte %s block; not opened\n", path, size,
                     block.name);
        return nullptr;
    }
    if (!FsFile::Seek(&record->file, static_cast<s32>(offset), 0) ||
        FsFile::Read(&record->file, copy, static_cast<s32>(size)) != static_cast<s32>(size)) {
        std::fprintf(stderr, "[snd] %s: its %s block could not be read; not opened\n", path, block.name);
        return nullptr;
    }
    return copy;
}

}  // namespace

int SndArc_Open(SdatArchive* record, const char* path, SndHeap* heap, int load_symbols) {
    record->info = nullptr;
    record->fat = nullptr;
    record->file_block = nullptr;
    FsFile::Init(&record->file);
    FsFileRef ref{};
    if (!path || !Fs_OpenByPathChecked(&ref, path) || !FS_OpenFileById(&record->file, ref.archive, ref.file_id)) {
        std::fprintf(stderr, "[snd] the sound archive %s cannot be opened\n", path ? path : "(no path)");
        return 0;
    }
    const u32 length = record->file.file.bottom > record->file.file.top ? record->file.file.bottom - record->file.file.top : 0;
    if (length < kSdatHeaderBytes ||
        FsFile::Read(&record->file, record->header, kSdatHeaderBytes) != static_cast<s32>(kSdatHeaderBytes)) {
        std::fprintf(stderr, "[snd] %s: %u bytes, too short for its %u-byte header; not opened\n", path, length,
                     kSdatHeaderBytes);
        myFS_CloseFile(&record->file);
        return 0;
    }
    if (heap) {
        u8* info = load_block(record, heap, {"INFO", kSdatHeaderInfoOffset, kSdatHeaderInfoSize}, length, path);
        u8* fat = info ? load_block(record, heap, {"FAT", kSdatHeaderFatOffset, kSdatHeaderFatSize}, length, path) : nullptr;
        const bool symbols_ok =
            !load_symbols || load_block(record, heap, {"SYMB", kSdatHeaderSymbolOffset, kSdatHeaderSymbolSize}, length, path);
        if (!info || !fat || !symbols_ok) {
            myFS_CloseFile(&record->file);
            return 0;
        }
        record->info = info;
        record->fat = fat;
    }
    SndArc_SetCurrent(record);
    return 1;
}

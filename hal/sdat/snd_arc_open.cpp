// The sound library's set-up of the game's sound archive through the console
// file system: SndArc_Init opens the file, reads the SDAT's header into the
// record and makes it current; SndArc_LoadBlocks puts its INFO and FAT blocks
// (and its symbol block when asked) into named blocks of the sound heap, whose
// release clears the record's pointer to them. The file is outside input:
// every block must lie inside the file, else no block is loaded and the load
// is refused with one line.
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
    P32<u8> SdatArchive::*pointer;
    SndReleaseFn* release;
};

// Each block's release clears the owner's pointer while it still names it.
void release_info(void* data, u32, void* owner, u32) {
    auto* record = static_cast<SdatArchive*>(owner);
    if (record && record->info.get() == data) record->info = nullptr;
}
void release_fat(void* data, u32, void* owner, u32) {
    auto* record = static_cast<SdatArchive*>(owner);
    if (record && record->fat.get() == data) record->fat = nullptr;
}
void release_symbols(void* data, u32, void* owner, u32) {
    auto* record = static_cast<SdatArchive*>(owner);
    if (record && record->file_block.get() == data) record->file_block = nullptr;
}

// The game's record keeps its symbol block where the host's reader keeps the
// FILE block.
constexpr SdatBlock kInfo{"INFO", kSdatHeaderInfoOffset, kSdatHeaderInfoSize, &SdatArchive::info, &release_info};
constexpr SdatBlock kFat{"FAT", kSdatHeaderFatOffset, kSdatHeaderFatSize, &SdatArchive::fat, &release_fat};
constexpr SdatBlock kSymbols{"SYMB", kSdatHeaderSymbolOffset, kSdatHeaderSymbolSize, &SdatArchive::file_block,
                             &release_symbols};

u32 file_length(const SdatArchive* record) {
    const FsFile& f = record->file;
    return f.file.bottom > f.file.top ? f.file.bottom - f.file.top : 0;
}

bool block_inside(const SdatArchive* record, const SdatBlock& block, u32 length) {
    const u32 offset = sdat_rd32(record->header, block.offset_word);
    const u32 size = sdat_rd32(record->header, block.size_word);
    if (size != 0 && offset <= length && size <= length - offset) return true;
    std::fprintf(stderr, "[snd] the sound archive's %s block (+0x%x, %u bytes) lies outside the file's %u bytes; not loaded\n",
                 block.name, offset, size, length);
    return false;
}

bool read_block(SdatArchive* record, const SdatBlock& block) {
    const u32 offset = sdat_rd32(record->header, block.offset_word);
    const u32 size = sdat_rd32(record->header, block.size_word);
    u8* copy = (record->*block.pointer).get();
    if (FsFile::Seek(&record->file, static_cast<s32>(offset), 0) &&
        FsFile::Read(&record->file, copy, static_cast<s32>(size)) == static_cast<s32>(size))
        return true;
    std::fprintf(stderr, "[snd] the sound archive's %s block could not be read\n", block.name);
    return false;
}

}  // namespace

int SndArc_LoadBlocks(SdatArchive* record, SndHeap* heap, int with_symbols) {
    const u32 length = file_length(record);
    const bool symbols = with_symbols && sdat_rd32(record->header, kSdatHeaderSymbolSize) != 0;
    if (!block_inside(record, kInfo, length) || !block_inside(record, kFat, length) ||
        (symbols && !block_inside(record, kSymbols, length)))
        return 0;
    const SdatBlock* blocks[3] = {&kInfo, &kFat, symbols ? &kSymbols : nullptr};
    for (const SdatBlock* block : blocks) {
        if (!block) continue;
        const u32 size = sdat_rd32(record->header, block->size_word);
        void* copy = SndHeap_AllocNamedBlock(heap, size, block->release, record, 0);
        if (!copy) {
            std::fprintf(stderr, "[snd] the sound heap has no room for the sound archive's %u-byte %s block\n", size,
                         block->name);
            return 0;
        }
        record->*block->pointer = static_cast<u8*>(copy);
    }
    for (const SdatBlock* block : blocks) {
        if (!block || read_block(record, *block)) continue;
        // A block that was not read is no copy of the file: the record lets go
        // of every block (they stay in the heap until it is released).
        record->info = nullptr;
        record->fat = nullptr;
        record->file_block = nullptr;
        return 0;
    }
    return 1;
}

void SndArc_Init(SdatArchive* record, const char* path, SndHeap* heap, int with_symbols) {
    record->info = nullptr;
    record->fat = nullptr;
    record->file_block = nullptr;
    FsFileRef ref{};
    const bool found = path && Fs_OpenByPathChecked(&ref, path);
    FsFile::Init(&record->file);
    if (!found || !FS_OpenFileById(&record->file, ref.archive, ref.file_id)) {
        std::fprintf(stderr, "[snd] the sound archive %s cannot be opened\n", path ? path : "(no path)");
    } else if (file_length(record) < kSdatHeaderBytes ||
               FsFile::Read(&record->file, record->header, kSdatHeaderBytes) != static_cast<s32>(kSdatHeaderBytes)) {
        std::fprintf(stderr, "[snd] %s: %u bytes, too short for its %u-byte header\n", path, file_length(record),
                     kSdatHeaderBytes);
    } else if (heap) {
        SndArc_LoadBlocks(record, heap, with_symbols);
    }
    SndArc_SetCurrent(record);
}

// The bytes of a cartridge file: loaded into a host buffer (a tagged file
// decoded), decoded into a destination with its room given, and the room of a
// console destination. Apart from the loads into the consoles' memory
// (file_loads.cpp), so that a test's doubles of those leave these in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/display/display_helpers.h"
#include "platform/low_arena.h"
#include "src/twod/file_loads.h"

namespace {

struct Range {
    u32 begin, end;
};
constexpr Range kConsoleRanges[] = {
    {0x02000000, 0x02400000},  // main memory
    {0x05000000, 0x05000800},  // palettes
    {0x06000000, 0x06080000},  // main engine backgrounds
    {0x06200000, 0x06220000},  // sub engine backgrounds
    {0x06400000, 0x06440000},  // main engine sprites
    {0x06600000, 0x06620000},  // sub engine sprites
    {0x06800000, 0x068A4000},  // the LCDC view of every bank
    {0x07000000, 0x07000800},  // sprite attributes
};

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

}  // namespace

LoadedFile::~LoadedFile() { low_free(data); }

u32 console_room(const void* destination) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(destination);
    for (const Range& r : kConsoleRanges)
        if (a >= r.begin && a < r.end) return static_cast<u32>(r.end - a);
    return 0;
}

bool load_file_if_present(u32 file_id, LoadedFile& out, bool decode_tagged) {
    low_free(out.data);
    out.data = nullptr;
    out.size = 0;
    FsFile request;
    FsFile::Init(&request);
    bool opened;
    if (file_id >= 0x8000) {
        // A file of a slot that cannot be mounted is not there.
        int index = -1;
        for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i)
            if (file_id >= fs_archive_slots[i].first && file_id < fs_archive_slots[i].end) index = i;
        if (index < 0) return false;
        FsArchiveSlot& slot = fs_archive_slots[index];
        if (!slot.archive) {
            if (!LoadArchive(&slot)) return false;
            fs_on_demand_slot = static_cast<s8>(index);
        }
        opened = archive_member_ptr(file_id) && fs_open_by_id(&request, file_id);
    } else {
        opened = FS_OpenFileById(&request, &data_020a8074, file_id);
    }
    if (!opened) fs_drop_on_demand_archive();
    if (!opened) return false;
    const u32 size = request.file.bottom > request.file.top ? request.file.bottom - request.file.top : 0;
    // The file system's records hold 32-bit addresses: the buffer lies low.
    u8* raw = static_cast<u8*>(low_alloc(size ? size : 1, 16, "a loaded file"));
    const s32 read = raw ? FsFile::Read(&request, raw, static_cast<s32>(size)) : -1;
    myFS_CloseFile(&request);
    fs_drop_on_demand_archive();
    if (read < 0 || static_cast<u32>(read) != size) {
        low_free(raw);
        return false;
    }
    if (decode_tagged && size >= 4 && std::memcmp(raw, "LZ77", 4) == 0) {
        FileBytes decoded;
        const bool ok = lz77_unwrap(raw, size, decoded);
        low_free(raw);
        if (!ok) {
            std::fprintf(stderr, "[2d] file 0x%x: its LZ77 wrapper is damaged; not loaded\n", file_id);
            return false;
        }
        out.data = static_cast<u8*>(low_alloc(decoded.size ? decoded.size : 1, 16, "a loaded file"));
        if (decoded.size) std::memcpy(out.data, decoded.data, decoded.size);
        out.size = static_cast<u32>(decoded.size);
        return true;
    }
    out.data = raw;
    out.size = size;
    return true;
}

u32 uncompress_into(u32 file_id, const u8* data, u32 size, void* destination, u32 room) {
    if (size < 4) {
        std::fprintf(stderr, "[2d] file 0x%x is too short for a compressed stream; not loaded\n", file_id);
        return 0;
    }
    const u32 claimed = le32(data) >> 8;
    if (claimed > room) {
        std::fprintf(stderr, "[2d] file 0x%x claims %u bytes, more than the %u bytes of room at its destination; not loaded\n",
                     file_id, claimed, room);
        return 0;
    }
    std::unique_ptr<u8[]> decoded(new u8[claimed ? claimed : 1]);
    const char* error = nullptr;
    const std::size_t n = lz77_decode(data, size, decoded.get(), claimed, &error);
    if (error || n != claimed) {
        std::fprintf(stderr, "[2d] file 0x%x ends before the %u bytes it claims (%zu decoded: %s); not loaded\n", file_id,
                     claimed, n, error ? error : "short");
        return 0;
    }
    std::memcpy(destination, decoded.get(), claimed);
    return claimed;
}

u32 LoadFileAndUncompress(u32 file_id, void* destination, u32 room) {
    LoadedFile file;
    if (!load_file_if_present(file_id, file, true)) return 0;
    return uncompress_into(file_id, file.data, file.size, destination, room);
}


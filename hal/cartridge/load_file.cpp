#include "hal/cartridge/load_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "hal/cartridge/file_refusal.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sys_lib.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"

// The shared archives' slots, the on-demand slot, the last file asked for and
// overlay 0's handle table: the world's, so they live in the image.
VX_IMAGE_BAND_VARIABLE(fs_archive_slots, 272);
VX_IMAGE_BAND_VARIABLE(fs_on_demand_slot, 16);
VX_IMAGE_BAND_VARIABLE(fs_last_requested_file_id, 16);
VX_IMAGE_BAND_VARIABLE(ov0_handle_table, 16);
VX_IMAGE_BAND_VARIABLE(ov0_handle_table_count, 16);

namespace {

// The id ranges and cartridge paths of the thirteen shared archives; their
// registered names come with the game's data (fs_archive_slots_bind_names).
// Set before main.
VX_IMAGE_BAND_START(archive_slots_start) {
    const FsArchiveSlot slots[FS_ARCHIVE_SLOTS] = {
        {nullptr, nullptr, 0x8000, 0x80C6, nullptr, "/ARCHIVE/arc0.narc"},
        {nullptr, nullptr, 0x8400, 0x8427, nullptr, "/ARCHIVE/en1.narc"},
        {nullptr, nullptr, 0x8800, 0x8805, nullptr, "/ARCHIVE/vs1.narc"},
        {nullptr, nullptr, 0x8C00, 0x8C05, nullptr, "/ARCHIVE/vs2.narc"},
        {nullptr, nullptr, 0x9000, 0x9005, nullptr, "/ARCHIVE/vs3.narc"},
        {nullptr, nullptr, 0x9400, 0x9405, nullptr, "/ARCHIVE/vs4.narc"},
        {nullptr, nullptr, 0x9800, 0x9810, nullptr, "/ARCHIVE/c2d.narc"},
        {nullptr, nullptr, 0x9C00, 0x9C11, nullptr, "/ARCHIVE/ar1.narc"},
        {nullptr, nullptr, 0xA000, 0xA010, nullptr, "/ARCHIVE/cee.narc"},
        {nullptr, nullptr, 0xA400, 0xA410, nullptr, "/ARCHIVE/cef.narc"},
        {nullptr, nullptr, 0xA800, 0xA810, nullptr, "/ARCHIVE/ceg.narc"},
        {nullptr, nullptr, 0xAC00, 0xAC10, nullptr, "/ARCHIVE/cei.narc"},
        {nullptr, nullptr, 0xB000, 0xB010, nullptr, "/ARCHIVE/ces.narc"},
    };
    std::copy(std::begin(slots), std::end(slots), fs_archive_slots);
    fs_on_demand_slot = -1;
}

}  // namespace

namespace {

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

int slot_for_id(u32 file_id) {
    for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) {
        if (file_id >= fs_archive_slots[i].first && file_id < fs_archive_slots[i].end) return i;
    }
    return -1;
}

// The slot's archive, loaded on demand (and then remembered as such). A slot
// the game's data gives no name cannot be mounted: the game's data is the
// player's extraction, so the file asked for is refused. An archive that cannot
// be mounted for want of room stops the program.
FsArchive* slot_archive(int index, u32 file_id) {
    FsArchiveSlot& slot = fs_archive_slots[index];
    if (!slot.archive && (!slot.name || !slot.path)) {
        char problem[192];
        std::snprintf(problem, sizeof problem,
                      "cannot be loaded: its archive slot %d (%s, ids %#x-%#x) has no registered name in the game's data",
                      index, slot.path ? slot.path.get() : "no path", slot.first, slot.end - 1);
        game_file_refuse(file_id, problem);
    }
    if (!slot.archive && LoadArchive(&slot)) fs_on_demand_slot = s8(index);
    if (!slot.archive) Crash();
    return slot.archive;
}

u32 member_count(const FsArchive* archive) { return archive->fat_size / 8; }

// The bytes of member images a mounted NARC holds: its image section's header
// ("GMIF" and the section's size with that 8-byte header) lies right before the
// archive's base. 0 when that header is not there.
u32 member_image_bytes(const FsArchive* archive) {
    const u8* header = p32_widen<const u8>(archive->base - 8);
    u32 size = le32(header + 4);
    if (std::memcmp(header, "GMIF", 4) != 0 || size < 8) return 0;
    return size - 8;
}

// A member's stored span in its mounted archive (image-relative offsets). An
// allocation row that leaves the archive's images is damage in the archive:
// the file is refused, and nothing reads past the images.
void member_span(const FsArchive* archive, u32 file_id, u32 member, u32* start, u32* end) {
    const u8* fat = p32_widen<const u8>(archive->base + archive->fat);
    *start = le32(fat + member * 8);
    *end = le32(fat + member * 8 + 4);
    const u32 images = member_image_bytes(archive);
    if (*start <= *end && *end <= images) return;
    char problem[160];
    std::snprintf(problem, sizeof problem,
                  "lies outside its archive: its allocation row (%#x..%#x) leaves the archive's %u bytes of member "
                  "images",
                  *start, *end, images);
    game_file_refuse(file_id, problem);
}

void* heap_alloc(u32 size, s32 alignment) {
    void* block = Memory::AllocFromHeap(size ? size : 1, alignment, nullptr);
    if (!block) Crash();
    return block;
}

// A packed stream that breaks off or reaches before its output: the file is
// refused, named, with what the decoder found.
[[noreturn]] void refuse_damaged_stream(u32 file_id, const char* error, std::size_t decoded, u32 size) {
    char problem[160];
    std::snprintf(problem, sizeof problem, "has damaged packed data: %s (%zu of %u bytes unpacked)", error, decoded,
                  size);
    game_file_refuse(file_id, problem);
}

// A packed stream of `stream_size` bytes whose size word says more than such a
// stream can unpack to: the word is damaged, and no block is asked for it.
void refuse_unless_unpackable(u32 file_id, const u8* stream, std::size_t stream_size) {
    const u32 decoded = lz77_stream_size(stream);
    if (decoded <= lz77_most_unpacked(stream_size)) return;
    char problem[160];
    std::snprintf(problem, sizeof problem,
                  "has damaged packed data: it says it unpacks to %u bytes, more than its %zu packed bytes can hold",
                  decoded, stream_size);
    game_file_refuse(file_id, problem);
}

// A file the whole-file readers take must be more than 8 bytes long.
void refuse_unless_loadable(u32 file_id, u32 top, u32 bottom) {
    char problem[128];
    if (bottom < top) {
        std::snprintf(problem, sizeof problem, "ends (%#x) before it starts (%#x) in the cartridge's file table",
                      bottom, top);
        game_file_refuse(file_id, problem);
    }
    if (bottom - top <= 8) {
        std::snprintf(problem, sizeof problem, "is %u bytes long, too short to be a game file (more than 8 bytes)",
                      bottom - top);
        game_file_refuse(file_id, problem);
    }
}

// Decodes an "LZ77"-tagged member of `size` stored bytes into a new block.
void* decode_member(u32 file_id, const u8* data, u32 size) {
    refuse_unless_unpackable(file_id, data + 4, size - 4);
    u32 decoded = lz77_stream_size(data + 4);
    u8* block = static_cast<u8*>(heap_alloc(decoded, 4));
    const char* error = nullptr;
    std::size_t n = lz77_decode(data + 4, size - 4, block, decoded, &error);
    if (error) refuse_damaged_stream(file_id, error, n, decoded);
    return block;
}

// A member of a resident or just-loaded archive, copied or decoded whole. `data`
// comes from archive_member_ptr, which checked the member's allocation row that
// the open reads again.
void* load_member(u32 file_id, const u8* data) {
    FsFile request;
    fs_open_by_id(&request, file_id);
    u32 size = request.file.bottom - request.file.top;
    myFS_CloseFile(&request);
    void* block;
    if (size > 8 && std::memcmp(data, "LZ77", 4) == 0) {
        block = decode_member(file_id, data, size);
    } else {
        block = heap_alloc(size, 32);
        std::memcpy(block, data, size);
    }
    fs_drop_on_demand_archive();
    return block;
}

// Opens the file a handle or file id names; a handle that resolves to no file
// stops the program as a file that cannot be opened does.
void open_handle(FsFile* request, u32 handle_or_id) {
    const u32 file_id = handle_to_file_id(handle_or_id);
    if (handle_or_id <= 0x7FFF && file_id == 0) Crash();
    fs_open_by_id(request, file_id);
}

}  // namespace

u32 handle_to_file_id(u32 handle_or_id) {
    if (handle_or_id > 0x7FFF) return handle_or_id;
    // A handle beyond the table would read past its block: it names no file.
    if (!ov0_handle_table) {
        std::fprintf(stderr, "[cardfs] handle %u: there is no handle table (none was built at boot); it names no file\n",
                     handle_or_id);
        return 0;
    }
    if (handle_or_id >= ov0_handle_table_count) {
        std::fprintf(stderr, "[cardfs] handle %u is beyond the %u-entry handle table; it names no file\n",
                     handle_or_id, ov0_handle_table_count);
        return 0;
    }
    const u16 file_id = ov0_handle_table[handle_or_id];
    if (file_id == 0)
        std::fprintf(stderr, "[cardfs] handle %u names no file: its path did not resolve when the table was built\n",
                     handle_or_id);
    return file_id;
}

bool fs_open_by_id(FsFile* request, u32 file_id) {
    FsFile::Init(request);
    bool opened = false;
    if (file_id >= 0x8000) {
        int index = slot_for_id(file_id);
        if (index < 0) Crash();
        FsArchive* archive = slot_archive(index, file_id);
        u32 member = file_id - fs_archive_slots[index].first;
        u32 start = 0, end = 0;
        // Reads of an in-memory archive copy from its image unchecked: a member
        // whose allocation row leaves the images is refused before it opens.
        if (member < member_count(archive)) {
            member_span(archive, file_id, member, &start, &end);
            opened = FS_OpenFileById(request, archive, member);
        }
    } else {
        opened = FS_OpenFileById(request, &data_020a8074, file_id);
    }
    if (!opened) Crash();
    return true;
}

void* archive_member_ptr(u32 file_id) {
    if (file_id < 0x8000) return nullptr;
    int index = slot_for_id(file_id);
    if (index < 0) Crash();
    FsArchive* archive = slot_archive(index, file_id);
    u32 member = file_id - fs_archive_slots[index].first;
    if (member >= member_count(archive)) return nullptr;
    u32 start = 0, end = 0;
    member_span(archive, file_id, member, &start, &end);
    return p32_widen<void>(archive->base + start);
}

void* LoadFile(u32 handle_or_id) {
    const u8* member = static_cast<const u8*>(archive_member_ptr(handle_or_id));
    void* block;
    if (!member) {
        FsFile request;
        open_handle(&request, handle_or_id);
        refuse_unless_loadable(request.file.file_id, request.file.top, request.file.bottom);
        block = myFS_LoadFile(&request, true);
    } else {
        block = load_member(handle_or_id, member);
    }
    fs_drop_on_demand_archive();
    return block;
}

void* LoadFileNoWait(u32 handle_or_id) { return LoadFile(handle_or_id); }

u32 LoadFileInto(u32 handle, void* destination, u32 maximum) {
    FsFile request;
    open_handle(&request, handle);
    u32 count = request.file.bottom > request.file.top ? request.file.bottom - request.file.top : 0;
    if (maximum < count) count = maximum;
    s32 read = FsFile::Read(&request, destination, s32(count));
    myFS_CloseFile(&request);
    fs_drop_on_demand_archive();
    return read < 0 || u32(read) < count ? 0 : count;
}

void SharedFilePtr::LoadData(SharedFilePtr* file) {
    u32 file_id = file->file_id;
    fs_last_requested_file_id = file_id;
    if (const u8* member = static_cast<const u8*>(archive_member_ptr(file_id))) {
        file->data = load_member(file_id, member);
        return;
    }
    FsFile request;
    fs_open_by_id(&request, file_id);
    refuse_unless_loadable(file_id, request.file.top, request.file.bottom);
    u32 size = request.file.bottom - request.file.top;
    u8* raw = static_cast<u8*>(heap_alloc(size, 32));
    s32 read = FsFile::Read(&request, raw, s32(size));
    myFS_CloseFile(&request);
    fs_drop_on_demand_archive();
    if (read < 0 || u32(read) < size) {
        Memory::FreeToHeap(raw, nullptr);
        return;
    }
    if (std::memcmp(raw, "LZ77", 4) != 0) {
        file->data = raw;
        return;
    }
    refuse_unless_unpackable(file_id, raw + 4, size - 4);
    u8* stream = static_cast<u8*>(heap_alloc(size - 4, 4));
    std::memcpy(stream, raw + 4, size - 4);
    Memory::FreeToHeap(raw, nullptr);
    u32 decoded = lz77_stream_size(stream);
    u8* block = static_cast<u8*>(heap_alloc(decoded, 4));
    const char* error = nullptr;
    std::size_t n = lz77_decode(stream, size - 4, block, decoded, &error);
    Memory::FreeToHeap(stream, nullptr);
    if (error) refuse_damaged_stream(file_id, error, n, decoded);
    file->data = block;
}

s32 FsArchiveSlot::Unload(FsArchiveSlot* slot) {
    FsArchive* archive = slot->archive;
    if (!archive) return 0;
    s32 result = fs_archive_unload(archive);
    // The block goes back to the heap either way: its record must leave the
    // registry first, or the list would run through freed memory.
    FS_ReleaseArchiveName(archive);
    Memory::FreeToHeap(archive, slot->heap);
    slot->archive = nullptr;
    slot->heap = nullptr;
    return result;
}

void fs_archive_slots_unload_all() {
    for (FsArchiveSlot& slot : fs_archive_slots) FsArchiveSlot::Unload(&slot);
}

namespace {
// A slot's registered name in the game's data: up to three characters and the
// terminator in four bytes.
struct ArchiveSlotName {
    char text[4];
};
}  // namespace

void fs_archive_slots_bind_names() {
    char missing[64] = "";
    std::size_t used = 0;
    const DataTable<const ArchiveSlotName> names = data_table<const ArchiveSlotName>("files.archive_slot_names");
    for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) {
        FsArchiveSlot& slot = fs_archive_slots[i];
        if (slot.name) continue;
        const char* name = u32(i) < names.count ? names[u32(i)].text : nullptr;
        const std::size_t length = name ? strnlen(name, 4) : 0;
        if (length >= 1 && length <= 3) {
            slot.name = name;
            continue;
        }
        int n = std::snprintf(missing + used, sizeof missing - used, " %d", i);
        if (n > 0) used = std::min(sizeof missing - 1, used + std::size_t(n));
    }
    if (used)
        std::fprintf(stderr, "[cardfs] the game's data gives no registered name for archive slot(s)%s; their files cannot be loaded\n",
                     missing);
}

void fs_drop_on_demand_archive() {
    if (fs_on_demand_slot < 0) return;
    FsArchiveSlot::Unload(&fs_archive_slots[fs_on_demand_slot]);
    fs_on_demand_slot = -1;
}

void ov0_handle_table_report(double build_ms) {
    int non_zero = 0;
    for (u32 i = 0; ov0_handle_table && i < ov0_handle_table_count; ++i) non_zero += ov0_handle_table[i] != 0;
    std::fprintf(stderr, "[boot] ov0 handle table: %d entries at %p (%d non-zero) off the default heap %p, built in %.1f ms\n",
                 int(ov0_handle_table_count), static_cast<void*>(ov0_handle_table.get()), non_zero,
                 Memory::default_heap(), build_ms);
    const char* dump = env_get("VORNAX_OV0_TABLE_DUMP");
    if (!dump || !dump[0] || !ov0_handle_table) return;
    FILE* file = std::fopen(dump, "w");
    if (!file) {
        std::fprintf(stderr, "[boot] VORNAX_OV0_TABLE_DUMP: cannot open %s\n", dump);
        return;
    }
    std::fputs("handle\tfile_id\n", file);
    for (u32 i = 0; i < ov0_handle_table_count; ++i) std::fprintf(file, "%d\t%u\n", int(i), ov0_handle_table[i]);
    std::fclose(file);
    std::fprintf(stderr, "[boot] VORNAX_OV0_TABLE_DUMP: %d rows written\n", int(ov0_handle_table_count));
}

namespace {

void packed_name(u32 word, char out[4]) {
    for (int i = 0; i < 3; ++i) {
        u8 c = u8(word >> (8 * i));
        out[i] = c >= 0x21 && c <= 0x7E ? char(c) : '.';
    }
    out[3] = 0;
}

}  // namespace

void cardfs_exit_census(const char* label) {
    int resident = 0, with_heap = 0, with_strings = 0;
    char summary[1024];
    std::size_t used = 0;
    summary[0] = 0;
    auto append = [&](const char* format, auto... values) {
        if (used >= sizeof summary - 1) return;
        int n = std::snprintf(summary + used, sizeof summary - used, format, values...);
        if (n > 0) used = std::min(sizeof summary - 1, used + std::size_t(n));
    };
    for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) {
        const FsArchiveSlot& slot = fs_archive_slots[i];
        const char* name = slot.name.get();
        const char* path = slot.path.get();
        if (name && std::strlen(name) <= 3 && path && path[0] == '/') ++with_strings;
        if (!slot.archive) continue;
        ++resident;
        if (slot.heap) ++with_heap;
        append(" %d:%s@%p/h%p", i, name ? name : "?", static_cast<void*>(slot.archive.get()),
               static_cast<void*>(slot.heap.get()));
    }
    append("%s", " | fs archives:");
    int listed = 0;
    for (FsArchive* archive = fs_archive_list_head(); archive && listed < 32; archive = archive->next, ++listed) {
        char name[4];
        packed_name(archive->name, name);
        append(" %s", name);
    }
    char current[4];
    FsArchive* head = fs_archive_list_head();
    packed_name(head ? head->name : 0, current);
    std::fprintf(stderr,
                 "[cardfs] %s: %d/13 resident, %d of them with a ROM-written heap word, %d/13 carry both ROM strings;%s | cwd %s | free: root %u game %u\n",
                 label, resident, with_heap, with_strings, summary, current, heap_total_free(Memory::root_heap()),
                 heap_total_free(Memory::game_heap()));
    std::fflush(stderr);
}

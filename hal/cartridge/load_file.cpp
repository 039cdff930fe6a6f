#include "hal/cartridge/load_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sys_lib.h"
#include "platform/env.h"

FsArchiveSlot fs_archive_slots[FS_ARCHIVE_SLOTS] = {
    {nullptr, nullptr, 0x8000, 0x80C6, nullptr, nullptr}, {nullptr, nullptr, 0x8400, 0x8427, nullptr, nullptr},
    {nullptr, nullptr, 0x8800, 0x8805, nullptr, nullptr}, {nullptr, nullptr, 0x8C00, 0x8C05, nullptr, nullptr},
    {nullptr, nullptr, 0x9000, 0x9005, nullptr, nullptr}, {nullptr, nullptr, 0x9400, 0x9405, nullptr, nullptr},
    {nullptr, nullptr, 0x9800, 0x9810, nullptr, nullptr}, {nullptr, nullptr, 0x9C00, 0x9C11, nullptr, nullptr},
    {nullptr, nullptr, 0xA000, 0xA010, nullptr, nullptr}, {nullptr, nullptr, 0xA400, 0xA410, nullptr, nullptr},
    {nullptr, nullptr, 0xA800, 0xA810, nullptr, nullptr}, {nullptr, nullptr, 0xAC00, 0xAC10, nullptr, nullptr},
    {nullptr, nullptr, 0xB000, 0xB010, nullptr, nullptr},
};
s8 fs_on_demand_slot = -1;
u32 fs_last_requested_file_id;
P32<u16> ov0_handle_table;
u32 ov0_handle_table_count;

namespace {

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

int slot_for_id(u32 file_id) {
    for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) {
        if (file_id >= fs_archive_slots[i].first && file_id < fs_archive_slots[i].end) return i;
    }
    return -1;
}

// The slot's archive, loaded on demand (and then remembered as such).
FsArchive* slot_archive(int index) {
    FsArchiveSlot& slot = fs_archive_slots[index];
    if (!slot.archive && LoadArchive(&slot)) fs_on_demand_slot = s8(index);
    if (!slot.archive) Crash();
    return slot.archive;
}

u32 member_count(const FsArchive* archive) { return archive->fat_size / 8; }

// A member's stored span in its mounted archive (image-relative offsets).
void member_span(const FsArchive* archive, u32 member, u32* start, u32* end) {
    const u8* fat = p32_widen<const u8>(archive->base + archive->fat);
    *start = le32(fat + member * 8);
    *end = le32(fat + member * 8 + 4);
}

void* heap_alloc(u32 size, s32 alignment) {
    void* block = Memory::AllocFromHeap(size ? size : 1, alignment, nullptr);
    if (!block) Crash();
    return block;
}

// Decodes an "LZ77"-tagged member of `size` stored bytes into a new block.
void* decode_member(u32 file_id, const u8* data, u32 size) {
    u32 decoded = lz77_stream_size(data + 4);
    u8* block = static_cast<u8*>(heap_alloc(decoded, 4));
    const char* error = nullptr;
    std::size_t n = lz77_decode(data + 4, size - 4, block, decoded, &error);
    if (error) {
        std::fprintf(stderr, "[lz77] file id %#x: damaged stream: %s (%zu of %u bytes decoded)\n", file_id, error, n,
                     decoded);
        Crash();
    }
    return block;
}

// A member of a resident or just-loaded archive, copied or decoded whole.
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

}  // namespace

u32 handle_to_file_id(u32 handle_or_id) {
    if (handle_or_id > 0x7FFF) return handle_or_id;
    // A handle beyond the table would read past its block: it names no file.
    if (!ov0_handle_table || handle_or_id >= ov0_handle_table_count) {
        std::fprintf(stderr, "[cardfs] handle %u is beyond the %u-entry handle table; it names no file\n",
                     handle_or_id, ov0_handle_table_count);
        return 0;
    }
    return ov0_handle_table[handle_or_id];
}

bool fs_open_by_id(FsFile* request, u32 file_id) {
    FsFile::Init(request);
    bool opened = false;
    if (file_id >= 0x8000) {
        int index = slot_for_id(file_id);
        if (index < 0) Crash();
        FsArchive* archive = slot_archive(index);
        u32 member = file_id - fs_archive_slots[index].first;
        opened = member < member_count(archive) && FS_OpenFileById(request, archive, member);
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
    FsArchive* archive = slot_archive(index);
    u32 member = file_id - fs_archive_slots[index].first;
    if (member >= member_count(archive)) return nullptr;
    u32 start = 0, end = 0;
    member_span(archive, member, &start, &end);
    if (start > end) return nullptr;
    return p32_widen<void>(archive->base + start);
}

void* LoadFile(u32 handle_or_id) {
    const u8* member = static_cast<const u8*>(archive_member_ptr(handle_or_id));
    void* block;
    if (!member) {
        FsFile request;
        fs_open_by_id(&request, handle_to_file_id(handle_or_id));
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
    fs_open_by_id(&request, handle_to_file_id(handle));
    u32 count = request.file.bottom - request.file.top;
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
    u32 size = request.file.bottom - request.file.top;
    if (size <= 8) Crash();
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
    u8* stream = static_cast<u8*>(heap_alloc(size - 4, 4));
    std::memcpy(stream, raw + 4, size - 4);
    Memory::FreeToHeap(raw, nullptr);
    u32 decoded = lz77_stream_size(stream);
    u8* block = static_cast<u8*>(heap_alloc(decoded, 4));
    const char* error = nullptr;
    std::size_t n = lz77_decode(stream, size - 4, block, decoded, &error);
    Memory::FreeToHeap(stream, nullptr);
    if (error) {
        std::fprintf(stderr, "[lz77] file id %#x: damaged stream: %s (%zu of %u bytes decoded)\n", file_id, error, n,
                     decoded);
        Crash();
    }
    file->data = block;
}

s32 FsArchiveSlot::Unload(FsArchiveSlot* slot) {
    FsArchive* archive = slot->archive;
    if (!archive) return 0;
    s32 result = fs_archive_unload(archive);
    if (result) FS_ReleaseArchive(archive);
    Memory::FreeToHeap(archive, slot->heap);
    slot->archive = nullptr;
    slot->heap = nullptr;
    return result;
}

void fs_archive_slots_unload_all() {
    for (FsArchiveSlot& slot : fs_archive_slots) FsArchiveSlot::Unload(&slot);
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
                 label, resident, with_heap, with_strings, summary, current, cshim_Heap_TotalFree(Memory::root_heap()),
                 cshim_Heap_TotalFree(Memory::game_heap()));
    std::fflush(stderr);
}

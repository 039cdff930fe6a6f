// The file-system request queue and the name-table commands over an archive
// mounted in memory, and the system library's small routines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cart_support.h"
#include "tests/support/cartridge_fixture.h"
#include "hal/memory/console_words.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_names.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/sys_lib.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_heap.h"
#include "platform/low_arena.h"

namespace {

// A NARC mounted in low memory as a registered archive.
struct MemoryArchive {
    FsArchive* archive = nullptr;
    Bytes narc;
    u8* block = nullptr;

    MemoryArchive(const char* name, const std::vector<Bytes>& members, const std::vector<std::string>& names) {
        narc = build_narc(members, names);
        block = static_cast<u8*>(low_alloc(sizeof(FsArchive) + narc.size()));
        std::memcpy(block + sizeof(FsArchive), narc.data(), narc.size());
        NarcView view;
        const char* why = nullptr;
        EXPECT_TRUE(narc_parse(block + sizeof(FsArchive), narc.size(), view, &why));
        archive = reinterpret_cast<FsArchive*>(block);
        FS_InitArchive(archive);
        EXPECT_TRUE(FS_RegisterArchiveName(archive, name, u32(std::strlen(name))));
        u32 base = p32_narrow(view.images);
        FS_LoadArchive(archive, base, p32_narrow(view.fat) - base, view.count * 8, p32_narrow(view.fnt) - base,
                       view.fnt_size, nullptr, nullptr);
    }
    ~MemoryArchive() { FS_ReleaseArchiveName(archive); }
};

std::vector<Bytes> members3() { return {pattern_bytes(30, 1), pattern_bytes(31, 2), pattern_bytes(32, 3)}; }

// A lookup never reads past the name table: a table cut short before its
// terminator, or a folder whose list starts outside it, gives "not found"
// (and a name that is there is found as long as its entry is inside).
TEST(FsRequests, LookupsStayInsideTheNameTable) {
    console_up();
    MemoryArchive mem("cut", members3(), {"a.bin", "b.bin", "zz.bin"});
    run_low([&] {
        FsFileRef ref{};
        const u32 whole = mem.archive->fnt_size;
        ASSERT_TRUE(Fs_OpenByPathChecked(&ref, "cut:/zz.bin"));
        // The root folder's list: 8 bytes of folder table, then "a.bin", "b.bin",
        // "zz.bin" (a length byte and the name each), then the terminator.
        const u32 list_end = 8 + 6 + 6 + 7;
        ASSERT_GE(whole, list_end + 1);
        mem.archive->fnt_size = list_end;  // the terminator is outside
        EXPECT_TRUE(Fs_OpenByPathChecked(&ref, "cut:/zz.bin"));
        EXPECT_FALSE(Fs_OpenByPathChecked(&ref, "cut:/missing.bin"));
        mem.archive->fnt_size = list_end - 1;  // the last name runs past the end
        EXPECT_FALSE(Fs_OpenByPathChecked(&ref, "cut:/zz.bin"));
        EXPECT_TRUE(Fs_OpenByPathChecked(&ref, "cut:/b.bin"));
        mem.archive->fnt_size = 4;  // not even the root's folder entry
        EXPECT_FALSE(Fs_OpenByPathChecked(&ref, "cut:/a.bin"));
        mem.archive->fnt_size = whole;
        u8* table = p32_widen<u8>(mem.archive->base + mem.archive->fnt);
        const u32 start = u32(table[0]) | u32(table[1]) << 8;
        table[0] = 0xF0;  // the root's list offset points far past the table
        table[1] = 0xFF;
        EXPECT_FALSE(Fs_OpenByPathChecked(&ref, "cut:/a.bin"));
        table[0] = u8(start);
        table[1] = u8(start >> 8);
        EXPECT_TRUE(Fs_OpenByPathChecked(&ref, "cut:/a.bin"));
    });
}

TEST(FsRequests, PathsWithDotsAndCaseResolveToTheSameFile) {
    console_up();
    MemoryArchive mem("tst", members3(), {"a/c.bin", "a/b/z.bin", "top.bin"});
    run_low([&] {
        FsFileRef direct{}, dotted{}, upper{}, missing{};
        ASSERT_TRUE(Fs_OpenByPathChecked(&direct, "tst:/a/c.bin"));
        ASSERT_TRUE(Fs_OpenByPathChecked(&dotted, "tst:/a/./b/../c.bin"));
        ASSERT_TRUE(Fs_OpenByPathChecked(&upper, "TST:\\A\\C.BIN"));
        EXPECT_EQ(dotted.file_id, direct.file_id);
        EXPECT_EQ(upper.file_id, direct.file_id);
        EXPECT_EQ(direct.archive.get(), mem.archive);
        EXPECT_FALSE(Fs_OpenByPathChecked(&missing, "tst:/a//c.bin"));  // an empty component
        char* long_name = static_cast<char*>(low_alloc(200));
        std::memcpy(long_name, "tst:/", 5);
        std::memset(long_name + 5, 'q', 130);
        EXPECT_FALSE(Fs_OpenByPathChecked(&missing, long_name));
        low_free(long_name);
        FsFileRef root_parent{};
        EXPECT_TRUE(Fs_OpenByPathChecked(&root_parent, "tst:/../top.bin"));  // ".." at the root stays there

        FsFile file;
        FsFile::Init(&file);
        ASSERT_TRUE(FS_OpenFileById(&file, mem.archive, direct.file_id));
        u8 got[64];
        const Bytes want = members3()[direct.file_id];  // ids follow directory order
        EXPECT_EQ(FsFile::Read(&file, got, 64), s32(want.size()));
        EXPECT_EQ(Bytes(got, got + want.size()), want);
        FsFile::Init(&file);
        EXPECT_FALSE(FS_OpenFileById(&file, mem.archive, 3));  // fat size / 8
    });
}

// A user procedure that answers 8 for reads is asked once; the default handler
// serves every read after.
int g_proc_calls = 0;
s32 counting_proc(FsFile*, u32 command) {
    if (command == FS_CMD_READ) ++g_proc_calls;
    return FS_RESULT_PROC_UNKNOWN;
}

TEST(FsRequests, ProcedureAnsweringUnknownIsNotAskedAgain) {
    console_up();
    MemoryArchive mem("prc", members3(), {"x", "y", "z"});
    FsArchive_SetUserCallback(mem.archive, counting_proc, 1u << FS_CMD_READ);
    run_low([&] {
        FsFile file;
        FsFile::Init(&file);
        ASSERT_TRUE(FS_OpenFileById(&file, mem.archive, 1));
        u8 buffer[8];
        for (int i = 0; i < 3; ++i) EXPECT_EQ(FsFile::Read(&file, buffer, 8), 8);
        EXPECT_EQ(g_proc_calls, 1);
        EXPECT_EQ(std::memcmp(buffer, members3()[1].data() + 16, 8), 0);
    });
}

// Reads that finish later: the first is in service, the second waits in the
// queue, and each completion runs the next.
std::vector<u32> g_pending_reads;
s32 pending_read(FsArchive*, void*, u32 offset, u32) {
    g_pending_reads.push_back(offset);
    return FS_RESULT_PROC_ASYNC;
}

TEST(FsRequests, AsynchronousQueueRunsInOrderAndRefusesWhenUnloading) {
    console_up();
    MemoryArchive mem("asy", members3(), {"x", "y", "z"});
    run_low([&] {
        FsFile a, b;
        FsFile::Init(&a);
        FsFile::Init(&b);
        ASSERT_TRUE(FS_OpenFileById(&a, mem.archive, 0));
        ASSERT_TRUE(FS_OpenFileById(&b, mem.archive, 2));
        mem.archive->read = pending_read;
        u8 buffer[16];
        EXPECT_EQ(FsFile::ReadCore(&a, buffer, 100, true), 30);  // clamped to what remains
        EXPECT_EQ(FsFile::ReadCore(&b, buffer, 16, true), 16);
        ASSERT_EQ(g_pending_reads.size(), 1u);
        EXPECT_EQ(mem.archive->list.get(), &a);
        EXPECT_EQ(a.next.get(), &b);
        EXPECT_TRUE(b.flags & FS_FILE_BUSY);
        fs_archive_async_end(mem.archive, FS_RESULT_SUCCESS);
        EXPECT_FALSE(a.flags & FS_FILE_BUSY);
        EXPECT_EQ(a.result, FS_RESULT_SUCCESS);
        ASSERT_EQ(g_pending_reads.size(), 2u);
        EXPECT_EQ(mem.archive->list.get(), &b);
        fs_archive_async_end(mem.archive, FS_RESULT_FAILURE);
        EXPECT_EQ(b.result, FS_RESULT_FAILURE);
        EXPECT_FALSE(FsFile::Wait(&b));
        EXPECT_TRUE(FsFile::Wait(&a));
        EXPECT_FALSE(mem.archive->flags & FS_ARCHIVE_RUNNING);

        // An unloaded archive is emptied; a refusing one cancels at once.
        EXPECT_EQ(fs_archive_unload(mem.archive), 1);
        EXPECT_FALSE(mem.archive->flags & FS_ARCHIVE_LOADED);
        EXPECT_EQ(mem.archive->fat_size, 0u);
        mem.archive->flags |= FS_ARCHIVE_REFUSING;
        EXPECT_FALSE(FsFile::RunCommand(&a, FS_CMD_CLOSE));
        EXPECT_EQ(a.result, FS_RESULT_CANCELED);
        mem.archive->flags &= ~FS_ARCHIVE_REFUSING;
    });
}

TEST(SysLib, SceneOverlaySwitch) {
    scene_overlay_current = SCENE_OVERLAY_NONE;
    scene_overlay_extra = false;
    sys_status_halfword = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(scene_overlay_load(3), 2u);
    EXPECT_EQ(scene_overlay_load(3), 2u);
    EXPECT_EQ(scene_overlay_current, SCENE_OVERLAY_NONE);
    for (u32 kind : {0u, 9u, 360u}) {
        EXPECT_EQ(scene_overlay_token(kind), nullptr);
        EXPECT_EQ(scene_overlay_load(kind), 2u);
        scene_overlay_commit(kind);
        EXPECT_EQ(scene_overlay_current, SCENE_OVERLAY_NONE);
    }
    EXPECT_EQ(scene_overlay_token(2), scene_overlay_token(8));
    EXPECT_EQ(scene_overlay_token(361), scene_overlay_token(390));
    scene_overlay_commit(5);
    EXPECT_EQ(scene_overlay_current, p32_narrow(scene_overlay_token(5)));
    EXPECT_EQ(scene_overlay_load(5), 2u);  // the current one: dropped
    EXPECT_EQ(scene_overlay_current, SCENE_OVERLAY_NONE);

    sys_status_halfword = 0x80;
    EXPECT_EQ(scene_overlay_load(6), 3u);
    EXPECT_FALSE(scene_overlay_extra);
    EXPECT_EQ(scene_overlay_current, SCENE_OVERLAY_NONE);
    sys_status_halfword = 0;
    EXPECT_EQ(scene_overlay_load(6), 2u);
    EXPECT_TRUE(scene_overlay_extra);
    scene_overlay_commit(1);
    EXPECT_FALSE(scene_overlay_extra);
    testing::internal::GetCapturedStderr();
}

TEST(SysLib, Locks) {
    console_up();
    SysLock lock{0, 0};
    int calls = 0;
    static int* counter;
    counter = &calls;
    auto bump = [] { ++*counter; };
    EXPECT_EQ(lock_try_by_word(0x41, &lock, bump), 0u);
    EXPECT_EQ(lock_owner(&lock), 0x41u);
    EXPECT_EQ(lock_release_by_id(0x42, &lock, bump), -2);
    EXPECT_EQ(lock.word, 0x41u);
    EXPECT_EQ(lock_release_by_id(0x41, &lock, bump), 0);
    EXPECT_EQ(lock.word, 0u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(card_lock_try(0x50), 0);
    EXPECT_NE(card_lock_try(0x51), 0);
    EXPECT_EQ(card_lock_release(0x51), -2);
    EXPECT_EQ(card_lock_release(0x50), 0);
    u32 word = 5;
    EXPECT_EQ(atomic_swap(9, &word), 5u);
    EXPECT_EQ(word, 9u);
}

// Callbacks that live in an overlay's code or zero-fill area run once and leave
// the list; one that a callback registers while running is run by the next pass.
std::vector<u32> g_ran;
SysCallbackNode* g_late = nullptr;
void callback(void* argument) {
    g_ran.push_back(p32_narrow(argument));
    if (g_late) {
        g_late->next = sys_callback_list;
        sys_callback_list = g_late;
        g_late = nullptr;
    }
}

TEST(SysLib, OverlayUnloadRunsTheOverlaysCallbacks) {
    u8* table = static_cast<u8*>(low_alloc(64));
    // Overlay 1: code at [0x02100000, +0x1000), zero fill [+0x1000, +0x1800).
    u32 row[8] = {1, 0x02100000, 0x1000, 0x800, 0, 0, 7, 0};
    std::memcpy(table + 32, row, 32);
    fs_loaded_overlay_table[0] = p32_narrow(table);
    fs_loaded_overlay_table_length[0] = 64;
    auto* nodes = static_cast<SysCallbackNode*>(low_alloc(sizeof(SysCallbackNode) * 4));
    // An unrelated callback, one whose argument is in the zero fill, and a late one.
    nodes[0] = {nullptr, callback, 0x02000010};
    nodes[1] = {&nodes[0], callback, 0x02101400};
    nodes[2] = {nullptr, callback, 0x02101000};
    sys_callback_list = &nodes[1];
    g_late = &nodes[2];
    EXPECT_TRUE(overlay_unload(0, 1));
    EXPECT_EQ(g_ran, (std::vector<u32>{0x02101400, 0x02101000}));
    EXPECT_EQ(sys_callback_list.get(), &nodes[0]);
    EXPECT_EQ(nodes[0].next.get(), nullptr);
    EXPECT_FALSE(overlay_unload(0, 2));  // beyond the table
    fs_loaded_overlay_table[0] = 0;
    fs_loaded_overlay_table_length[0] = 0;
    sys_callback_list = nullptr;
}

}  // namespace

namespace names {

// A name table served the way the cartridge serves it: every byte outside the
// table reads 0xFF (up to 16 MiB past it), and the furthest byte asked for is
// remembered, so a walk that leaves the table shows.
struct ServedTable {
    Bytes fnt;
    u64 furthest = 0;
    bool fail = false;
};
ServedTable* g_served = nullptr;

s32 served_read(FsArchive*, void* destination, u32 offset, u32 length) {
    ServedTable& t = *g_served;
    if (t.fail) return FS_RESULT_FAILURE;
    u8* out = static_cast<u8*>(destination);
    for (u32 i = 0; i < length; ++i) {
        u64 at = u64(offset) + i;
        out[i] = at < t.fnt.size() ? t.fnt[at] : 0xFF;
    }
    if (u64(offset) + length > t.furthest) t.furthest = u64(offset) + length;
    return FS_RESULT_SUCCESS;
}

struct ServedArchive {
    ServedTable table;
    FsArchive* archive = nullptr;
    explicit ServedArchive(Bytes fnt) {
        table.fnt = std::move(fnt);
        g_served = &table;
        archive = static_cast<FsArchive*>(low_alloc(sizeof(FsArchive)));
        FS_InitArchive(archive);
        EXPECT_TRUE(FS_RegisterArchiveName(archive, "nam", 3));
        // The FAT is never read by the name commands; it stands after the table.
        FS_LoadArchive(archive, 0, 0x100000, 64, 0, u32(table.fnt.size()), served_read, nullptr);
    }
    ~ServedArchive() {
        FS_ReleaseArchiveName(archive);
        low_free(archive);
        g_served = nullptr;
    }
    u64 table_end() const { return table.fnt.size(); }
};

// The directory table entry {listing start, first file id, parent word}.
void put_dir(Bytes& t, u32 start, u16 first, u16 parent) {
    for (int i = 0; i < 4; ++i) t.push_back(u8(start >> (8 * i)));
    t.push_back(u8(first));
    t.push_back(u8(first >> 8));
    t.push_back(u8(parent));
    t.push_back(u8(parent >> 8));
}
void put_name(Bytes& t, const char* name, bool directory, u16 sub = 0) {
    t.push_back(u8(std::strlen(name) | (directory ? 0x80 : 0)));
    t.insert(t.end(), name, name + std::strlen(name));
    if (directory) {
        t.push_back(u8(sub));
        t.push_back(u8(sub >> 8));
    }
}

// A root whose four sub-directory entries all point back at the root.
Bytes looping_table() {
    Bytes t;
    put_dir(t, 8, 0, 1);
    for (const char* n : {"a", "b", "c", "d"}) put_name(t, n, true, 0xF000);
    put_name(t, "f.bin", false);
    t.push_back(0);
    return t;
}

TEST(NameTables, AWalkOverDirectoriesThatLoopEndsAtOnce) {
    // Each directory is walked once per lookup: the loop costs the table's
    // size, not 4^16 visits (which did not end in minutes).
    const Bytes t = looping_table();
    char path[256];
    EXPECT_EQ(fnt_walk_find(t.data(), t.size(), 0, path, 0, sizeof path, "nothing.bin", 0), -1);
    EXPECT_EQ(fnt_walk_find(t.data(), t.size(), 0, path, 0, sizeof path, "f.bin", 0), 0);
    // A tree still finds a file in any of its directories.
    Bytes tree;
    put_dir(tree, 24, 0, 3);
    put_dir(tree, 33, 1, 0);
    put_dir(tree, 40, 2, 0xF000);
    put_name(tree, "x", true, 0xF001);  // 24
    put_name(tree, "y", true, 0xF002);  // 28
    tree.push_back(0);                  // 32
    put_name(tree, "p.bin", false);     // 33
    tree.push_back(0);                  // 39
    put_name(tree, "q.bin", false);     // 40
    tree.push_back(0);
    ASSERT_EQ(tree.size(), 47u);
    EXPECT_EQ(fnt_walk_find(tree.data(), tree.size(), 0, path, 0, sizeof path, "x/p.bin", 0), 1);
    EXPECT_EQ(fnt_walk_find(tree.data(), tree.size(), 0, path, 0, sizeof path, "y/q.bin", 0), 2);
}

// What each name command may read of a damaged table: never past its end.
struct DamagedCase {
    const char* name;
    Bytes fnt;
    const char* path;  // looked up through the game's open-by-path, or null
    bool get_path;     // the get-path command on file id 0
};
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

std::vector<DamagedCase> damaged_cases() {
    std::vector<DamagedCase> cases;
    {
        // A listing without its terminator: the bytes after the table read
        // 0xFF, which looks like a 127-character directory entry. Its one file
        // is id 5, so the search for id 0 runs to the listing's end.
        Bytes t;
        put_dir(t, 8, 5, 1);
        put_name(t, "a.bin", false);
        cases.push_back({"ListingWithoutItsTerminator", t, "nam:/zz.bin", false});
        cases.push_back({"GetPathOverAListingWithoutItsTerminator", t, nullptr, true});
    }
    {
        // The root's parent word claims 4096 directories in a 16-byte table.
        Bytes t;
        put_dir(t, 8, 0, 4096);
        put_name(t, "a", true, 0xF123);
        t.push_back(0);
        t.resize(16, 0);
        cases.push_back({"DirectoryCountBeyondTheTable", t, nullptr, true});
        cases.push_back({"SubDirectoryBeyondTheTable", t, "nam:/a/b.bin", false});
    }
    {
        // A listing that starts past the table's end.
        Bytes t;
        put_dir(t, 0x400, 0, 1);
        cases.push_back({"ListingStartsPastTheEnd", t, "nam:/a.bin", false});
    }
    {
        // Parent words that loop: directory 1 is its own parent and lists itself.
        Bytes t;
        put_dir(t, 16, 0, 2);
        put_dir(t, 17, 0, 0xF001);
        t.push_back(0);  // the root lists nothing
        put_name(t, "d", true, 0xF001);
        put_name(t, "f.bin", false);
        t.push_back(0);
        cases.push_back({"ParentWordsThatLoop", t, nullptr, true});
    }
    return cases;
}

class DamagedNameTable : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedNameTable, IsRefusedWithoutReadingPastIt) {
    const DamagedCase& c = GetParam();
    console_up();
    ServedArchive served(c.fnt);
    run_low([&] {
        if (c.path) {
            FsFileRef ref{};
            EXPECT_FALSE(Fs_OpenByPathChecked(&ref, c.path));
        }
        if (c.get_path) {
            FsFile file;
            FsFile::Init(&file);
            file.archive = served.archive;
            file.flags |= FS_FILE_IS_FILE;
            file.file.file_id = 0;
            char out[64] = {};
            file.args[0] = p32_narrow(out);
            file.args[1] = sizeof out;
            EXPECT_EQ(rom_cmd_get_path(&file), FS_RESULT_FAILURE);
        }
    });
    EXPECT_LE(served.table.furthest, served.table_end());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedNameTable, ::testing::ValuesIn(damaged_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NameTables, AFailedTableReadFails) {
    console_up();
    ServedArchive served(looping_table());
    served.table.fail = true;
    run_low([&] {
        FsFile file;
        FsFile::Init(&file);
        file.archive = served.archive;
        FsDirPos root{served.archive, 0, 0, 0};
        std::memcpy(file.args, &root, sizeof root);
        EXPECT_EQ(rom_cmd_seek_dir(&file), FS_RESULT_FAILURE);
    });
}

}  // namespace names

// ---- The sound library's open of its archive through the file system ----

namespace sound_archive {

void put32(Bytes& b, u32 at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}

// A small SDAT: the header's symbol, INFO and FAT words, then INFO (16 bytes
// of 0x1i) and FAT (12 bytes of 0x2i) at the offsets given.
Bytes sdat(u32 length, u32 info_at, u32 info_size, u32 fat_at, u32 fat_size) {
    Bytes b(length, 0);
    const char magic[4] = {'S', 'D', 'A', 'T'};
    for (int i = 0; i < 4 && i < int(length); ++i) b[i] = u8(magic[i]);
    if (length < 48) return b;
    put32(b, 8, length);
    put32(b, 24, info_at);
    put32(b, 28, info_size);
    put32(b, 32, fat_at);
    put32(b, 36, fat_size);
    for (u32 i = 0; i < info_size && info_at + i < length; ++i) b[info_at + i] = u8(0x10 + i);
    for (u32 i = 0; i < fat_size && fat_at + i < length; ++i) b[fat_at + i] = u8(0x20 + i);
    return b;
}

// The same with a symbol block of `size` bytes of 0x3i at `at`.
Bytes with_symbols(Bytes b, u32 at, u32 size) {
    put32(b, 16, at);
    put32(b, 20, size);
    for (u32 i = 0; i < size && at + i < b.size(); ++i) b[at + i] = u8(0x30 + i);
    return b;
}

struct OpenCase {
    const char* name;
    Bytes file;
    const char* path;
    bool heap;
    int symbols;      // the symbol block asked for
    bool header;      // the file's header copied into the record
    bool blocks;      // INFO and FAT copies in the record
    const char* line; // the refusal's line, or empty
    bool symbol_copy = false;  // the symbol block's copy in the record
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

std::vector<OpenCase> open_cases() {
    const Bytes plain = sdat(0x60, 0x30, 16, 0x40, 12);
    return {
        {"whole", plain, "snd:/sound_data.sdat", true, 0, true, true, ""},
        {"no_heap_header_only", plain, "snd:/sound_data.sdat", false, 0, true, false, ""},
        {"symbols_asked", with_symbols(plain, 0x50, 8), "snd:/sound_data.sdat", true, 1, true, true, "", true},
        {"symbols_not_asked", with_symbols(plain, 0x50, 8), "snd:/sound_data.sdat", true, 0, true, true, ""},
        {"symbols_asked_none_given", plain, "snd:/sound_data.sdat", true, 1, true, true, ""},
        {"symbols_past_the_end", with_symbols(plain, 0x5C, 8), "snd:/sound_data.sdat", true, 1, true, false,
         "[snd] the sound archive's SYMB block (+0x5c, 8 bytes) lies outside the file's 96 bytes; not loaded\n"},
        {"fat_past_the_end", sdat(0x60, 0x30, 16, 0x58, 12), "snd:/sound_data.sdat", true, 0, true, false,
         "[snd] the sound archive's FAT block (+0x58, 12 bytes) lies outside the file's 96 bytes; not loaded\n"},
        {"info_offset_wraps", sdat(0x60, 0xFFFFFFF0u, 0x20, 0x40, 12), "snd:/sound_data.sdat", true, 0, true, false,
         "[snd] the sound archive's INFO block (+0xfffffff0, 32 bytes) lies outside the file's 96 bytes; not loaded\n"},
        {"empty_info", sdat(0x60, 0x30, 0, 0x40, 12), "snd:/sound_data.sdat", true, 0, true, false,
         "[snd] the sound archive's INFO block (+0x30, 0 bytes) lies outside the file's 96 bytes; not loaded\n"},
        {"shorter_than_its_header", sdat(20, 0, 0, 0, 0), "snd:/sound_data.sdat", true, 0, false, false,
         "[snd] snd:/sound_data.sdat: 20 bytes, too short for its 48-byte header\n"},
        {"no_such_file", plain, "snd:/missing.sdat", true, 0, false, false,
         "[snd] the sound archive snd:/missing.sdat cannot be opened\n"},
    };
}

class SoundArchiveOpen : public ::testing::TestWithParam<OpenCase> {};

// Whatever the file gives, the record becomes the current archive (the
// residency seat then finds no FAT in it and says the sound stays silent).
TEST_P(SoundArchiveOpen, OpensThroughTheFileSystemAndBoundsItsBlocks) {
    const OpenCase& c = GetParam();
    console_up();
    MemoryArchive mem("snd", {c.file}, {"sound_data.sdat"});
    static SdatArchive record;
    std::memset(&record, 0x5A, sizeof record);
    void* heap_block = low_alloc(64 * 1024);
    SndHeap* heap = SndHeap_Create(heap_block, 64 * 1024);
    ASSERT_NE(heap, nullptr);
    SndArc_SetCurrent(nullptr);
    testing::internal::CaptureStderr();
    run_low([&] { SndArc_Init(&record, c.path, c.heap ? heap : nullptr, c.symbols); });
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.symbol_copy) {
        ASSERT_NE(record.file_block.get(), nullptr);
        EXPECT_EQ(std::memcmp(record.file_block.get(), c.file.data() + 0x50, 8), 0);
    } else {
        EXPECT_EQ(record.file_block.get(), nullptr);
    }
    if (c.blocks) {
        ASSERT_NE(record.info.get(), nullptr);
        ASSERT_NE(record.fat.get(), nullptr);
        EXPECT_EQ(std::memcmp(record.info.get(), c.file.data() + 0x30, 16), 0);
        EXPECT_EQ(std::memcmp(record.fat.get(), c.file.data() + 0x40, 12), 0);
    } else {
        EXPECT_EQ(record.info.get(), nullptr);
        EXPECT_EQ(record.fat.get(), nullptr);
    }
    if (c.header) EXPECT_EQ(std::memcmp(record.header, c.file.data(), 48), 0);
    EXPECT_EQ(SndArc_GetCurrent(), &record);
    if (c.line[0]) EXPECT_NE(err.find(c.line), std::string::npos) << err;
    else EXPECT_EQ(err.find("[snd]"), std::string::npos) << err;
}

// The blocks belong to the heap: releasing it lets the record go of them.
TEST(SoundArchiveBlocks, ReleasingTheHeapClearsTheRecordsBlocks) {
    console_up();
    MemoryArchive mem("snd", {sdat(0x60, 0x30, 16, 0x40, 12)}, {"sound_data.sdat"});
    static SdatArchive record;
    SndHeap* heap = SndHeap_Create(low_alloc(64 * 1024), 64 * 1024);
    ASSERT_NE(heap, nullptr);
    run_low([&] { SndArc_Init(&record, "snd:/sound_data.sdat", heap, 0); });
    ASSERT_NE(record.info.get(), nullptr);
    ASSERT_NE(record.fat.get(), nullptr);
    run_low([&] { SndHeap_ReleaseAll(heap); });
    EXPECT_EQ(record.info.get(), nullptr);
    EXPECT_EQ(record.fat.get(), nullptr);
    // Loading them again into the fresh level gives the same copies.
    int loaded = 0;
    run_low([&] { loaded = SndArc_LoadBlocks(&record, heap, 0); });
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(record.fat.get(), nullptr);
    EXPECT_EQ(record.fat.get()[0], 0x20);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundArchiveOpen, ::testing::ValuesIn(open_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace sound_archive

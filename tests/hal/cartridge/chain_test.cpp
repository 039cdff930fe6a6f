// The whole chain on a fixture cartridge: the game's file-system requests,
// the card driver's page reads through the register layer, the host's card
// model, the virtual cartridge and the catalogue; loading by handle and id,
// the shared archive slots, the library's whole-file reads, and the handle
// table built from a path list at the lowered thread priority it runs at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "cart_support.h"
#include "tests/support/fresh_process.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "hal/boot/boot_os.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/handle_table.h"
#include "hal/threads/thread_priority.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/cartridge/sys_lib.h"
#include "platform/low_arena.h"
#include "src/framework/heap.h"

namespace {

class Chain : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new TempDir;
        cart = new FixtureCart(standard_cart());
        cart->write(*root);
        use_root(*root);
        // The archive name and separators are the program's own; slot 0's path
        // comes with the slot table, its registered name only with the game's
        // data, which this fixture gives it (slot 2's four letters leave no
        // room for the terminator: no name).
        static const char names[13][4] = {{'a', 'c', '0', 0}, {}, {'a', 'b', 'c', 'd'}};
        (new TestGameData)->bind("files.archive_slot_names", names);
        u16* handles = static_cast<u16*>(low_alloc(cart->handles.size() * 2));
        std::memcpy(handles, cart->handles.data(), cart->handles.size() * 2);
        ov0_handle_table = handles;
        ov0_handle_table_count = u32(cart->handles.size());
        testing::internal::CaptureStderr();
        run_low([] {
            card_rom_init();
            orvelfs_boot();
        });
        boot_log = new std::string(testing::internal::GetCapturedStderr());
    }
    void SetUp() override {
        // Other suites point the tables and the header mirror elsewhere (the
        // boot seeds the mirror once a process); this one reads its own fixture.
        use_root(*root);
        testing::internal::CaptureStderr();
        header_mirror_seed();
        // The slots' registered names as this fixture's data gives them, not
        // as another suite left them.
        for (FsArchiveSlot& slot : fs_archive_slots) slot.name = nullptr;
        fs_archive_slots_bind_names();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override { fs_archive_slots_unload_all(); }

    static Bytes load(void* block, std::size_t size) {
        const u8* p = static_cast<const u8*>(block);
        return Bytes(p, p + size);
    }

    static TempDir* root;
    static FixtureCart* cart;
    static std::string* boot_log;
};
TempDir* Chain::root;
FixtureCart* Chain::cart;
std::string* Chain::boot_log;

// The boot is once per process: its lines are this suite's only in a process
// whose first boot it made (a fresh one), not after another suite's boot.
TEST_F(Chain, BootSeedsTheMirrorAndSetsUpTheRomArchive) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        checks.contains(*boot_log, "[orvelfs] cartridge-header mirror seeded: 0x027ffe40 fnt 0x00009000+",
                        "the mirror's line");
        checks.contains(*boot_log,
                        "[orvelfs] the ROM's FS_Init read the mirror into data_020a8074: +0x20 fat 0x0000a000",
                        "the archive's line");
    });
    EXPECT_EQ(data_020a8074.flags & FS_ARCHIVE_LOADED, FS_ARCHIVE_LOADED);
    EXPECT_EQ(data_020a8074.name, u32('r' | 'o' << 8 | 'm' << 16));
    EXPECT_EQ(data_020a8074.proc_mask, 0x602u);
}

TEST_F(Chain, ReadsByPathAndByIdThroughTheCard) {
    run_low([&] {
        u64 blocks_before = card_model.blocks;
        FsFileRef ref{};
        ASSERT_TRUE(Fs_OpenByPathChecked(&ref, "/data/sub/c.bin"));
        EXPECT_EQ(ref.file_id, cart->id_of("data/sub/c.bin"));
        FsFileRef same{};
        ASSERT_TRUE(Fs_OpenByPathChecked(&same, "rom:/DATA/./sub/../sub/C.BIN"));
        EXPECT_EQ(same.file_id, ref.file_id);
        FsFileRef none{};
        EXPECT_FALSE(Fs_OpenByPathChecked(&none, "/data/nothing.bin"));
        EXPECT_FALSE(Fs_OpenByPathChecked(&none, "/data/sub"));  // a directory, not a file

        FsFile file;
        FsFile::Init(&file);
        ASSERT_TRUE(FS_OpenFileById(&file, ref.archive, ref.file_id));
        u8* buffer = static_cast<u8*>(low_alloc(1200));  // game buffers lie below 4 GiB
        EXPECT_EQ(FsFile::Read(&file, buffer + 1, 2000), 1100);  // unaligned: through the page cache
        EXPECT_EQ(Bytes(buffer + 1, buffer + 1101), cart->files[ref.file_id].bytes);
        EXPECT_EQ(FsFile::Read(&file, buffer, 10), 0);  // at the bottom
        low_free(buffer);

        // The full path of the open file.
        char path[64] = {};
        file.args[0] = p32_narrow(path);
        file.args[1] = sizeof path;
        EXPECT_TRUE(FsFile::RunCommand(&file, FS_CMD_GET_PATH));
        EXPECT_STREQ(path, "rom:/data/sub/c.bin");
        file.args[0] = p32_narrow(path);
        file.args[1] = 5;
        EXPECT_FALSE(FsFile::RunCommand(&file, FS_CMD_GET_PATH));
        EXPECT_TRUE(myFS_CloseFile(&file));
        EXPECT_GT(card_model.blocks, blocks_before);
        EXPECT_EQ(card_model.cut_short, 0u);
    });
}

TEST_F(Chain, OpenByIdBeyondTheFatAndWritesFail) {
    run_low([&] {
        FsFile file;
        FsFile::Init(&file);
        EXPECT_FALSE(FS_OpenFileById(&file, &data_020a8074, data_020a8074.fat_size / 8));
        EXPECT_EQ(file.result, FS_RESULT_FAILURE);
        ASSERT_TRUE(FS_OpenFileById(&file, &data_020a8074, 1));
        u8 data[4] = {};
        file.args[0] = p32_narrow(data);
        file.args[1] = file.args[2] = 4;
        file.flags |= FS_FILE_SYNC;
        EXPECT_FALSE(FsFile::RunCommand(&file, FS_CMD_WRITE));
        EXPECT_EQ(file.result, FS_RESULT_UNSUPPORTED);
        // Seek and read clamp at both ends.
        EXPECT_EQ(file_seek(&file, -5, 0), 1);
        EXPECT_EQ(file.file.position, file.file.top);
        EXPECT_EQ(file_seek(&file, 1 << 20, 2), 1);
        EXPECT_EQ(file.file.position, file.file.bottom);
        EXPECT_EQ(file_seek(&file, 0, 3), 0);
        EXPECT_EQ(file_seek(&file, -4, 2), 1);
        u8 tail[16];
        EXPECT_EQ(FsFile::Read(&file, tail, 16), 4);
        EXPECT_EQ(std::memcmp(tail, cart->files[1].bytes.data() + 696, 4), 0);
        myFS_CloseFile(&file);
    });
}

TEST_F(Chain, LoadFileByHandleAndIdDecompresses) {
    run_low([&] {
        Bytes text(1500);
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = u8("the quick brown fox "[i % 20]);
        EXPECT_EQ(load(LoadFile(2), 1500), text);  // handle 2: the LZ77 file
        EXPECT_EQ(load(LoadFile(1), 700), cart->files[1].bytes);
        u8* into = static_cast<u8*>(low_alloc(800));
        EXPECT_EQ(LoadFileInto(1, into, 0xFFFFFFFF), 700u);
        EXPECT_EQ(Bytes(into, into + 700), cart->files[1].bytes);
        EXPECT_EQ(LoadFileInto(1, into, 10), 10u);
        low_free(into);
    });
}

TEST_F(Chain, SharedArchiveMembersLoadOnDemand) {
    run_low([&] {
        std::vector<Bytes> members = standard_members();
        void* five = LoadFile(0x8005);
        EXPECT_EQ(fs_archive_slots[0].archive.get(), nullptr);  // dropped again
        EXPECT_EQ(std::memcmp(five, "member five member five ", 24), 0);
        EXPECT_EQ(load(LoadFile(0x8002), members[2].size()), members[2]);
        EXPECT_EQ(fs_archive_slots[0].archive.get(), nullptr);

        ASSERT_TRUE(LoadArchive(&fs_archive_slots[0]));
        EXPECT_EQ(load(LoadFile(0x8003), members[3].size()), members[3]);
        EXPECT_NE(fs_archive_slots[0].archive.get(), nullptr);  // a resident archive stays
        EXPECT_EQ(archive_member_ptr(0x8006), nullptr);

        SharedFilePtr shared{0x8001, 0, 0, nullptr};
        SharedFilePtr::LoadData(&shared);
        EXPECT_EQ(load(shared.data, members[1].size()), members[1]);
        SharedFilePtr rom_file{u16(cart->id_of("data/b.lz")), 0, 0, nullptr};
        SharedFilePtr::LoadData(&rom_file);
        EXPECT_EQ(std::memcmp(rom_file.data.get(), "the quick brown fox the", 23), 0);
        EXPECT_EQ(fs_last_requested_file_id, cart->id_of("data/b.lz"));

        testing::internal::CaptureStderr();
        cardfs_exit_census("exit audit");
        std::string line = testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find("[cardfs] exit audit: 1/13 resident, 1 of them with a ROM-written heap word, 1/13 carry "
                            "both ROM strings; 0:ac0@"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("| fs archives: rom ac0 | cwd rom |"), std::string::npos) << line;
    });
}

TEST_F(Chain, MissingMembersStopThroughCrash) {
    EXPECT_DEATH(run_low([] { LoadFile(0x8006); }), "FATAL: game Crash\\(\\) reached");
    EXPECT_DEATH(run_low([] { LoadFile(0x80C6); }), "FATAL: game Crash\\(\\) reached");
}

// A handle that resolves to no file is said and stops the program, as a file
// that cannot be opened does; it never loads file 0.
TEST_F(Chain, HandlesThatNameNoFileStop) {
    struct Case {
        const char* what;
        bool table;
        u32 handle;
        const char* says;
    };
    const Case cases[] = {
        {"no table", false, 1, "\\[cardfs\\] handle 1: there is no handle table \\(none was built at boot\\); it names no file"},
        {"beyond the table", true, 4, "\\[cardfs\\] handle 4 is beyond the 4-entry handle table; it names no file"},
        {"a path that did not resolve", true, 0,
         "\\[cardfs\\] handle 0 names no file: its path did not resolve when the table was built"},
    };
    const P32<u16> table = ov0_handle_table;
    const u32 count = ov0_handle_table_count;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ov0_handle_table = c.table ? table : nullptr;
        ov0_handle_table_count = c.table ? count : 0;
        const std::string stop = std::string(c.says) + ".*FATAL: game Crash\\(\\) reached";
        EXPECT_DEATH(run_low([&] { LoadFile(c.handle); }), stop);
        EXPECT_DEATH(run_low([&] {
                         u8 into[16];
                         LoadFileInto(c.handle, into, sizeof into);
                     }),
                     stop);
    }
    ov0_handle_table = table;
    ov0_handle_table_count = count;
}

// A game file the loaders cannot use is the player's extraction or a mod's
// replacement: each damage is refused with one line naming the file and what
// is wrong, and the run ends with code 2 (the game's Crash would abort it
// instead).
TEST_F(Chain, DamagedGameFilesAreRefusedWithOneLineAndCodeTwo) {
    const u32 tiny = handle_to_file_id(3), packed = cart->id_of("data/b.lz"), plain = cart->id_of("data/a.bin");
    ASSERT_EQ(cart->files[tiny].bytes.size(), 8u);
    ASSERT_EQ(cart->files[plain].bytes.size(), 700u);
    // The packed file keeps its length and header; its first token is a
    // back-reference before any output.
    const Bytes original = cart->files[packed].bytes;
    Bytes broken = original;
    broken[8] = 0x80;
    broken[9] = broken[10] = 0;
    const auto whole = [](u32 id, s32 skip) {
        return std::function<void()>([id, skip] {
            FsFile file;
            FsFile::Init(&file);
            if (!FS_OpenFileById(&file, &data_020a8074, id)) return;
            if (skip) file_seek(&file, skip, 0);
            myFS_LoadFile(&file, true);
        });
    };
    const auto shared = [](u32 id) {
        return std::function<void()>([id] {
            SharedFilePtr handle{u16(id), 0, 0, nullptr};
            SharedFilePtr::LoadData(&handle);
        });
    };
    const auto name = [](const char* path, u32 id) {
        char text[160];
        std::snprintf(text, sizeof text, "extracted/qvd/files/%s \\(file id %#x\\)", path, id);
        return std::string(text);
    };
    const std::string too_short = " is 8 bytes long, too short to be a game file \\(more than 8 bytes\\)";
    const std::string unpacked = " has damaged packed data: [^\n]* \\(0 of 1500 bytes unpacked\\)";
    const struct {
        const char* what;
        std::function<void()> load;
        std::string says;
    } cases[] = {
        {"eight bytes, whole", whole(tiny, 0), name("small/tiny.bin", tiny) + too_short},
        {"eight bytes, by handle", [] { LoadFile(3); }, name("small/tiny.bin", tiny) + too_short},
        {"eight bytes, shared", shared(tiny), name("small/tiny.bin", tiny) + too_short},
        {"a short read", whole(plain, 100), name("data/a.bin", plain) + " could be read only 600 of its 700 bytes"},
        {"damaged packing, whole", whole(packed, 0), name("data/b.lz", packed) + unpacked},
        {"damaged packing, shared", shared(packed), name("data/b.lz", packed) + unpacked},
    };
    root->write("extracted/qvd/files/data/b.lz", std::string(broken.begin(), broken.end()));
    use_root(*root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = "\\[cardfs\\] the game file " + c.says +
                                 "; extract the game files again from the cartridge, or remove the mod that "
                                 "replaces this file\n";
        EXPECT_EXIT(run_low(c.load), testing::ExitedWithCode(2), line);
    }
    // A size word that says more than the stream can unpack to (each flag byte
    // leads at most 144 bytes) asks the heap for nothing: the file is refused.
    Bytes oversized = original;
    oversized[5] = oversized[6] = oversized[7] = 0xFF;
    root->write("extracted/qvd/files/data/b.lz", std::string(oversized.begin(), oversized.end()));
    use_root(*root);
    const std::string says = name("data/b.lz", packed) +
                             " has damaged packed data: it says it unpacks to 16777215 bytes, more than its " +
                             std::to_string(original.size() - 4) +
                             " packed bytes can hold; extract the game files again from the cartridge, or remove the "
                             "mod that replaces this file\n";
    EXPECT_EXIT(run_low(whole(packed, 0)), testing::ExitedWithCode(2), "\\[cardfs\\] the game file " + says);
    EXPECT_EXIT(run_low(shared(packed)), testing::ExitedWithCode(2), "\\[cardfs\\] the game file " + says);
    root->write("extracted/qvd/files/data/b.lz", std::string(original.begin(), original.end()));
    use_root(*root);
}

// A resident archive whose allocation rows leave its member images: the
// archive is damaged, so every way to those members refuses the file with one
// line and code 2, and nothing reads past the images.
TEST_F(Chain, MembersWhoseRowsLeaveTheImagesAreRefused) {
    const std::vector<Bytes> members = {pattern_bytes(20, 1), pattern_bytes(24, 2), pattern_bytes(28, 3)};
    Bytes narc = build_narc(members, {"a.bin", "b.bin", "c.bin"});
    NarcView host_view;
    const char* why = nullptr;
    ASSERT_TRUE(narc_parse(narc.data(), narc.size(), host_view, &why));
    const std::size_t fat = std::size_t(host_view.fat - narc.data());
    put32(narc, fat + 8, 30);  // member 1: start above its end
    put32(narc, fat + 8 + 4, 10);
    put32(narc, fat + 16 + 4, host_view.image_size + 4);  // member 2: ends past the images

    // A resident archive comes from the default heap: the slots' teardown frees it there.
    console_up();
    u8* block = static_cast<u8*>(Memory::AllocFromHeap(u32(sizeof(FsArchive) + narc.size()), 32, nullptr));
    ASSERT_NE(block, nullptr);
    std::memcpy(block + sizeof(FsArchive), narc.data(), narc.size());
    NarcView view;
    ASSERT_TRUE(narc_parse(block + sizeof(FsArchive), narc.size(), view, &why));
    FsArchive* archive = reinterpret_cast<FsArchive*>(block);
    FS_InitArchive(archive);
    ASSERT_TRUE(FS_RegisterArchiveName(archive, "dmg", 3));
    const u32 base = p32_narrow(view.images);
    FS_LoadArchive(archive, base, p32_narrow(view.fat) - base, view.count * 8, p32_narrow(view.fnt) - base,
                   view.fnt_size, nullptr, nullptr);
    fs_archive_slots[1].archive = archive;  // resident: slot 1 needs no name

    run_low([&] {
        EXPECT_EQ(archive_member_ptr(0x8400), static_cast<void*>(const_cast<u8*>(view.images)));
        EXPECT_EQ(load(LoadFile(0x8400), 20), members[0]);
    });
    const auto outside = [&](u32 id, const char* row) {
        char text[96];
        std::snprintf(text, sizeof text, "\\(file id %#x\\) lies outside its archive: its allocation row \\(%s\\) ", id,
                      row);
        return "\\[cardfs\\] the game file [^\n]*" + std::string(text) + "leaves the archive's " +
               std::to_string(host_view.image_size) +
               " bytes of member images; extract the game files again from the cartridge, or remove the mod that "
               "replaces this file\n";
    };
    char past[32];
    std::snprintf(past, sizeof past, "%#x\\.\\.%#x", u32(narc[fat + 16] | narc[fat + 17] << 8),
                  host_view.image_size + 4);
    const struct {
        const char* what;
        std::function<void()> load;
        std::string says;
    } cases[] = {
        {"the member pointer, start above end", [] { archive_member_ptr(0x8401); }, outside(0x8401, "0x1e\\.\\.0xa")},
        {"the member pointer, past the images", [] { archive_member_ptr(0x8402); }, outside(0x8402, past)},
        {"open by id", [] {
             FsFile request;
             fs_open_by_id(&request, 0x8401);
         },
         outside(0x8401, "0x1e\\.\\.0xa")},
        {"a whole load", [] { LoadFile(0x8402); }, outside(0x8402, past)},
        {"a load into a buffer", [] {
             u8 into[64];
             LoadFileInto(0x8402, into, sizeof into);
         },
         outside(0x8402, past)},
        {"a shared file", [] {
             SharedFilePtr shared{0x8402, 0, 0, nullptr};
             SharedFilePtr::LoadData(&shared);
         },
         outside(0x8402, past)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(run_low(c.load), testing::ExitedWithCode(2), c.says);
    }
}

// An archive file the player's extraction or a mod holds damaged is refused
// as it mounts, with one line naming it and what is wrong, and code 2: a
// member's allocation row past the images, a block longer than the file, no
// archive at all. Each keeps the file's length, so the cartridge serves it.
TEST_F(Chain, DamagedArchivesAreRefusedAsTheyMount) {
    const unsigned id = cart->id_of("ARCHIVE/arc0.narc");
    const Bytes original = cart->files[id].bytes;
    NarcView view;
    const char* why = nullptr;
    ASSERT_TRUE(narc_parse(original.data(), original.size(), view, &why)) << why;
    const std::size_t fat = std::size_t(view.fat - original.data());
    const std::size_t fat_block = fat - 12;
    const u32 member3_start = u32(original[fat + 24] | original[fat + 25] << 8);
    char row[64];
    std::snprintf(row, sizeof row, "member 3 \\(%#x\\.\\.%#x\\)", member3_start, view.image_size + 1);
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<u8> bytes;
        std::string says;
    };
    const auto le = [](u32 v) { return std::vector<u8>{u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; };
    const Case cases[] = {
        {"a member's row past the images", fat + 28, le(view.image_size + 1),
         "is a damaged archive: the allocation row of " + std::string(row) + " lies outside its " +
             std::to_string(view.image_size) + " bytes of member images"},
        {"a block longer than the file", fat_block + 4, le(u32(original.size())),
         "is a damaged archive: the allocation table leaves the file"},
        {"no archive", 0, {'N', 'A', 'R', 'X'},
         "is no archive the game can mount: not a NARC \\(magic, byte order or version\\)"},
    };
    char name[96];
    std::snprintf(name, sizeof name, "extracted/qvd/files/ARCHIVE/arc0.narc \\(file id %#x\\) ", id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = original;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + std::ptrdiff_t(c.at));
        root->write("extracted/qvd/files/ARCHIVE/arc0.narc", std::string(damaged.begin(), damaged.end()));
        use_root(*root);
        const std::string line = "\\[cardfs\\] the game file " + std::string(name) + c.says +
                                 "; extract the game files again from the cartridge, or remove the mod that "
                                 "replaces this file\n";
        EXPECT_EXIT(run_low([] { LoadFile(0x8000); }), testing::ExitedWithCode(2), line);
        EXPECT_EXIT(run_low([] { LoadArchive(&fs_archive_slots[0]); }), testing::ExitedWithCode(2), line);
    }
    // A member's packed data whose size word says more than it can unpack to:
    // the archive mounts, the member is refused as it loads.
    {
        Bytes damaged = original;
        const u8* member = nullptr;
        u32 member_size = 0;
        ASSERT_TRUE(narc_member(view, 5, &member, &member_size, &why)) << why;
        ASSERT_EQ(std::memcmp(member, "LZ77", 4), 0);
        const std::size_t at = std::size_t(member - original.data());
        damaged[at + 5] = damaged[at + 6] = damaged[at + 7] = 0xFF;
        root->write("extracted/qvd/files/ARCHIVE/arc0.narc", std::string(damaged.begin(), damaged.end()));
        use_root(*root);
        const std::string line = "\\[cardfs\\] the game file [^\n]*\\(file id 0x8005\\) has damaged packed data: it "
                                 "says it unpacks to 16777215 bytes, more than its " +
                                 std::to_string(member_size - 4) + " packed bytes can hold; extract";
        EXPECT_EXIT(run_low([] { LoadFile(0x8005); }), testing::ExitedWithCode(2), line);
        EXPECT_EXIT(run_low([] {
                        SharedFilePtr shared{0x8005, 0, 0, nullptr};
                        SharedFilePtr::LoadData(&shared);
                    }),
                    testing::ExitedWithCode(2), line);
    }
    root->write("extracted/qvd/files/ARCHIVE/arc0.narc", std::string(original.begin(), original.end()));
    use_root(*root);
    run_low([] { EXPECT_TRUE(LoadArchive(&fs_archive_slots[0])); });
}

// The slots' paths come with the slot table; a slot the game's data gives no
// name is listed at boot and stops the program, said, when a file of it is asked.
TEST_F(Chain, SlotsWithoutANameAreSaid) {
    EXPECT_STREQ(fs_archive_slots[7].path.get(), "/ARCHIVE/ar1.narc");
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        const char* slot0 = fs_archive_slots[0].name.get();
        checks.expect(slot0 && std::string(slot0) == "ac0", "slot 0's registered name");
        checks.expect(fs_archive_slots[2].name.get() == nullptr, "slot 2's name without its terminator is none");
        checks.contains(*boot_log,
                        "[cardfs] the game's data gives no registered name for archive slot(s) 1 2 3 4 5 6 7 8 9 "
                        "10 11 12; their files cannot be loaded\n",
                        "the boot's line");
    });
    // The names are the game's data, which the player's extraction holds: the
    // file asked for is refused, and the run ends with code 2.
    const std::string line =
        "\\[cardfs\\] the game file [^\n]*\\(file id 0x8401\\) cannot be loaded: its archive slot 1 "
        "\\(/ARCHIVE/en1.narc, ids 0x8400-0x8426\\) has no registered name in the game's data; extract the game "
        "files again from the cartridge, or remove the mod that replaces this file\n";
    EXPECT_EXIT(run_low([] { LoadFile(0x8401); }), testing::ExitedWithCode(2), line);
    EXPECT_EXIT(run_low([] { archive_member_ptr(0x8401); }), testing::ExitedWithCode(2), line);
    EXPECT_EXIT(run_low([] {
                    SharedFilePtr shared{0x8401, 0, 0, nullptr};
                    SharedFilePtr::LoadData(&shared);
                }),
                testing::ExitedWithCode(2), line);
}

TEST_F(Chain, WholeFileReadsAndOverlayRows) {
    run_low([&] {
        buildtime_read();
        EXPECT_STREQ(sys_buildtime, "2009-02-13 23:31:30 build of th");
        OverlayRow row{};
        EXPECT_EQ(overlay_row_read(&row, 0, 1), 1);
        EXPECT_EQ(std::memcmp(&row, cart->ovt9.data() + 32, 32), 0);
        EXPECT_EQ(row.processor, 0u);
        OverlayRow untouched{};
        EXPECT_EQ(overlay_row_read(&untouched, 0, 2), 0);  // id = table length / 32
        EXPECT_EQ(overlay_row_read_plain(&row, 0, 0), 1);
        EXPECT_EQ(std::memcmp(&row, cart->ovt9.data(), 32), 0);
    });
    EXPECT_DEATH(run_low([] { file_read_by_path("/NO_SUCH_FILE", sys_buildtime, 31); }),
                 "FATAL: game Crash\\(\\) reached");
}

// The ROM archive registers under the program's own name, "rom"; when that
// fails (here: the name is taken already), a line says so.
TEST(RomArchive, AFailedRegistrationIsSaid) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir root;
        standard_cart().write(root);
        use_root(root);
        static FsArchive taken;  // game records lie below 4 GiB
        FS_InitArchive(&taken);
        checks.expect(FS_RegisterArchiveName(&taken, "ROM", 3), "the other archive registers");
        StderrCapture capture;
        run_low([] {
            card_rom_init();
            orvelfs_boot();
        });
        checks.contains(capture.text(),
                        "[cardfs] the ROM archive could not be registered as \"rom\" (an archive of that name is "
                        "registered already); no file can be opened by path\n",
                        "the registration's line");
        checks.eq(data_020a8074.name, 0u, "the ROM archive's name word");
    });
}

// A synthetic asset-path list: game strings lie below 4 GiB (static storage of
// the program), one path that names nothing and one directory among them.
const char* const kPaths[] = {"/data/a.bin", nullptr, "rom:/data/sub/c.bin", "/data/none.bin", "/data/sub",
                              "/data/b.lz"};
constexpr u32 kListed = sizeof kPaths / sizeof kPaths[0];
u32 g_priority_seen = 0;
u32 g_paths_asked = 0;
const char* list_path(u32 index) {
    ++g_paths_asked;
    g_priority_seen = ThreadPriority_Get(data_020a6134().current);
    return index < kListed ? kPaths[index] : (index == kOv0AssetPaths - 1 ? "/data/a.bin" : nullptr);
}

TEST_F(Chain, HandleTableResolvesTheListWithTheThreadLoweredAndFeedsItsUsers) {
    const P32<u16> fixture_table = ov0_handle_table;
    const u32 fixture_count = ov0_handle_table_count;
    thread_boot();
    OsThreadRecord* thread = data_020a6134().current;
    const u32 priority = ThreadPriority_Get(thread);
    ov0_build_tick_record_start()->start_time = 0xDEADBEEF;
    g_paths_asked = 0;
    run_low([] { ov0_handle_table_build_from(&list_path); });
    EXPECT_EQ(g_paths_asked, kOv0AssetPaths);
    EXPECT_EQ(g_priority_seen, kOv0BuildPriority);
    EXPECT_EQ(ThreadPriority_Get(thread), priority);
    EXPECT_NE(ov0_build_tick_record_start()->start_time, 0xDEADBEEFu);  // stamped on resuming
    ASSERT_EQ(ov0_handle_table_count, kOv0AssetPaths);
    const u16 expected[kListed] = {u16(cart->id_of("data/a.bin")), 0, u16(cart->id_of("data/sub/c.bin")), 0, 0,
                                   u16(cart->id_of("data/b.lz"))};
    for (u32 i = 0; i < kListed; ++i) EXPECT_EQ(ov0_handle_table[i], expected[i]) << "handle " << i;
    EXPECT_EQ(ov0_handle_table[kListed], 0);
    EXPECT_EQ(ov0_handle_table[kOv0AssetPaths - 1], cart->id_of("data/a.bin"));
    EXPECT_EQ(handle_to_file_id(5), cart->id_of("data/b.lz"));
    EXPECT_EQ(handle_to_file_id(0x8001), 0x8001u);
    run_low([&] { EXPECT_EQ(load(LoadFile(2), 1100), cart->files[cart->id_of("data/sub/c.bin")].bytes); });

    int non_zero = 0;
    for (u32 i = 0; i < kOv0AssetPaths; ++i) non_zero += ov0_handle_table[i] != 0;
    testing::internal::CaptureStderr();
    ov0_handle_table_report(1.5);
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("[boot] ov0 handle table: 2058 entries at "), std::string::npos) << line;
    EXPECT_NE(line.find("(" + std::to_string(non_zero) + " non-zero)"), std::string::npos) << line;
    int listed_non_zero = ov0_handle_table[kOv0AssetPaths - 1] != 0;
    for (u16 id : expected) listed_non_zero += id != 0;
    EXPECT_EQ(non_zero, listed_non_zero);

    // The build's own list: this build carries no game paths, so every handle
    // holds 0 and the table is still there for its users.
    run_low([] { ov0_handle_table_build(); });
    ASSERT_EQ(ov0_handle_table_count, kOv0AssetPaths);
    for (u32 i = 0; i < kOv0AssetPaths; ++i) ASSERT_EQ(ov0_handle_table[i], 0) << i;
    EXPECT_EQ(ThreadPriority_Get(thread), priority);

    ov0_handle_table = fixture_table;
    ov0_handle_table_count = fixture_count;
}

TEST(ThreadPriority, SetRelinksTheThreadByPriorityAndNeverTouchesIdle) {
    thread_boot();
    OSThreadInfo& manager = data_020a6134();
    OsThreadRecord* main_thread = manager.current;
    OsThreadRecord* idle = manager.table[1];
    const u32 main_priority = main_thread->priority;
    static OsThreadRecord loose{};  // in no list
    loose.priority = 7;
    EXPECT_EQ(ThreadPriority_Set(&loose, 9), 0u);
    EXPECT_EQ(loose.priority, 9u);
    EXPECT_EQ(ThreadPriority_Set(idle, 3), 0u);
    EXPECT_EQ(idle->priority, 0x20u);
    // A waiting thread of 0x18 right behind the main thread: lowering the main
    // thread past it links the main thread behind it, raising it again brings
    // it back in front.
    static OsThreadRecord waiting{};
    waiting.priority = 0x18;
    waiting.state = kOsThreadWaiting;
    waiting.next = main_thread->next;
    main_thread->next = &waiting;
    auto order = [&] {
        std::vector<OsThreadRecord*> threads;
        for (OsThreadRecord* t = manager.list; t; t = t->next) threads.push_back(t);
        return threads;
    };
    auto position = [&](OsThreadRecord* thread) {
        std::vector<OsThreadRecord*> threads = order();
        return std::find(threads.begin(), threads.end(), thread) - threads.begin();
    };
    EXPECT_EQ(ThreadPriority_Set(main_thread, 0x1C), 1u);
    EXPECT_EQ(main_thread->priority, 0x1Cu);
    EXPECT_EQ(position(main_thread), position(&waiting) + 1);
    EXPECT_EQ(ThreadPriority_Set(main_thread, 0x1C), 1u);  // unchanged, still listed
    EXPECT_EQ(ThreadPriority_Set(main_thread, main_priority), 1u);
    EXPECT_EQ(position(&waiting), position(main_thread) + 1);
    std::vector<OsThreadRecord*> threads = order();
    for (std::size_t i = 1; i < threads.size(); ++i) EXPECT_LE(threads[i - 1]->priority, threads[i]->priority);
    main_thread->next = waiting.next;
    EXPECT_EQ(manager.current.get(), main_thread);
}

}  // namespace

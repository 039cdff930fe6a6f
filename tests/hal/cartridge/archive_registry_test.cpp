// The archive registry: names joining and leaving the list, a full list and
// names of the wrong length refused, and a path finding its archive by its
// prefix (or starting at the current archive) over archives mounted in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cart_support.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "platform/low_arena.h"
#include "src/scenes/archive_registry.h"
#include "tests/support/cartridge_fixture.h"

namespace {

// The registry emptied for one test and put back after it.
struct EmptiedRegistry {
    // The member initialiser copies the list before the constructor body clears it, so the
    // destructor puts back exactly what stood there before the test.
    FsArchiveList saved = fs_archive_list;
    EmptiedRegistry() { fs_archive_list = FsArchiveList{}; }
    ~EmptiedRegistry() { fs_archive_list = saved; }
};

// Each call gives a fresh, initialised and unnamed record in low memory. These tests never free
// it, so a pointer to it stays good after its name has been released.
FsArchive* low_record() {
    auto* record = static_cast<FsArchive*>(low_alloc(sizeof(FsArchive), 16));
    FS_InitArchive(record);
    return record;
}

// Follows the next links from the head and checks each back link on the way, so a test that
// compares names also checks both directions of the list. The bound of 64, twice what a full list
// holds, ends the walk if the links ever form a loop.
std::vector<std::string> listed_names() {
    std::vector<std::string> out;
    FsArchive* prev = nullptr;
    for (FsArchive* a = fs_archive_list_head(); a && out.size() < 64; a = a->next) {
        EXPECT_EQ(a->prev.get(), prev) << "the back link of " << out.size();
        char text[4] = {};
        // The name is packed into a word. Three bytes copied into four zeroed ones always leave a
        // terminator, and a shorter name such as "ab" ends at its own zero byte.
        std::memcpy(text, &a->name, 3);
        out.emplace_back(text);
        prev = a;
    }
    return out;
}

// An image of `names` mounted in low memory under `name`.
struct ImageArchive {
    FsArchive* record = nullptr;
    // Member paths in file id order, as build_fnt numbers them, which need not be the order of the
    // names passed in.
    std::vector<std::string> by_id;

    ImageArchive(const char* name, const std::vector<std::string>& names, unsigned seed) {
        std::vector<Bytes> members;
        for (std::size_t i = 0; i < names.size(); ++i) members.push_back(pattern_bytes(20 + i, seed + unsigned(i)));
        const Bytes narc = build_narc(members, names);
        build_fnt(names, &by_id);
        // One block holds the record first and the archive's bytes right behind it. The archive
        // has to be copied because `narc` is gone when the constructor ends, while the mounted
        // archive goes on reading from these addresses.
        auto* block = static_cast<u8*>(low_alloc(sizeof(FsArchive) + narc.size(), 16));
        std::memcpy(block + sizeof(FsArchive), narc.data(), narc.size());
        NarcView view;
        const char* why = nullptr;
        EXPECT_TRUE(narc_parse(block + sizeof(FsArchive), narc.size(), view, &why));
        record = reinterpret_cast<FsArchive*>(block);
        FS_InitArchive(record);
        EXPECT_TRUE(FS_RegisterArchiveName(record, name, u32(std::strlen(name))));
        // The tables are passed as offsets from the start of the images. Both tables lie before
        // the images, so the 32-bit subtraction wraps: a table 0x100 below the base becomes
        // 0xFFFFFF00, and adding the base wraps back to its address. The allocation table takes 8
        // bytes a member, a start and an end word.
        const u32 base = p32_narrow(view.images);
        FS_LoadArchive(record, base, p32_narrow(view.fat) - base, view.count * 8, p32_narrow(view.fnt) - base,
                       view.fnt_size, nullptr, nullptr);
    }
    // An ImageArchive must be declared after the EmptiedRegistry. It is then destroyed first and
    // leaves the test's list before the saved one is put back.
    ~ImageArchive() { FS_ReleaseArchiveName(record); }
    // A path that is not in the archive gives the number of members, which is no member's id, so a
    // mistyped expectation fails instead of matching.
    u32 id_of(const std::string& path) const {
        return u32(std::find(by_id.begin(), by_id.end(), path) - by_id.begin());
    }
};

TEST(ArchiveRegistry, NamesJoinAtTheTailOnceAndLeaveWithTheHeadTakingOver) {
    console_up();
    EmptiedRegistry emptied;
    FsArchive* first = low_record();
    ASSERT_TRUE(FS_RegisterArchiveName(first, "ab", 2));
    EXPECT_EQ(fs_archive_list_head(), first);
    EXPECT_EQ(fs_current_archive(), first) << "the first archive listed is the current one";
    EXPECT_EQ(fs_current_directory(), 0u);

    struct Row {
        const char* name;
        u32 length;
        bool registers;
    };
    // Names compare without regard to case and are listed in lower case, so "CD" and "xyz" are
    // duplicates here. Lengths 0 and 4 fall outside the one to three characters a name may have.
    const Row rows[] = {
        {"cd", 2, true},  {"CD", 2, false},   {"ab", 2, false}, {"", 0, false},
        {"abcd", 4, false}, {"e", 1, true},   {"XyZ", 3, true}, {"xyz", 3, false},
    };
    // Ends up holding the records of "cd", "e" and "xyz", in that order; the releases below rely
    // on these indices.
    std::vector<FsArchive*> kept;
    for (const Row& r : rows) {
        FsArchive* record = low_record();
        EXPECT_EQ(FS_RegisterArchiveName(record, r.name, r.length), r.registers) << r.name << "/" << r.length;
        if (r.registers) kept.push_back(record);
        else EXPECT_EQ(record->name, 0u) << "a refused record is left unnamed: " << r.name;
    }
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"ab", "cd", "e", "xyz"}));
    EXPECT_EQ(fs_current_archive(), first) << "later names do not move the current archive";
    EXPECT_EQ(FS_FindArchive("Cd", 2), kept[0]);
    // A length of 0 matches nothing, even though the text begins with a listed name.
    EXPECT_EQ(FS_FindArchive("cde", 0), nullptr);

    EXPECT_FALSE(FS_RegisterArchiveName(kept[1], "new", 3)) << "a listed record cannot join twice";
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"ab", "cd", "e", "xyz"}));

    // Takes a record out of the middle. listed_names then also checks that the back link of "e"
    // has moved from "cd" to "ab".
    FS_ReleaseArchiveName(kept[0]);
    EXPECT_EQ(kept[0]->name, 0u);
    EXPECT_EQ(kept[0]->next.get(), nullptr);
    EXPECT_EQ(kept[0]->prev.get(), nullptr);
    FS_ReleaseArchiveName(kept[0]);  // unnamed: nothing
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"ab", "e", "xyz"}));

    // This record is both the head and the current archive, so releasing it has to move both on to
    // "e" and set the current directory back to the root, 0.
    FS_ReleaseArchiveName(first);
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"e", "xyz"}));
    EXPECT_EQ(fs_current_archive(), kept[1]) << "the head takes over as the current archive";
    EXPECT_EQ(fs_current_directory(), 0u);
    FS_ReleaseArchiveName(kept[2]);
    FS_ReleaseArchiveName(kept[1]);
    EXPECT_EQ(fs_archive_list_head(), nullptr);
    EXPECT_EQ(fs_current_archive(), nullptr);
}

TEST(ArchiveRegistry, AFullListRefusesTheNextNameWithOneLine) {
    console_up();
    EmptiedRegistry emptied;
    // Gives a distinct three-letter name for each index: 0 is "qaa", 26 is "qba" and 31 is "qbf".
    // None of them equals "zz", so the refusal below can only come from the full list.
    auto name_of = [](u32 i) { return std::string{'q', char('a' + i / 26), char('a' + i % 26)}; };
    std::vector<FsArchive*> records;
    for (u32 i = 0; i < FS_ARCHIVE_LIST_MAX; ++i) {
        records.push_back(low_record());
        ASSERT_TRUE(FS_RegisterArchiveName(records.back(), name_of(i).c_str(), 3)) << i;
    }
    FsArchive* extra = low_record();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FS_RegisterArchiveName(extra, "zz", 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[cardfs] the archive list is full (32 archives); \"zz\" is not registered\n");
    EXPECT_EQ(FS_FindArchive("zz", 2), nullptr);
    EXPECT_EQ(listed_names().size(), FS_ARCHIVE_LIST_MAX);

    // Frees a place in the middle of the list; the new name still joins at the tail and does not
    // take the old position.
    FS_ReleaseArchiveName(records[5]);
    EXPECT_TRUE(FS_RegisterArchiveName(extra, "zz", 2)) << "a freed place takes a name again";
    EXPECT_EQ(listed_names().back(), "zz");
}

TEST(ArchiveRegistry, APathFindsItsArchiveByPrefixOrStartsAtTheCurrentOne) {
    console_up();
    EmptiedRegistry emptied;
    const std::vector<std::string> names = {"file.bin", "abcd/x.bin", "d/x.bin"};
    // Registered first, so it becomes the current archive, the one that paths without a prefix are
    // looked up in. Both images hold the same paths and so give the same file ids; only the
    // archive pointer in the result tells them apart.
    ImageArchive ar1("ar1", names, 10);
    ImageArchive tw("tw", names, 40);
    FsArchive* unloaded = low_record();
    ASSERT_TRUE(FS_RegisterArchiveName(unloaded, "un", 2));
    ASSERT_EQ(fs_current_archive(), ar1.record);

    struct Row {
        const char* path;
        FsArchive* archive;  // null: not found
        const char* member;
    };
    const Row rows[] = {
        {"ar1:/file.bin", ar1.record, "file.bin"},
        {"ar1:file.bin", ar1.record, "file.bin"},
        {"AR1:\\file.bin", ar1.record, "file.bin"},
        {"tw:/d/x.bin", tw.record, "d/x.bin"},
        {"tw:abcd/x.bin", tw.record, "abcd/x.bin"},
        {"/file.bin", ar1.record, "file.bin"},
        {"\\d\\x.bin", ar1.record, "d/x.bin"},
        {"file.bin", ar1.record, "file.bin"},
        {"abcd/x.bin", ar1.record, "abcd/x.bin"},  // four characters, no ':'
        {"un:/file.bin", nullptr, nullptr},        // listed, not loaded
        {"zz:/file.bin", nullptr, nullptr},
        {":file.bin", nullptr, nullptr},
        {"abcd:x.bin", nullptr, nullptr},  // a ':' past the fourth character is a name
        {"ar1:/none.bin", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    run_low([&] {
        for (const Row& r : rows) {
            FsFileRef ref{};
            EXPECT_EQ(Fs_OpenByPathChecked(&ref, r.path), r.archive != nullptr) << r.path;
            if (!r.archive) continue;
            EXPECT_EQ(ref.archive.get(), r.archive) << r.path;
            const ImageArchive& image = r.archive == ar1.record ? ar1 : tw;
            EXPECT_EQ(ref.file_id, image.id_of(r.member)) << r.path;
        }

        // A prefix naming no loaded archive runs no command.
        FsFile request;
        FsFile::Init(&request);
        FsFileRef ref{};
        EXPECT_FALSE(FS_FindPath(&request, "un:/file.bin", &ref, nullptr));
        EXPECT_EQ(request.archive.get(), nullptr);

        // The last two arguments choose what is looked for: a file when the reference is given, a
        // directory when the position is. The low twelve bits of own_id number the directory
        // inside its archive, and the root is 0.
        FsDirPos directory{};
        FsFile::Init(&request);
        ASSERT_TRUE(FS_FindPath(&request, "tw:/d", nullptr, &directory));
        EXPECT_EQ(directory.archive.get(), tw.record);
        EXPECT_NE(directory.own_id & 0xFFF, 0u) << "a directory, not the root";
        FsFile::Init(&request);
        EXPECT_FALSE(FS_FindPath(&request, "tw:/file.bin", nullptr, &directory)) << "a file is not a directory";
    });
    // A plain record has no destructor to take its name off the list, unlike the two images, so it
    // is released by hand before the saved list returns.
    FS_ReleaseArchiveName(unloaded);
}

}  // namespace

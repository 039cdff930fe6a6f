// Fixed-address memory, atomic replace and paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/fixed_memory.h"
#include "platform/paths.h"
#include "tests/support/run_vornax.h"

namespace {

// Exercises memory reserved at a chosen address, then file replacement, then path and folder
// helpers, against the real system. The file tests each work in a TempDir and compare both
// contents and the folder listing, so a leftover temporary file fails them as surely as a damaged
// target. Failures are forced with atomic_replace_fail_next(), which has to be called just before
// the replacement it should break.
TEST(FixedMemory, ReservesAtTheAddressAndRefusesATakenRange) {
    const std::uintptr_t at = 0x0A000000;
    // Starts at a value that is neither success nor a system error number, so the 0 below shows
    // that the call wrote it.
    int error = -1;
    ASSERT_TRUE(fixed_reserve(at, 0x10000, MemProt::ReadWrite, &error));
    EXPECT_EQ(error, 0);
    *reinterpret_cast<volatile int*>(at) = 5;
    EXPECT_TRUE(range_is_mapped(at, 1));
    auto regions = memory_regions();
    const MemRegion* r = region_containing(regions, at + 0x100);
    ASSERT_NE(r, nullptr);
    // The region may begin lower than the reservation, because the system can merge neighbouring
    // mappings with equal permissions.
    EXPECT_LE(r->begin, at);
    EXPECT_EQ(r->perms.substr(0, 2), "rw");
    // Asks for 0x0A008000 to 0x0A018000, whose lower half is still held by the first reservation.
    // It must fail rather than map over it.
    EXPECT_FALSE(fixed_reserve(at + 0x8000, 0x10000, MemProt::ReadWrite, &error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(fixed_release(at, 0x10000));
    EXPECT_FALSE(range_is_mapped(at, 0x10000));
}

TEST(AtomicReplace, WritesNewContents) {
    TempDir dir;
    std::string path = dir.file("a.txt");
    ASSERT_TRUE(atomic_replace(path, "old", 3));
    ASSERT_TRUE(atomic_replace(path, "new text", 8));
    EXPECT_EQ(dir.read("a.txt"), "new text");
    EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(AtomicReplace, AFailureAtAnyPointLeavesTheOldFileWhole) {
    for (const char* point : {"open", "write", "fsync", "rename"}) {
        TempDir dir;
        std::string path = dir.file("save.bin");
        ASSERT_TRUE(atomic_replace(path, "previous", 8));
        atomic_replace_fail_next(point);
        std::string error;
        // Far larger than the old contents, so a write straight into the target would be plain to
        // see.
        std::string big(100000, 'x');
        // The caller names the temporary file here, and the listing below shows that this name too
        // is cleaned up after a failure.
        EXPECT_FALSE(atomic_replace(path, big.data(), big.size(), &error, dir.file("save.bin.tmp.7"))) << point;
        EXPECT_FALSE(error.empty()) << point;
        EXPECT_EQ(dir.read("save.bin"), "previous") << point;
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"save.bin"}) << point;
    }
}

// The step before the replacement sees the new contents whole in the temporary
// file and the old ones still at the path; refusing it replaces nothing.
TEST(AtomicReplace, TheStepBeforeTheReplacementSeesBothFiles) {
    for (bool agree : {true, false}) {
        TempDir dir;
        const std::string path = dir.file("save.bin"), temp = dir.file("save.bin.9.tmp");
        ASSERT_TRUE(atomic_replace(path, "previous", 8));
        std::string seen_old, seen_new;
        std::string error;
        // The step runs once the temporary file is complete and before it takes the target's name.
        // Returning false cancels the replacement, and the text put in why becomes the caller's
        // error.
        bool done = atomic_replace(path, "next", 4, &error, temp, [&](std::string* why) {
            seen_old = dir.read("save.bin");
            seen_new = dir.read("save.bin.9.tmp");
            if (!agree) *why = "refused";
            return agree;
        });
        EXPECT_EQ(done, agree);
        EXPECT_EQ(seen_old, "previous");
        EXPECT_EQ(seen_new, "next");
        EXPECT_EQ(dir.read("save.bin"), agree ? "next" : "previous");
        EXPECT_EQ(list_files(dir.path()), std::vector<std::string>{"save.bin"});
        EXPECT_EQ(error, agree ? "" : "refused");
    }
}

TEST(Paths, AFileKeptUnderASecondNameStaysWhereItWas) {
    TempDir dir;
    dir.write("a.bin", "contents");
    std::string error;
    ASSERT_TRUE(keep_file_as(dir.file("a.bin"), dir.file("b.bin"), &error)) << error;
    EXPECT_EQ(dir.read("a.bin"), "contents");
    EXPECT_EQ(dir.read("b.bin"), "contents");
    // Replacement puts a new file under the name instead of writing into the old one. Writing in
    // place would change b.bin as well if both names were links to one file.
    ASSERT_TRUE(atomic_replace(dir.file("a.bin"), "new", 3));
    EXPECT_EQ(dir.read("b.bin"), "contents");  // a replacement leaves the kept name alone
    EXPECT_FALSE(keep_file_as(dir.file("a.bin"), dir.file("b.bin"), &error));  // never over another file
    EXPECT_EQ(dir.read("b.bin"), "contents");
    EXPECT_FALSE(keep_file_as(dir.file("none"), dir.file("c.bin"), &error));
    std::vector<std::string> names = list_folder(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"}));
    // A missing folder lists as empty, so a caller cannot tell it from an empty one by the result.
    EXPECT_TRUE(list_folder(dir.file("none")).empty());
}

TEST(AtomicReplace, APrivateFileIsTheOwnersAloneFromTheStart) {
    TempDir dir;
    const std::string path = dir.file("secret");
    auto mode_of = [](const std::string& p) {
        struct stat st {};
        // Returns -1 for a missing file, which no permission value can equal.
        return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    };
    // A temporary file left behind readable by others keeps no such mode.
    dir.write("secret.tmp", "stale");
    // Sets the mode explicitly, since the mode of a newly written file depends on the process's
    // mask.
    ASSERT_EQ(chmod(dir.file("secret.tmp").c_str(), 0644), 0);
    ASSERT_TRUE(atomic_replace_private(path, "key", 3));
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(dir.read("secret"), "key");
    EXPECT_FALSE(dir.exists("secret.tmp"));
    // Replacing a file readable by others makes it private too.
    ASSERT_TRUE(atomic_replace(path, "open", 4));
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // The target is 0644 at this point, so the result must take its mode from the private write
    // and not from the file it replaces.
    ASSERT_TRUE(atomic_replace_private(path, "shut", 4));
    EXPECT_EQ(mode_of(path), 0600);
    atomic_replace_fail_next("write");
    EXPECT_FALSE(atomic_replace_private(path, "lost", 4));
    EXPECT_EQ(dir.read("secret"), "shut");
}

TEST(AtomicReplace, MissingFolderIsReportedNotCreated) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(atomic_replace(dir.file("no/such/x"), "a", 1, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(Paths, ProgramPathAndFolders) {
    EXPECT_FALSE(program_path().empty());
    // rfind() with position 0 matches only at the start, so this asks whether the program's path
    // begins with its folder.
    EXPECT_EQ(program_path().rfind(program_dir() + "/", 0), 0u);
    TempDir dir;
    EXPECT_TRUE(make_dirs(dir.file("x/y/z")));
    EXPECT_TRUE(dir_exists(dir.file("x/y/z")));
    EXPECT_TRUE(make_dir(dir.file("x")));  // existing is fine
    // Removing a file that does not exist counts as success, as the wanted state already holds.
    EXPECT_TRUE(remove_file(dir.file("none")));
    // The slash is added only where the first part lacks one, so both forms give "a/b".
    EXPECT_EQ(join_path("a/", "b"), "a/b");
    EXPECT_EQ(join_path("a", "b"), "a/b");
}

// A private folder is made 0700 whatever the process's mask, one left open by
// an older build is closed, and a link or a file in its place is refused.
TEST(Paths, APrivateFolderIsThisUsersAlone) {
    TempDir dir;
    auto mode = [](const std::string& path) {
        struct stat st{};
        // lstat() looks at a link itself and not at its target. The failure value 01000 lies
        // outside the 0777 mask, so it cannot be mistaken for a real mode.
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
    };
    std::string error;
    ASSERT_TRUE(make_private_dirs(dir.file("run/vornax"), &error)) << error;
    EXPECT_EQ(mode(dir.file("run/vornax")), 0700u);
    ASSERT_TRUE(make_dirs(dir.file("open")));
    ASSERT_EQ(chmod(dir.file("open").c_str(), 0755), 0);
    ASSERT_TRUE(make_private_dirs(dir.file("open"), &error)) << error;
    EXPECT_EQ(mode(dir.file("open")), 0700u);
    // The target is by now a private folder of this user, so only the link itself can be the
    // reason for the refusal.
    ASSERT_EQ(symlink(dir.file("open").c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(make_private_dirs(dir.file("link"), &error));
    EXPECT_NE(error.find("not a folder of this user's own"), std::string::npos) << error;
    dir.write("file", "x");
    EXPECT_FALSE(make_private_dirs(dir.file("file"), &error));
}

}  // namespace

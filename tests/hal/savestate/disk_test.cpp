// The disk savestate: a round trip in one process and across two, the table of
// refused files (each with its short text, the world and the file untouched),
// the key file, and damaged copies that are never applied.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "hal/savestate/savestate.h"
#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace {

// Both sizes come from the savestate's own header, so every offset worked out below moves with
// them when the header or the tag grows.
constexpr std::size_t kHeader = kSavestateHeaderBytes, kTag = kSavestateTagBytes;
// These offsets are spelled out by hand and must follow any change of the header's layout: the
// magic fills bytes 0 to 7, the 4-byte format number sits at 8, the build text runs from 12 and
// must end before 84, and two 8-byte words follow at 84 and 92.
constexpr std::size_t kVersionField = 8, kBuildField = 12, kArenaBaseField = 84, kArenaSizeField = 92;

// A test's own data folder and instance, removed at the end.
struct DiskPlaces {
    std::string home;
    // The process id in both names keeps test runs side by side from sharing a folder or a state
    // file, and clearing the folder first drops what an earlier run with the same id left.
    // Construct it before ss_build_world, so the folder, instance and arena size are settled when
    // the world is made.
    explicit DiskPlaces(const char* name) {
        home = "/tmp/vornax-ss-" + std::string(name) + "-" + std::to_string(::getpid());
        std::filesystem::remove_all(home);
        ss_use_places(home, std::string(name) + std::to_string(::getpid()));
        env_set("VORNAX_HOST_ARENA_MB", "1");
    }
    // The state file is removed by its own path, so the cleanup does not depend on it lying under
    // `home`. An empty path means there is no file to remove.
    ~DiskPlaces() {
        std::filesystem::remove_all(home);
        const std::string path = ss_disk_path();
        if (!path.empty()) std::remove(path.c_str());
    }
    // The key file appears with the first save, so a caller that reads it, such as retag, must
    // come after one.
    std::string key() const { return home + "/vornax/savestate.key"; }
};

// Copies bytes because a field need not be aligned in the buffer. There is no bounds check: `at +
// 4` must lie within the file.
void put32(std::vector<u8>& file, std::size_t at, u32 value) { std::memcpy(file.data() + at, &value, 4); }
// The 8-byte fields at 84 and 92 are not multiples of 8, so a plain u64 store through a cast
// pointer would be misaligned.
void put64(std::vector<u8>& file, std::size_t at, u64 value) { std::memcpy(file.data() + at, &value, 8); }
// Lets a case shift a field relative to what the save wrote, instead of assuming the value.
u64 get64(const std::vector<u8>& file, std::size_t at) {
    u64 value;
    std::memcpy(&value, file.data() + at, 8);
    return value;
}

// Signs a changed file again with the user's key, as a file written by a
// process in another setting would be.
void retag(std::vector<u8>& file, const std::string& key_path) {
    const std::vector<u8> key = ss_read(key_path);
    // The tag covers everything in front of it, the header and all three bodies. Call this after
    // the last edit and on a file that still has its tag, or the wrong bytes are signed and
    // overwritten.
    const CryptoPart part{file.data(), file.size() - kTag};
    hmac_sha256(key, std::span<const CryptoPart>(&part, 1), file.data() + file.size() - kTag);
}

// Saves, wrecks the running world, loads, and compares memory and file with what they were at the
// save.
TEST(SavestateDisk, AWrittenStateLoadsBackByteExact) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("roundtrip");
        ss_build_world(11, 3);
        c.expect(savestate_disk_enabled(), "the arena sits at its fixed base");
        c.expect(savestate_save_disk(), "written");
        // Taken before the scribble, so the saved bytes are there to compare with after the load.
        const SsRanges saved = ss_ranges();
        const std::vector<u8> file = ss_read(ss_disk_path());
        // The parts follow each other with no padding: header, arena, image, hardware store, tag.
        // The damage cases below find their bytes by this same sum, so a change here shifts their
        // targets too.
        c.eq(file.size(), kHeader + saved.arena.size() + saved.image.size() + saved.hw.size() + kTag, "file size");
        c.expect(std::memcmp(file.data(), "VORNAXST", 8) == 0, "magic");
        // Reads up to the first zero byte, so the build text must be terminated inside its field.
        // The prefix "build-id " is 9 characters long, which makes kBuildField + 9 the first
        // character of the identity itself, the byte other tests flip.
        const std::string build(reinterpret_cast<const char*>(file.data() + kBuildField));
        c.expect(build.rfind("build-id ", 0) == 0 && build.size() > 20, "a real build identity: " + build);
        c.expect(!std::filesystem::exists(ss_disk_path() + ".tmp"), "no temporary file left");

        // Without this the world would already equal `saved`, and a load that did nothing would
        // pass.
        ss_scribble(77);
        c.expect(savestate_load_disk(), "loaded");
        c.expect(ss_ranges() == saved, "all three ranges byte-identical");
        c.eq(std::string(savestate_last_refusal()), std::string(), "no refusal");
        c.expect(savestate_exists(), "the slot holds the loaded world");
        c.expect(ss_read(ss_disk_path()) == file, "a load leaves the file as it was");
    });
}

TEST(SavestateDisk, TheKeyIsMadeOnceAndReadableByTheUserAlone) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("key");
        ss_build_world(12, 0);
        c.expect(savestate_save_disk(), "written");
        struct stat st {};
        c.expect(::stat(places.key().c_str(), &st) == 0, "the key exists at " + places.key());
        // The mask drops the file-type bits that stat also puts in st_mode, leaving only the
        // permissions.
        c.eq_hex(st.st_mode & 0777, 0600, "mode");
        c.eq(static_cast<long long>(st.st_size), 32LL, "size");
        const std::vector<u8> key = ss_read(places.key());
        // A second save must find and reuse the key. A new one would leave files signed earlier
        // with a tag that no longer matches.
        c.expect(savestate_save_disk(), "written again");
        c.expect(ss_read(places.key()) == key, "the same key signs the second file");

        // A key others may read is not used: nothing is written, nothing loads.
        const std::vector<u8> file = ss_read(ss_disk_path());
        ::chmod(places.key().c_str(), 0644);
        StderrCapture err;
        c.expect(!savestate_save_disk(), "no save with an open key");
        // The file still carries a good tag here, so the key's mode alone is what stops the load.
        c.expect(!savestate_load_disk(), "no load with an open key");
        c.contains(err.text(), "is open to other users (mode 644)", "the key's line");
        c.expect(ss_read(ss_disk_path()) == file, "the earlier file stays");
    });
}

// Breaks the replacement at each of its four steps in turn. The earlier file must survive each
// time, because the new bytes go to a temporary file that takes the real name only at the rename.
TEST(SavestateDisk, AFailedWriteKeepsTheEarlierFile) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("failwrite");
        ss_build_world(13, 0);
        c.expect(savestate_save_disk(), "a first file");
        const std::vector<u8> file = ss_read(ss_disk_path());
        // Makes the world differ from the first file, so a save that got through by mistake would
        // change the file's bytes.
        ss_scribble(5);
        const std::string temp = ss_disk_path() + ".tmp";
        for (const char* point : {"open", "write", "fsync", "rename"}) {
            // Armed anew on each pass for the one save that follows.
            atomic_replace_fail_next(point);
            StderrCapture err;
            c.expect(!savestate_save_disk(), std::string("fails at ") + point);
            // Compares the whole captured text, so an extra line fails too. Open, write and fsync
            // share one wording; only the rename has its own, which names both paths.
            c.eq(err.text(), std::string(point) == "rename"
                                 ? "[savestate] rename " + temp + " -> " + ss_disk_path() + " failed; disk save skipped\n"
                                 : "[savestate] write to " + temp + " failed; disk save skipped\n",
                 std::string("the line at ") + point);
            c.expect(ss_read(ss_disk_path()) == file, std::string("earlier file kept at ") + point);
            c.expect(!std::filesystem::exists(ss_disk_path() + ".tmp"), std::string("temporary removed at ") + point);
        }
    });
}

TEST(SavestateDisk, AWorldWithoutACameraFillsTheSlotButWritesNoFile) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("nocamera");
        ss_build_world(14, 0);
        c.expect(savestate_save_disk(), "a first file");
        const std::vector<u8> file = ss_read(ss_disk_path());
        // The last argument leaves the Camera out. The first file is already on disk, so the test
        // can tell a skipped write from one that replaced it.
        ss_build_world(15, 0, false);
        StderrCapture err;
        // The key's result speaks for the slot: it is true even though the disk part was skipped.
        c.expect(savestate_key_save("F8", true), "F8 fills the slot");
        c.contains(err.text(), "not in a state that can be reloaded -- it has no Camera (data_0209f318 is null)",
                   "the skipped write");
        // The status has to say that the state lasts for this run only, since no file was written
        // that a later process could load.
        c.eq(std::string(savestate_status_text()), std::string("state saved for THIS RUN (F9 loads it)"), "status");
        c.expect(ss_read(ss_disk_path()) == file, "the earlier file stays");
    });
}

// One refused file: how it is made from a good one, the switches, the short text.
struct Refusal {
    const char* name;
    // Gets the file's bytes, the key's path and the sizes of the arena and image bodies, enough to
    // aim at a given body. A case that wants to be judged on its content must retag the file
    // itself; otherwise the tag no longer matches.
    std::function<void(std::vector<u8>&, const std::string& key, std::size_t arena, std::size_t image)> damage;
    // Sets VORNAX_SAVESTATE_NO_GUARD for the case, to show which refusals the switch does not
    // lift.
    bool no_guard;
    const char* short_text;
    const char* line = nullptr;  // the refusal's whole line, where a case reads it
};

// Cases that sign the file again reach the checks on build, base, size, format and world; most of
// the unsigned ones end as "file is damaged". Each case must also leave both the running world and
// the file as they were.
TEST(SavestateDisk, RefusedFilesLeaveTheWorldAndTheFileUntouched) {
    using File = std::vector<u8>;
    const Refusal cases[] = {
        {"another build identity",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // Flips the first character after "build-id ", so prefix and length stay right and
             // only the identity differs.
             f[kBuildField + 9] ^= 1;
             retag(f, key);
         },
         false, "save state refused: another build"},
        {"another arena base",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // Moves the recorded base by 1 MiB from whatever the save wrote, so it differs from
             // the running arena's.
             put64(f, kArenaBaseField, get64(f, kArenaBaseField) + 0x100000);
             retag(f, key);
         },
         false, "save state refused: memory moved"},
        {"another arena base with NO_GUARD",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // The same edit as above, now with the switch on: it does not excuse a moved arena.
             put64(f, kArenaBaseField, get64(f, kArenaBaseField) + 0x100000);
             retag(f, key);
         },
         true, "save state refused: memory moved"},
        {"another arena size with NO_GUARD",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // Only the size field doubles; the body keeps its length. The expected text is "wrong
             // size" and not "damaged", so the field is held against the running arena before a
             // missing body is reported.
             put64(f, kArenaSizeField, get64(f, kArenaSizeField) * 2);
             retag(f, key);
         },
         true, "save state refused: wrong size"},
        {"an untagged state of the older format",
         [](File& f, const std::string&, std::size_t, std::size_t) {
             // Format 3 had no tag, so the tag is cut off and nothing is signed. The length equals
             // that of the "no tag" case; the format number alone earns this file its own text.
             put32(f, kVersionField, 3);
             f.resize(f.size() - kTag);
         },
         false, "save state refused: untagged older format"},
        {"the older format with NO_GUARD",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // Here a valid tag is present, yet the number 3 still decides the text, and the
             // switch does not help.
             put32(f, kVersionField, 3);
             retag(f, key);
         },
         true, "save state refused: untagged older format"},
        {"a format of its own",
         [](File& f, const std::string& key, std::size_t, std::size_t) {
             // Neither the current format 4 nor the known older 3, so it gets the general text.
             put32(f, kVersionField, 5);
             retag(f, key);
         },
         false, "save state refused: different format"},
        {"716 bytes", [](File& f, const std::string&, std::size_t, std::size_t) { f.resize(716); }, false,
         "save state refused: file is damaged"},
        {"cut in the arena body",
         [](File& f, const std::string&, std::size_t arena, std::size_t) { f.resize(kHeader + arena / 2); }, false,
         "save state refused: file is damaged", "[savestate] disk state refused: arena body truncated\n"},
        {"cut in the image body",
         [](File& f, const std::string&, std::size_t arena, std::size_t image) { f.resize(kHeader + arena + image / 2); },
         false, "save state refused: file is damaged", "[savestate] disk state refused: qvstate body truncated\n"},
        {"cut in the hardware body",
         [](File& f, const std::string&, std::size_t, std::size_t) { f.resize(f.size() - kTag - 1000); }, false,
         "save state refused: file is damaged", "[savestate] disk state refused: hardware-store body truncated\n"},
        {"a flipped byte in the arena body",
         [](File& f, const std::string&, std::size_t arena, std::size_t) { f[kHeader + arena / 3] ^= 0x10; }, false,
         "save state refused: file is damaged"},
        {"a flipped byte in the image body",
         [](File& f, const std::string&, std::size_t arena, std::size_t image) { f[kHeader + arena + image / 3] ^= 1; },
         false, "save state refused: file is damaged"},
        {"a flipped byte in the hardware body",
         [](File& f, const std::string&, std::size_t, std::size_t) { f[f.size() - kTag - 5000] ^= 0x80; }, false,
         "save state refused: file is damaged"},
        {"a flipped byte in the hardware body with NO_GUARD",
         [](File& f, const std::string&, std::size_t, std::size_t) { f[f.size() - kTag - 5000] ^= 0x80; }, true,
         "save state refused: file is damaged"},
        {"a flipped byte in the tag", [](File& f, const std::string&, std::size_t, std::size_t) { f.back() ^= 2; },
         false, "save state refused: file is damaged"},
        {"no tag", [](File& f, const std::string&, std::size_t, std::size_t) { f.resize(f.size() - kTag); }, false,
         "save state refused: file is damaged"},
        {"a world without a Camera, signed",
         [](File& f, const std::string& key, std::size_t arena, std::size_t) {
             // Offset of the camera word in the file: past the header and the arena body, then as
             // far into the image body as the word lies from the start of the image in memory. A
             // word 0x100 bytes into the image is found at kHeader + arena + 0x100.
             const std::size_t at = kHeader + arena +
                                    (reinterpret_cast<const u8*>(data_0209f318()) - ss_image());
             // Nulls the saved camera pointer. With the tag renewed afterwards, only the check of
             // the world itself can refuse the file.
             std::memset(f.data() + at, 0, 4);
             retag(f, key);
         },
         false, "save state refused: it does not describe a world this game can run"},
    };
    for (const Refusal& k : cases) {
        // One process per case, so the switch, the refusal text and the world of one case cannot
        // colour the next.
        EXPECT_IN_FRESH_PROCESS([&k](Checks& c) {
            DiskPlaces places("refused");
            if (k.no_guard) env_set("VORNAX_SAVESTATE_NO_GUARD", "1");
            ss_build_world(21, 1);
            c.expect(savestate_save_disk(), std::string(k.name) + ": written");
            std::vector<u8> file = ss_read(ss_disk_path());
            k.damage(file, places.key(), ss_arena_size(), ss_image_size());
            ss_write(ss_disk_path(), file);
            // Comes after the file is written, so the world in memory differs from the one in the
            // file and even a partly applied load would show in the ranges.
            ss_scribble(3);
            const SsRanges before = ss_ranges();
            StderrCapture err;
            c.expect(!savestate_load_disk(), std::string(k.name) + ": refused");
            c.eq(std::string(savestate_last_refusal()), std::string(k.short_text), k.name);
            if (k.line) c.contains(err.text(), k.line, std::string(k.name) + ": the line");
            c.expect(ss_ranges() == before, std::string(k.name) + ": the world is untouched");
            c.expect(ss_read(ss_disk_path()) == file, std::string(k.name) + ": the file is left in place");
        });
    }
}

// The tagged layout has a format number of its own: a file of the untagged
// format (the same number before the tag came) is refused naming that format
// and the file, with one line.
TEST(SavestateDisk, AnUntaggedStateOfTheOlderFormatIsRefusedByName) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("untagged");
        ss_build_world(22, 1);
        c.expect(savestate_save_disk(), "written");
        std::vector<u8> file = ss_read(ss_disk_path());
        u32 version = 0;
        std::memcpy(&version, file.data() + kVersionField, 4);
        c.eq(version, 4u, "the tagged layout's format");
        // Rebuilds the older shape from a current file: first the number, then the tag dropped
        // from the end.
        put32(file, kVersionField, 3);
        file.resize(file.size() - kTag);
        ss_write(ss_disk_path(), file);
        StreamCapture err(stderr);
        c.expect(!savestate_load_disk(), "refused");
        const std::string text = err.text();
        c.contains(text,
                   "[savestate] disk state refused: " + ss_disk_path() +
                       " is an untagged state of format 3, written by an older build; this build reads only tagged "
                       "states of format 4, so it is left untouched\n",
                   "the line");
        // The check above only looks for the line somewhere in the text; this one rules out any
        // further line.
        c.eq(std::count(text.begin(), text.end(), '\n'), 1, "one line");
    });
}

// The other half of the table's NO_GUARD cases: a build difference is the kind of mismatch the
// switch does excuse, provided the tag is valid.
TEST(SavestateDisk, NoGuardLetsASignedFileThroughABuildDifferenceOnly) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("noguard");
        env_set("VORNAX_SAVESTATE_NO_GUARD", "1");
        ss_build_world(31, 2);
        c.expect(savestate_save_disk(), "written");
        const SsRanges saved = ss_ranges();
        std::vector<u8> file = ss_read(ss_disk_path());
        file[kBuildField + 9] ^= 1;
        // Needed even with the switch on, as a file whose tag does not match is refused
        // regardless.
        retag(file, places.key());
        ss_write(ss_disk_path(), file);
        ss_scribble(8);
        StderrCapture err;
        c.expect(savestate_load_disk(), "loaded anyway");
        c.contains(err.text(), "VORNAX_SAVESTATE_NO_GUARD=1: loading it anyway", "the forensic line");
        c.expect(ss_ranges() == saved, "the world came back");
    });
}

// The forensic switch also lets through a signed world that fails the world
// check, with its reason on the line.
TEST(SavestateDisk, NoGuardLoadsASignedWorldThatFailsTheWorldCheck) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("unrunnable");
        env_set("VORNAX_SAVESTATE_NO_GUARD", "1");
        ss_build_world(33, 1);
        c.expect(savestate_save_disk(), "written");
        std::vector<u8> file = ss_read(ss_disk_path());
        // The same sum as in the table's Camera case: header, arena body, then the word's distance
        // into the image.
        const std::size_t at =
            kHeader + ss_arena_size() + (reinterpret_cast<const u8*>(data_0209f318()) - ss_image());
        std::memset(file.data() + at, 0, 4);
        retag(file, places.key());
        ss_write(ss_disk_path(), file);
        ss_scribble(5);
        StderrCapture err;
        c.expect(savestate_load_disk(), "loaded anyway");
        c.contains(err.text(), "[savestate] VORNAX_SAVESTATE_NO_GUARD=1: the saved world is not runnable (",
                   "the forensic line");
        c.contains(err.text(), "), loading it anyway.\n", "the line's end");
        // A waived check prints its line but must not leave a refusal behind, or the caller would
        // see a failed load.
        c.eq(std::string(savestate_last_refusal()), std::string(), "no refusal");
        c.eq(*data_0209f318(), 0u, "the world inside the file came back, camera and all");
    });
}

TEST(SavestateDisk, AStateWrittenByOneProcessLoadsInAnother) {
    // The children run this body again: the parent's places hold for all.
    if (!env_get("VORNAX_SS_TEST_FOLDER")) {
        // Set only when absent. A child that runs this body again inherits the parent's values;
        // without the test above it would build names from its own process id, and the two
        // children would never meet at one file.
        env_set("VORNAX_SS_TEST_FOLDER", ("/tmp/vornax-ss-twoproc-" + std::to_string(::getpid())).c_str());
        env_set("VORNAX_SS_TEST_INSTANCE", ("twoproc" + std::to_string(::getpid())).c_str());
    }
    const std::string folder = env_get("VORNAX_SS_TEST_FOLDER");
    std::filesystem::create_directories(folder);
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const std::string f = env_get("VORNAX_SS_TEST_FOLDER");
        ss_use_places(f, env_get("VORNAX_SS_TEST_INSTANCE"));
        env_set("VORNAX_HOST_ARENA_MB", "1");
        ss_build_world(41, 1);
        c.expect(savestate_save_disk(), "the first process writes");
        // The hashes go through a file because the second process shares no memory with the first.
        ss_write(f + "/hashes", [] {
            // Held in one string so that begin and end belong to the same object; two calls to
            // ss_hashes would give iterators of two different strings.
            const std::string h = ss_hashes();
            return std::vector<u8>(h.begin(), h.end());
        }());
    });
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const std::string f = env_get("VORNAX_SS_TEST_FOLDER");
        ss_use_places(f, env_get("VORNAX_SS_TEST_INSTANCE"));
        env_set("VORNAX_HOST_ARENA_MB", "1");
        // Another seed than the first process's 41, so equal hashes after the load can only come
        // from the file.
        ss_build_world(99, 0);
        const std::vector<u8> h = ss_read(f + "/hashes");
        c.expect(ss_hashes() != std::string(h.begin(), h.end()), "the second process starts elsewhere");
        c.expect(savestate_load_disk(), "the second process loads");
        c.eq(ss_hashes(), std::string(h.begin(), h.end()), "the same three hashes");
        // There is no DiskPlaces here to clean up, so the last reader removes the state file
        // itself.
        std::remove(ss_disk_path().c_str());
    });
    std::filesystem::remove_all(folder);
    // Unset so that another run of this test in the same process sets its places up from the
    // start.
    env_unset("VORNAX_SS_TEST_FOLDER");
    env_unset("VORNAX_SS_TEST_INSTANCE");
}

// Tries a thousand random damages on one good file, each undone before the next, and counts the
// loads that succeed; the count must stay at zero.
TEST(SavestateDisk, DamagedCopiesAreNeverApplied) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        DiskPlaces places("damaged");
        ss_build_world(51, 2);
        c.expect(savestate_save_disk(), "written");
        const std::string path = ss_disk_path();
        const std::vector<u8> good = ss_read(path);
        ss_scribble(6);
        const SsRanges before = ss_ranges();
        // A fixed seed, so a failing run can be repeated.
        std::mt19937 random(1234);
        int applied = 0;
        // Each copy is made in place from the good file and put back after its
        // load, so only the damaged bytes are written.
        const int fd = ::open(path.c_str(), O_RDWR);
        c.expect(fd >= 0, "the file opens");
        for (int copy = 0; copy < 1000 && fd >= 0; ++copy) {
            // 0 cuts, 1 extends, 2 flips bytes in the header, 3 flips bytes anywhere. The header
            // has a kind of its own because offsets drawn over the whole file would seldom land in
            // it.
            const int kind = static_cast<int>(random() % 4);
            std::vector<std::size_t> flipped;
            std::size_t cut = good.size();
            if (kind == 0) {  // a cut anywhere
                // From 0 to size - 1, so the file may become empty but never keeps its full
                // length.
                cut = random() % good.size();
                c.expect(::ftruncate(fd, static_cast<off_t>(cut)) == 0, "cut");
            } else if (kind == 1) {  // bytes added at the end
                // 1 to 64 bytes, all of one value, placed after the tag, so the file's last bytes
                // are no longer the tag.
                const std::vector<u8> extra(1 + random() % 64, static_cast<u8>(random()));
                c.expect(::pwrite(fd, extra.data(), extra.size(), static_cast<off_t>(good.size())) ==
                             static_cast<ssize_t>(extra.size()), "extend");
            } else {  // a few bytes of the header, or anywhere
                const std::size_t span = kind == 2 ? kHeader : good.size();
                for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
                    const std::size_t at = random() % span;
                    // An offset drawn twice is skipped but still uses up a turn, so a copy may
                    // carry fewer flips than drawn. The first is never skipped, so at least one
                    // byte is always wrong.
                    if (std::find(flipped.begin(), flipped.end(), at) != flipped.end()) continue;
                    // The mask runs from 1 to 255 and is never 0, so the byte always changes: 0x41
                    // with mask 1 becomes 0x40.
                    const u8 bad = static_cast<u8>(good[at] ^ (1 + random() % 255));
                    c.expect(::pwrite(fd, &bad, 1, static_cast<off_t>(at)) == 1, "flip");
                    flipped.push_back(at);
                }
            }
            {
                // The capture ends with this block, before the mending checks run.
                StderrCapture quiet;
                if (savestate_load_disk()) ++applied;
            }
            if (kind == 0) {
                // Writing at the cut grows the file back to its full length. With 1000 good bytes
                // cut at 600, the 400 from offset 600 are written again.
                c.expect(::pwrite(fd, good.data() + cut, good.size() - cut, static_cast<off_t>(cut)) ==
                             static_cast<ssize_t>(good.size() - cut), "mend the cut");
            } else if (kind == 1) {
                c.expect(::ftruncate(fd, static_cast<off_t>(good.size())) == 0, "drop the extra bytes");
            } else {
                // Restores only the recorded offsets, which is why each flip must be noted in
                // `flipped`.
                for (std::size_t at : flipped) c.expect(::pwrite(fd, &good[at], 1, static_cast<off_t>(at)) == 1, "unflip");
            }
        }
        if (fd >= 0) ::close(fd);
        // Proves that the mending worked; leftover damage would have made later refusals say
        // nothing about their own copy.
        c.expect(ss_read(path) == good, "the good file is back");
        c.eq(applied, 0, "damaged copies applied");
        // `before` was taken after the scribble and differs from the file's world, so a single
        // applied copy would show here.
        c.expect(ss_ranges() == before, "the world is untouched");
    });
}

}  // namespace

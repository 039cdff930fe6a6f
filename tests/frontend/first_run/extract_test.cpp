// Extraction of a synthetic cartridge dump: the outputs and their contents, the
// failures with their exact messages, and that a failure leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/first_run/extract.h"
#include "hosting/romdata/sha256.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_cartridge.h"
#include "tests/support/demo_set.h"
#include "tests/support/dump_builder.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_set.h"

namespace fs = std::filesystem;

namespace {

// A destination folder with a dump and the build's two tables beside it.
struct Kit {
    TempDir dir;
    DumpSpec spec = default_dump_spec();
    BuiltDump dump;
    // Members are initialised in the order they are declared, so this must stay below dir. A test
    // may point it elsewhere, which is why the clean-up checks on failed runs look at dir and not
    // at dest.
    std::string dest = dir.path();
    std::string rom;  // an explicit dump path, or empty to let the run find it

    // Derives the dump, recipe, manifest and digest from spec as it stands now. A change to spec
    // has to come before this call, and damage to the built bytes has to come after it and before
    // the place functions.
    void build() { dump = build_dump(spec); }
    // Writes the bytes dump holds at the time of the call. Before build() that is an empty file,
    // and a later edit of dump reaches the disk only through another call.
    void place_dump(const std::string& relative = "game.qvr") const { dir.write(relative, to_string(dump.rom)); }
    void place_recipe() const { dir.write("romdata.recipe.tsv", dump.recipe); }
    void place_manifest() const { dir.write("romdata.manifest", dump.manifest); }
    void place_all() const {
        place_dump();
        place_recipe();
        place_manifest();
    }
};

struct Outcome {
    int code;
    std::string out;
};

// Runs the extraction in this process and hands back its return code with everything it narrated.
// The caller's cancel flag is passed on as a pointer, so it must outlive the call; null means the
// run has no flag to look at.
Outcome extract(const Kit& kit, const std::atomic<bool>* cancel = nullptr) {
    std::FILE* f = std::tmpfile();
    ExtractRequest request;
    request.rom = kit.rom;
    request.destination = kit.dest;
    request.out = f;
    request.cancel = cancel;
    // The run finishes here, before any output is read back, so the text collected below is
    // complete.
    Outcome o{extract_run(request), {}};
    // A stream that was written to must be repositioned before it may be read, and the reading has
    // to start at the first byte.
    std::rewind(f);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) o.out.append(buffer, n);
    // Closing also deletes the temporary file, so the text must have been copied out by now.
    std::fclose(f);
    return o;
}

// Every file and folder below `root`, so that a leftover empty folder shows.
std::set<std::string> tree(const std::string& root) {
    // A set gives the same order whatever order the file system lists entries in, so two snapshots
    // can be compared directly. Names alone are recorded: a file whose bytes changed still
    // compares equal here, and contents() exists for that.
    std::set<std::string> entries;
    std::error_code ec;
    // The error_code forms end the loop on a failure where the plain ones would throw. A root that
    // cannot be opened therefore gives an empty set.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        entries.insert(fs::relative(it->path(), root).string() + (it->is_directory() ? "/" : ""));
    return entries;
}

// Matches a complete line. The newline put in front of the text lets its first line match too, and
// a last line without a newline does not count. Thus "##REASON x" does not satisfy a search for
// "x".
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Copies the half-open range from offset to offset + size. Nothing is checked, so the range must
// lie inside the dump; the callers pass the table positions that the builder reported.
std::string slice(const std::vector<u8>& rom, u32 offset, u32 size) {
    return std::string(rom.begin() + offset, rom.begin() + offset + size);
}

// These two lines are expected after failures marked polite in the cases below, and must not both
// appear after the others.
const char* const kTrailer1 = "This kit contains no game data of its own, by design. It needs a dump";
const char* const kTrailer2 = "of a Vornax cartridge that you own. See README.txt.";

// Checks the whole result of a good run: progress lines, the catalogues, the tables cut from the
// dump, the rebuilt blob, the unpacked files, and finally that the destination holds nothing
// beyond them.
TEST(Extract, ProducesEveryOutputWithItsContents) {
    Kit kit;
    kit.build();
    kit.place_all();
    Outcome o = extract(kit);
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 2 Reading the file tables")) << o.out;
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 70 Unpacked 9 files"));
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 71 Decompressing overlay 0"));
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 74 Cataloguing asset handle 400 of 2058"));
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 80 Decompressing arm9 (1 of 4)"));
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 84 Decompressing ov000 (2 of 4)"));
    EXPECT_TRUE(has_line(o.out, "##PROGRESS 100 Done"));
    EXPECT_TRUE(has_line(o.out, "Done. The game data is ready in " + kit.dest));

    // Rows run in order of file id and start at 3. An empty file still gets its row with size 0,
    // and the capital letters in c1.BCA do not stop it from being listed as an animation.
    EXPECT_EQ(kit.dir.read("build/assets/files.tsv"),
              "file_id\thex_id\tpath\tkind\tsize\n"
              "3\t0x0003\treadme\tfile\t17\n"
              "4\t0x0004\tsnd.btp\ttexture-sequence\t3\n"
              "5\t0x0005\tempty.dat\tfile\t0\n"
              "6\t0x0006\tdata/sound_data.sdat\tsound-archive\t5000\n"
              "7\t0x0007\tARCHIVE/arc0.narc\tarchive\t700\n"
              "8\t0x0008\tMG/bg.bin\tdata\t1024\n"
              "9\t0x0009\tstage/castle/c1.bmd\tmodel\t333\n"
              "10\t0x000a\tstage/castle/c1.kcl\tcollision\t64\n"
              "11\t0x000b\tstage/castle/c1.BCA\tanimation\t10\n");

    std::string handles = kit.dir.read("build/assets/handles.tsv");
    // One header line and 2058 handles, numbered 0 to 2057, make 2059 newlines.
    EXPECT_EQ(std::count(handles.begin(), handles.end(), '\n'), 2059);
    // The inner find stops at the end of the header and the outer one at the end of the first row;
    // adding 1 keeps that second newline in the compared text.
    EXPECT_EQ(handles.substr(0, handles.find('\n', handles.find('\n') + 1) + 1),
              "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n"
              "0\t0x0000\t6\t0x0006\tdata/sound_data.sdat\tsound-archive\t5000\n");
    // The last handle, 2057 or 0x0809, leads to file 3, so rows follow the handle table and not
    // the file ids. The leading newline pins the match to the start of a row.
    EXPECT_NE(handles.find("\n2057\t0x0809\t3\t0x0003\treadme\tfile\t17\n"), std::string::npos);

    const BuiltDump& d = kit.dump;
    // The offsets come from the builder, so a change of the dump's layout does not break this
    // text. The ARM7 rows are present with zeros even though this dump has no such table and no
    // file is cut for it.
    EXPECT_EQ(kit.dir.read("build/assets/orvelfs.tsv"),
              "key\tvalue\nfnt_offset\t" + std::to_string(d.fnt_offset) + "\nfnt_size\t" +
                  std::to_string(d.fnt_size) + "\nfat_offset\t" + std::to_string(d.fat_offset) + "\nfat_size\t" +
                  std::to_string(d.fat_size) + "\novt9_offset\t" + std::to_string(d.ovt9_offset) +
                  "\novt9_size\t" + std::to_string(d.ovt9_size) + "\novt7_offset\t0\novt7_size\t0\n");
    EXPECT_EQ(kit.dir.read("build/assets/orvelfs_fnt.bin"), slice(d.rom, d.fnt_offset, d.fnt_size));
    EXPECT_EQ(kit.dir.read("build/assets/orvelfs_fat.bin"), slice(d.rom, d.fat_offset, d.fat_size));
    EXPECT_EQ(kit.dir.read("build/assets/orvelfs_ovt9.bin"), slice(d.rom, d.ovt9_offset, d.ovt9_size));
    EXPECT_FALSE(kit.dir.exists("build/assets/orvelfs_ovt7.bin"));

    // The blob holds the straddling row's tail and the past-the-end row as zeros.
    std::string blob = kit.dir.read("build/assets/romdata.bin");
    EXPECT_EQ(blob, to_string(d.blob));
    // The digest is computed again from the file on disk, which ties the written blob to the
    // digest the builder recorded and not just to the builder's bytes.
    EXPECT_EQ(sha256_hex(blob.data(), blob.size()), d.digest);
    EXPECT_EQ(blob.substr(90, 30), std::string(30, '\0'));
    EXPECT_EQ(blob.substr(120, 8), std::string(8, '\0'));
    EXPECT_EQ(blob.substr(128, 32), blob.substr(160, 32));
    EXPECT_EQ(kit.dir.read("build/assets/romdata.manifest"), d.manifest);

    for (const DumpFile& f : kit.spec.files)
        EXPECT_EQ(kit.dir.read("extracted/qvd/files/" + f.path), f.bytes) << f.path;

    // The expected set is compared for equality, so a missing output and an unexpected extra both
    // fail. Folders carry a trailing slash, as tree() writes them, and the inputs placed by the
    // test must still be there.
    std::set<std::string> expected = {"game.qvr", "romdata.recipe.tsv", "romdata.manifest", "build/",
                                      "build/assets/", "extracted/", "extracted/qvd/", "extracted/qvd/files/"};
    for (const char* t : {"files.tsv", "handles.tsv", "orvelfs.tsv", "orvelfs_fnt.bin", "orvelfs_fat.bin",
                          "orvelfs_ovt9.bin", "romdata.bin", "romdata.manifest"})
        expected.insert(std::string("build/assets/") + t);
    for (const char* folder : {"data/", "ARCHIVE/", "MG/", "stage/", "stage/castle/"})
        expected.insert(std::string("extracted/qvd/files/") + folder);
    for (const DumpFile& f : kit.spec.files) expected.insert("extracted/qvd/files/" + f.path);
    EXPECT_EQ(tree(kit.dest), expected) << "no staging folder or write probe stays";
}

// The counterpart of the zeros above: the table's 32 bytes of 0x77 must arrive unchanged in a file
// of their own, and the index must no longer give its size as 0.
TEST(Extract, AnArm7TableIsCutOutOnlyWhenThereIsOne) {
    Kit kit;
    kit.spec.arm7_table = true;
    kit.build();
    kit.place_all();
    ASSERT_EQ(extract(kit).code, 0);
    EXPECT_EQ(kit.dir.read("build/assets/orvelfs_ovt7.bin"), std::string(32, '\x77'));
    std::string index = kit.dir.read("build/assets/orvelfs.tsv");
    EXPECT_EQ(index.find("ovt7_size\t0\n"), std::string::npos);
}

TEST(Extract, FindsTheDumpInTheDropFoldersFirst) {
    Kit kit;
    kit.build();
    kit.place_recipe();
    kit.place_manifest();
    fs::create_directory(kit.dir.file("PLACE YOUR ROM HERE"));  // exists, but empty
    // The first drop folder being empty must not end the search, and the capital extension must
    // still be recognised. Had other.qvr been considered as well, the run would have failed,
    // either on its contents or for finding two dumps.
    kit.place_dump("PLACE EU ROM HERE/mine.QVR");
    kit.dir.write("other.qvr", "not a dump");  // beside the game: not looked at
    Outcome o = extract(kit);
    EXPECT_EQ(o.code, 0) << o.out;
}

TEST(Extract, ARerunReplacesTheFilesAndAFailedOneKeepsThem) {
    Kit kit;
    kit.build();
    kit.place_all();
    // The two output folders are treated differently. The unpacked files folder is replaced as a
    // whole, so this stale file has to go, while build/assets is updated file by file, so the
    // unrelated one has to stay.
    kit.dir.write("extracted/qvd/files/stale.bin", "from an older run");
    kit.dir.write("build/assets/unrelated.txt", "kept");
    // A staging folder left by a run that was killed; the next successful run is expected to clear
    // it away.
    kit.dir.write(".vornax-extract-999999999/leftover", "a killed run");
    ASSERT_EQ(extract(kit).code, 0);
    EXPECT_FALSE(kit.dir.exists("extracted/qvd/files/stale.bin"));
    EXPECT_FALSE(kit.dir.exists(".vornax-extract-999999999"));
    EXPECT_EQ(kit.dir.read("build/assets/unrelated.txt"), "kept");

    // A later run over a modified dump fails its digest check and leaves the
    // good outputs exactly as they were.
    std::set<std::string> before = tree(kit.dest);
    std::string blob = kit.dir.read("build/assets/romdata.bin");
    // The word at 0x20 of the header is the program's offset in the dump. Changing a byte there
    // leaves the header and the file tables readable, so the run gets as far as comparing the
    // digest.
    std::vector<u8> modified = kit.dump.rom;
    modified[get32(modified, 0x20) + 3] ^= 1;  // a byte of the program's plain prefix
    kit.dir.write("game.qvr", to_string(modified));
    Outcome o = extract(kit);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(tree(kit.dest), before);
    // tree() compares names alone, so the bytes of the blob need a check of their own.
    EXPECT_EQ(kit.dir.read("build/assets/romdata.bin"), blob);
}

TEST(Extract, ACancelledRunKeepsNothing) {
    Kit kit;
    kit.build();
    kit.place_all();
    std::set<std::string> before = tree(kit.dest);
    // The flag is already set when the run starts, so this covers a cancel request that is there
    // from the beginning, not one arriving midway.
    std::atomic<bool> cancel{true};
    Outcome o = extract(kit, &cancel);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(tree(kit.dest), before);
}

// Every file and folder below `root` with the bytes of each file.
std::map<std::string, std::string> contents(const std::string& root) {
    // Works like tree() but maps each path to its bytes, so two results are equal only if names
    // and contents both agree. A folder maps to an empty string; its trailing slash keeps it apart
    // from an empty file.
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_directory()) {
            out[rel + "/"] = "";
        } else {
            // Opened in binary mode because the outputs are compared byte for byte. A file that
            // cannot be opened is recorded as empty.
            std::FILE* f = std::fopen(it->path().c_str(), "rb");
            std::string bytes;
            char buffer[4096];
            std::size_t n;
            while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
            if (f) std::fclose(f);
            out[rel] = bytes;
        }
    }
    return out;
}

// The first set: with an ARM7 table and a file the second set does not have.
DumpSpec first_set_spec() {
    DumpSpec spec = default_dump_spec();
    // The ARM7 table and the extra file give this set two outputs that the second set lacks, so
    // replacing one with the other must remove things as well as overwrite them.
    spec.arm7_table = true;
    spec.files.push_back({"old/only-here.bin", "from the first dump"});
    return spec;
}
// The second set: no ARM7 table, other bytes in the sound archive.
DumpSpec second_set_spec() {
    DumpSpec spec = default_dump_spec();
    // Entry 0 is data/sound_data.sdat, 5000 bytes by default. With 4000 bytes of other content,
    // both the file and its row in the catalogue differ between the sets.
    spec.files[0].bytes = std::string(4000, 's');
    return spec;
}

// Places a dump and its tables over what a kit already holds.
void place_set(Kit& kit, const DumpSpec& spec) {
    // The order matters because build() reads spec and place_all() writes what build() made.
    // Outputs of an earlier extraction stay where they are, which is what lets a test run one set
    // over another.
    kit.spec = spec;
    kit.build();
    kit.place_all();
}

// Arms a failure at one numbered step of moving the results into place, and sets it back to 0 when
// the scope ends. The setting lives outside this object, so without the reset it would carry over
// into later extractions, including after an assertion has left the test early.
struct FailMoveStep {
    explicit FailMoveStep(int step) { extract_fail_move_step(step); }
    ~FailMoveStep() { extract_fail_move_step(0); }
};

const char* const kMoveFailed =
    "##REASON The unpack step failed while moving the game data into place. The system reported: Input/output error";

// The files folder (aside and in), six tables (aside and in), the old ARM7 cut
// (aside), romdata.bin and its manifest (aside and in).
constexpr int kReplacingMoveSteps = 19;

// Makes the move fail at step 1, then 2, and so on, with a fresh kit each time, until a step
// number is reached that no longer exists and the run succeeds. The count is 2 for the files
// folder, 12 for six tables, 1 for the old ARM7 cut and 4 for the blob and its manifest: 19 in
// all.
TEST(ExtractMove, AFailureAtAnyStepLeavesTheWholeOldSetOrTheWholeNewOne) {
    // What the destination holds after the second set replaced the first.
    std::map<std::string, std::string> replaced;
    {
        // The reference result comes from an undisturbed run of the second set over the first. The
        // two count checks below make sure that it really lost the outputs that belong to the
        // first set alone.
        Kit kit;
        place_set(kit, first_set_spec());
        ASSERT_EQ(extract(kit).code, 0);
        place_set(kit, second_set_spec());
        Outcome o = extract(kit);
        ASSERT_EQ(o.code, 0) << o.out;
        replaced = contents(kit.dest);
        ASSERT_EQ(replaced.count("extracted/qvd/files/old/only-here.bin"), 0u);
        ASSERT_EQ(replaced.count("build/assets/orvelfs_ovt7.bin"), 0u);
    }
    int step = 1;
    for (;; ++step) {
        // Bounds the loop: if more steps than expected can fail, the test stops here instead of
        // running on.
        ASSERT_LE(step, kReplacingMoveSteps + 1);
        Kit kit;
        place_set(kit, first_set_spec());
        // The first set must be extracted before the failure is armed, since its own move would
        // otherwise be the one that fails.
        ASSERT_EQ(extract(kit).code, 0);
        // A file the extraction does not own. It has to survive both a failed move and a completed
        // one.
        kit.dir.write("build/assets/unrelated.txt", "kept");
        place_set(kit, second_set_spec());
        // Taken after the second dump and its tables were placed. Those inputs are already new at
        // this point, so an earlier snapshot would differ from the result even when the outputs
        // were put back perfectly.
        const std::map<std::string, std::string> old = contents(kit.dest);
        Outcome o;
        {
            // The inner scope disarms the failure as soon as the run is over, before the results
            // are examined.
            FailMoveStep fail(step);
            o = extract(kit);
        }
        if (o.code == 0) {
            std::map<std::string, std::string> now = contents(kit.dest);
            EXPECT_EQ(now.at("build/assets/unrelated.txt"), "kept");
            // The reference run had no such file, so it is taken out before the two results are
            // compared as a whole.
            now.erase("build/assets/unrelated.txt");
            EXPECT_EQ(now, replaced);
            break;
        }
        EXPECT_TRUE(has_line(o.out, kMoveFailed)) << "step " << step << "\n" << o.out;
        EXPECT_EQ(contents(kit.dest), old) << "step " << step << ": the old set stays whole";
    }
    // The loop ends at the first step that does not fail, here step 20. Ending sooner would mean
    // that the move has fewer steps than the count says, or that an armed failure went unnoticed.
    EXPECT_EQ(step, kReplacingMoveSteps + 1) << "every step of the move was tried";
}

// With no old outputs there is nothing to move aside, so there is one step per item coming in: 1
// for the files folder and 8 for the tables, 9 in all.
TEST(ExtractMove, AFailedFirstMoveLeavesNothingBehind) {
    // Into an empty destination: the files folder and eight tables come in.
    constexpr int kFirstMoveSteps = 9;
    int step = 1;
    for (;; ++step) {
        ASSERT_LE(step, kFirstMoveSteps + 1);
        Kit kit;
        place_set(kit, second_set_spec());
        // Holds just the dump, the recipe and the manifest. The comparison after a failure
        // therefore also catches output folders that were created for the move and left behind
        // empty.
        const std::set<std::string> before = tree(kit.dest);
        Outcome o;
        {
            FailMoveStep fail(step);
            o = extract(kit);
        }
        if (o.code == 0) break;
        EXPECT_TRUE(has_line(o.out, kMoveFailed)) << "step " << step << "\n" << o.out;
        EXPECT_EQ(tree(kit.dest), before) << "step " << step;
    }
    EXPECT_EQ(step, kFirstMoveSteps + 1);
}

// Overwrites a name of the file name table in place (same length).
void rename_in_fnt(BuiltDump& d, const std::string& from, const std::string& to) {
    // Names sit directly after one another in the table, so a different length would shift what
    // follows. These assertions return from this helper alone; the calling test goes on.
    ASSERT_EQ(from.size(), to.size());
    std::string fnt = slice(d.rom, d.fnt_offset, d.fnt_size);
    // The first match is the one replaced. Callers put the length byte in front of a short name so
    // that they hit its entry and not the same letters elsewhere.
    std::size_t at = fnt.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    // Edits the built dump and not spec, so the recipe, the manifest and the recorded digest still
    // describe the dump as it was built.
    std::copy(to.begin(), to.end(), d.rom.begin() + d.fnt_offset + at);
}

// Position in the dump of the end word of a file's entry. An entry is 8 bytes, the start followed
// by the end, so the end of file 3 lies at fat_offset + 28.
u32 fat_end_of(const BuiltDump& d, u32 id) { return d.fat_offset + id * 8 + 4; }

struct FailCase {
    const char* name;
    std::function<void(Kit&)> setup;  // edits the dump description, builds, edits the dump and places files
    std::string message;              // "{dest}" stands for the destination
    // Whether the two trailer lines must follow the message. They belong to most trouble with the
    // player's dump, and are absent where the kit itself is incomplete or damaged or the folder
    // cannot be written.
    bool polite;
};

// The usual set-up with one edit of the built dump.
std::function<void(Kit&)> with_dump(std::function<void(BuiltDump&)> edit) {
    // The edit is captured by value, because the returned function runs long after this call has
    // ended. It is applied between build and placing, so the dump on disk disagrees with the
    // tables and digest made from the undamaged one.
    return [edit](Kit& k) {
        k.build();
        edit(k.dump);
        k.place_all();
    };
}
std::function<void(Kit&)> with_spec(std::function<void(DumpSpec&)> edit) {
    // Here the edit comes before the build, so the dump, its tables and its digest agree with one
    // another and the run meets the edited value itself rather than a mismatch.
    return [edit](Kit& k) {
        edit(k.spec);
        k.build();
        k.place_all();
    };
}
std::function<void(Kit&)> with_recipe(std::function<std::string(const std::string&)> edit) {
    // Leaves the dump as built and changes the text of the recipe alone, so a failure can be put
    // down to the recipe.
    return [edit](Kit& k) {
        k.build();
        k.dump.recipe = edit(k.dump.recipe);
        k.place_all();
    };
}

// Each case prepares a kit with one thing wrong, and one loop at the end checks them alike: return
// code 1, the exact message, the trailer lines, and an unchanged folder.
TEST(Extract, FailuresTellTheirReasonAndLeaveNoPartialOutput) {
    const std::string unknown = "This dump is Vornax but not a revision this build knows: ";
    const std::string recipe_damaged =
        "This kit's romdata.recipe.tsv is damaged, so the game data cannot be rebuilt. Download the kit again.";
    const std::string out_of_range =
        "This kit's romdata.recipe.tsv is damaged (a line is out of range), so the game data cannot be rebuilt. "
        "Download the kit again.";
    // The message quotes the path with control characters shown as dots, so a tab inside "readme"
    // is expected as "rea.me".
    auto unsafe = [](const std::string& path) {
        return "This dump's file name table holds an unsafe path ('" + path +
               "'), so nothing was unpacked. Re-dump the cartridge.";
    };
    const FailCase cases[] = {
        // Identity.
        {"wrong title", with_spec([](DumpSpec& s) { s.title = "SOMEGAME\x01"; }),
         "That is not a Vornax dump (it says title 'SOMEGAME.', game code 'AZQP'). Use a dump of a Vornax "
         "cartridge.",
         true},
        {"wrong game code", with_spec([](DumpSpec& s) { s.code = "BXYZ"; }),
         "That is not a Vornax dump (it says title 'V.VORNAX.QV', game code 'BXYZ'). Use a dump of a Vornax "
         "cartridge.",
         true},
        {"North American dump", with_spec([](DumpSpec& s) { s.code = "AZQE"; }),
         "This is the North America ROM (game code AZQE). This port is built from the European ROM (AZQP), so its "
         "data will not come out of a North America cartridge.",
         true},
        {"unknown region", with_spec([](DumpSpec& s) { s.code = "AZQX"; }),
         "This is the region 'X' ROM (game code AZQX). This port is built from the European ROM (AZQP), so its data "
         "will not come out of a region 'X' cartridge.",
         true},
        {"too small", with_dump([](BuiltDump& d) { d.rom.resize(0x3FFF); }),
         "That file is only 16383 bytes, too small to be a QV cartridge dump.", true},
        // Truncation and table bounds.
        {"name table at offset 0", with_dump([](BuiltDump& d) { put32(d.rom, 0x40, 0); }),
         "This dump is truncated: its file name table runs past the end of the file. Re-dump the cartridge.", true},
        {"allocation table past the end",
         with_dump([](BuiltDump& d) { put32(d.rom, 0x4C, static_cast<u32>(d.rom.size())); }),
         "This dump is truncated: its file allocation table runs past the end of the file. Re-dump the cartridge.",
         true},
        {"overlay table past the end", with_dump([](BuiltDump& d) { put32(d.rom, 0x54, 0xFFFFFFF0u); }),
         "This dump is truncated: its overlay table runs past the end of the file. Re-dump the cartridge.", true},
        {"ARM7 table with a size but no offset", with_dump([](BuiltDump& d) { put32(d.rom, 0x5C, 32); }),
         "This dump is truncated: its ARM7 overlay table runs past the end of the file. Re-dump the cartridge.",
         true},
        {"used size past the end",
         with_dump([](BuiltDump& d) { put32(d.rom, 0x80, static_cast<u32>(d.rom.size()) + 1); }),
         "This dump is incomplete: the header says the cartridge holds {size+1} bytes but the file is only {size}. "
         "Re-dump the cartridge.",
         true},
        {"dump cut inside its last file",
         with_dump([](BuiltDump& d) {
             d.rom.resize(d.rom.size() - 4);
             // The used size in the header is lowered along with the file. Otherwise the run would
             // stop at the check for an incomplete dump and would not get to the file table, which
             // is what this case is about.
             put32(d.rom, 0x80, static_cast<u32>(d.rom.size()));
         }),
         "This dump is damaged: its file table points at data past the end of the file (file 11, "
         "'stage/castle/c1.BCA'). Re-dump the cartridge.",
         true},
        {"file end before its start", with_dump([](BuiltDump& d) { put32(d.rom, fat_end_of(d, 3), 1); }),
         "This dump is damaged: its file table points at data past the end of the file (file 3, 'readme'). "
         "Re-dump the cartridge.",
         true},
        {"named file outside the allocation table",
         with_dump([](BuiltDump& d) { put32(d.rom, 0x4C, d.fat_size - 8); }),
         "This dump is damaged: its file name table names a file (stage/castle/c1.BCA) that its file allocation "
         "table does not have. Re-dump the cartridge.",
         true},
        // The name table.
        {"name list past the table", with_dump([](BuiltDump& d) { put32(d.rom, d.fnt_offset, d.fnt_size + 5); }),
         "This dump's file name table is damaged. Re-dump the cartridge.", true},
        {"name table cut short", with_dump([](BuiltDump& d) { put32(d.rom, 0x44, d.fnt_size - 3); }),
         "This dump's file name table is damaged. Re-dump the cartridge.", true},
        {"no named files",
         with_dump([](BuiltDump& d) { d.rom[d.fnt_offset + get32(d.rom, d.fnt_offset)] = 0; }),
         "This dump has no named files in it. Re-dump the cartridge.", true},
        {"two names for one path",
         [](Kit& k) {
             // The two names have equal length, so the second can be overwritten with the first in
             // the finished table.
             k.spec.files.push_back({"dupe1", "a"});
             k.spec.files.push_back({"dupe2", "b"});
             k.build();
             // The length byte is a separate literal because a hex escape takes in as many hex
             // digits as follow, and the d of "dupe" is one.
             rename_in_fnt(k.dump, "\x05" "dupe2", "\x05" "dupe1");
             k.place_all();
         },
         "This dump's file name table is damaged. Re-dump the cartridge.", true},
        // Unsafe paths.
        {"parent folder", with_dump([](BuiltDump& d) { rename_in_fnt(d, "\x82MG", "\x82.."); }), unsafe(".."), true},
        {"separator inside a name", with_dump([](BuiltDump& d) { rename_in_fnt(d, "readme", "../../"); }),
         unsafe("../../"), true},
        {"absolute path", with_dump([](BuiltDump& d) { rename_in_fnt(d, "readme", "/etc/x"); }), unsafe("/etc/x"),
         true},
        {"backslash", with_dump([](BuiltDump& d) { rename_in_fnt(d, "readme", "..\\..\\"); }),
         unsafe("..\\..\\"), true},
        {"control character", with_dump([](BuiltDump& d) { rename_in_fnt(d, "readme", "rea\tme"); }),
         unsafe("rea.me"), true},
        {"empty folder name",
         with_dump([](BuiltDump& d) {
             // The byte 0x82 in front of MG marks a folder by its high bit and gives the name
             // length 2 in the rest. Changing it to 0x80 leaves the folder mark with a length of
             // 0.
             std::string fnt = slice(d.rom, d.fnt_offset, d.fnt_size);
             std::size_t at = fnt.find("\x82MG");
             ASSERT_NE(at, std::string::npos);
             // A folder entry of length 0 followed by a harmless two-byte id.
             d.rom[d.fnt_offset + at] = 0x80;
             // The id takes the place of the two name bytes, so the table keeps its length.
             d.rom[d.fnt_offset + at + 1] = 0x04;
             d.rom[d.fnt_offset + at + 2] = 0xF0;
         }),
         unsafe(""), true},
        // Overlay 0 and the handle table.
        {"no overlays", with_dump([](BuiltDump& d) { put32(d.rom, 0x54, 0); }),
         "This dump has no ARM9 overlays. Re-dump the cartridge.", true},
        {"overlay 0 outside the allocation table", with_dump([](BuiltDump& d) { put32(d.rom, d.ovt9_offset + 24, 999); }),
         "This dump is damaged: its overlay table points at a file its file allocation table does not have. "
         "Re-dump the cartridge.",
         true},
        {"overlay 0 past the end", with_dump([](BuiltDump& d) { put32(d.rom, fat_end_of(d, 0), 0x7FFFFFFF); }),
         "This dump is damaged: overlay 'ov000' runs past the end of the file. Re-dump the cartridge.", true},
        {"overlay 0 unreadable",
         with_dump([](BuiltDump& d) { d.rom[get32(d.rom, fat_end_of(d, 0)) - 5] = 4; }),
         "Could not read overlay 0 of this dump (overlay 0 has an unreadable compression header). Re-dump the "
         "cartridge.",
         true},
        {"overlay 0 larger than the memory above its address",
         with_dump([](BuiltDump& d) { put32(d.rom, d.ovt9_offset + 4, 0x023FF000); }),
         "Could not read overlay 0 of this dump (overlay 0 claims {ov0} bytes once decoded, more than the 4096 bytes "
         "of console memory it is loaded into). Re-dump the cartridge.",
         true},
        {"no handle table", with_dump([](BuiltDump& d) { put32(d.rom, d.ovt9_offset + 4, 0x020BE000); }),
         unknown + "its overlay 0 has no asset-handle table where one is expected.", true},
        {"handle outside overlay 0",
         with_spec([](DumpSpec& s) { put32(s.overlays[0].image, 0x4B8 + 5 * 4, 0x01000000); }),
         unknown + "asset handle 5 points outside overlay 0.", true},
        {"handle naming no file",
         with_spec([](DumpSpec& s) { put32(s.overlays[0].image, 0x4B8 + 7 * 4, s.overlays[0].ram + 1); }),
         unknown + "asset handle 7 names '', which its filesystem does not have.", true},
        // The recipe.
        {"recipe missing",
         [](Kit& k) {
             k.build();
             k.place_dump();
             k.place_manifest();
         },
         "This kit is incomplete: romdata.recipe.tsv is missing, so the game data cannot be rebuilt. Download the "
         "kit again and unpack the whole zip into one folder (keep the files together).",
         false},
        {"recipe of another version", with_recipe([](const std::string& r) { return "# romdata-recipe v2" + r.substr(19); }),
         recipe_damaged, false},
        {"recipe digest in capitals",
         with_recipe([](const std::string& r) {
             // The first line opens with 19 characters of name and version and then a space, so
             // the digest's 64 hex digits occupy positions 20 to 83. Digits have no capital form
             // and stay as they are.
             std::string s = r;
             for (std::size_t i = 20; i < 84; ++i) s[i] = static_cast<char>(std::toupper(s[i]));
             return s;
         }),
         recipe_damaged, false},
        {"recipe header alone", with_recipe([](const std::string& r) { return r.substr(0, r.find('\n') + 1); }),
         recipe_damaged, false},
        {"recipe line with three fields", with_recipe([](const std::string& r) { return r + "5\t6\tarm9\r\n"; }),
         "This kit's romdata.recipe.tsv is damaged (a line is incomplete), so the game data cannot be rebuilt. "
         "Download the kit again.",
         false},
        {"recipe line past the blob", with_recipe([](const std::string& r) { return r + "240\t10\tarm9\t0\r\n"; }),
         out_of_range, false},
        {"recipe line with a negative size", with_recipe([](const std::string& r) { return r + "0\t-2\tarm9\t0\r\n"; }),
         out_of_range, false},
        {"recipe names an unknown overlay", with_recipe([](const std::string& r) { return r + "0\t1\tov077\t0\r\n"; }),
         unknown + "it has no overlay 'ov077'.", true},
        // The digest and the manifest.
        {"modified dump",
         with_dump([](BuiltDump& d) { d.rom[get32(d.rom, 0x20) + 3] ^= 1; }),
         "This is a European dump (game code AZQP), but its contents do not match the cartridge this build was made "
         "from. That usually means the file has been modified (a patch, a translation or a trimmed dump) or the dump "
         "is faulty. Use an untouched dump of your own retail cartridge, then press Play again.",
         true},
        {"manifest missing",
         [](Kit& k) {
             k.build();
             k.place_dump();
             k.place_recipe();
         },
         "This kit is incomplete: romdata.manifest is missing, so the game would refuse to start. Download the kit "
         "again and unpack the whole zip into one folder (keep the files together).",
         false},
        // Finding the dump and the destination.
        {"no dump",
         [](Kit& k) {
             k.build();
             k.place_recipe();
             k.place_manifest();
         },
         "No .qvr file found in '{dest}/PLACE YOUR ROM HERE' or next to the game.", true},
        {"two dumps",
         [](Kit& k) {
             k.build();
             k.place_all();
             // The second file holds the same bytes as the first, so it is the number of dumps and
             // not their contents that stops the run.
             k.place_dump("second.qvr");
         },
         "Leave only the Vornax one, or name it: vornax --extract <file>", true},
        {"named dump gone",
         [](Kit& k) {
             k.build();
             k.place_recipe();
             k.place_manifest();
             // Naming a path makes the run report that very file as missing, rather than that no
             // dump was found in the folders.
             k.rom = k.dest + "/gone.qvr";
         },
         "The .qvr file is not there any more: {dest}/gone.qvr. Put your Vornax dump back in the folder next to "
         "the launcher and press Play again.",
         true},
        {"destination below a file",
         [](Kit& k) {
             k.build();
             k.place_dump();
             // The dump has to be named, since the destination will no longer be the folder it
             // lies in. This must come before the next statement, which extends the dest that both
             // paths are made from.
             k.rom = k.dest + "/game.qvr";
             // The destination now lies below a regular file, so no folder can be made there, and
             // the system's own error text is expected in the message.
             k.dest = k.dest + "/game.qvr/inside";
         },
         "The unpack step failed while checking that the kit folder can be written to. The system reported: Not a "
         "directory",
         false},
    };
    for (const FailCase& c : cases) {
        Kit kit;
        c.setup(kit);
        std::string message = c.message;
        // Replaces a placeholder wherever it occurs by searching again from the start after each
        // replacement. A value must therefore not contain its own key, or the loop would not end.
        auto fill = [&](const std::string& key, const std::string& value) {
            for (std::size_t at; (at = message.find(key)) != std::string::npos;) message.replace(at, key.size(), value);
        };
        // Uses the folder of the kit and not dest, which one of the cases redirects.
        fill("{dest}", kit.dir.path());
        // Sizes are read after setup, so they are those of the edited dump, as the run sees it.
        fill("{size+1}", std::to_string(kit.dump.rom.size() + 1));
        fill("{size}", std::to_string(kit.dump.rom.size()));
        // The decoded size of overlay 0. The case that uses it loads the overlay at 0x023FF000,
        // which leaves 0x1000, or 4096, bytes up to 0x02400000.
        fill("{ov0}", std::to_string(kit.spec.overlays[0].image.size()));
        // Taken after setup, so the inputs belong to the snapshot and any difference afterwards
        // comes from the run.
        std::set<std::string> before = tree(kit.dir.path());
        Outcome o = extract(kit);
        EXPECT_EQ(o.code, 1) << c.name;
        EXPECT_TRUE(has_line(o.out, "##REASON " + message)) << c.name << "\n" << o.out;
        // The message must also stand on a line of its own, apart from the one with the marker;
        // has_line() does not accept the marked line for it.
        EXPECT_TRUE(has_line(o.out, message)) << c.name;
        EXPECT_EQ(has_line(o.out, kTrailer1) && has_line(o.out, kTrailer2), c.polite) << c.name;
        EXPECT_EQ(tree(kit.dir.path()), before) << c.name << ": nothing is left behind";
    }
}

// Damaged dumps of every kind (random bytes in the header and the tables,
// random cuts): each run ends with 0 or 1, and a failed one leaves nothing.
// The sanitizer build catches any read outside the dump.
TEST(Extract, RandomlyDamagedDumpsNeverLeaveHalfAnOutput) {
    // The base dump is built once and copied for each round, so the damage of one round does not
    // carry over into the next.
    Kit base;
    base.build();
    const BuiltDump& d = base.dump;
    // Random table damage falls between the start of the name table and this point. The
    // subtraction below is unsigned and relies on the overlay table lying after the name table.
    const std::size_t tables_end = d.ovt9_offset + d.ovt9_size;
    // A fixed start value gives the same damage in each run of the test, so a failing round can be
    // repeated from its number.
    u32 x = 12345;
    // A linear congruential generator that wraps at 32 bits. The low 8 bits are dropped because in
    // such a generator they repeat after few steps.
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
    for (int round = 0; round < 120; ++round) {
        Kit kit;
        kit.dump = d;
        std::vector<u8>& rom = kit.dump.rom;
        // Of every four rounds one cuts the dump, one damages the tables and two damage the
        // header: 30, 30 and 60 of the 120 rounds.
        if (round % 4 == 3) {
            // The remainder is below the current size, so the dump becomes shorter by at least one
            // byte and may end up empty.
            rom.resize(next() % rom.size());
        } else {
            for (int n = 1 + next() % 4; n > 0; --n) {
                std::size_t at = round % 2 ? d.fnt_offset + next() % (tables_end - d.fnt_offset) : next() % 0x90;
                // The random byte may equal the old one or land where nothing reads it, so a round
                // may also succeed; the checks below accept both endings.
                rom[at] = static_cast<u8>(next());
            }
        }
        kit.place_all();
        std::set<std::string> before = tree(kit.dest);
        Outcome o = extract(kit);
        ASSERT_TRUE(o.code == 0 || o.code == 1) << round;
        if (o.code == 1) {
            EXPECT_EQ(tree(kit.dest), before) << "round " << round << "\n" << o.out;
            EXPECT_NE(o.out.find("##REASON "), std::string::npos) << round;
        }
    }
}

TEST(Extract, TwoDumpsAreListedByName) {
    Kit kit;
    kit.build();
    kit.place_all();
    kit.place_dump("second.qvr");
    Outcome o = extract(kit);
    EXPECT_EQ(o.code, 1);
    std::size_t list = o.out.find("More than one .qvr file is sitting here:\n    game.qvr\n    second.qvr\n");
    EXPECT_NE(list, std::string::npos) << o.out;
    // The machine-readable reason must come before the list. If it were absent, find would return
    // npos, the largest value, and this comparison would fail as well.
    EXPECT_LT(o.out.find("##REASON"), list);
}

// Unlike the tests above, which call the extraction directly, this one runs the program itself and
// so covers its arguments, its exit code and its log.
TEST(ExtractCommand, ExtractsIntoTheProgramsFolder) {
    Kit kit;
    kit.build();
    kit.place_all();
    VornaxRunOptions options;
    options.folder = kit.dest;
    options.args = {"--extract", kit.dest + "/game.qvr"};
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Done. The game data is ready in " + kit.dest + "\n"), std::string::npos) << run.out;
    // The narration is kept in the log too, as the first run keeps it.
    EXPECT_EQ(kit.dir.read("extraction.log"), run.out);
    EXPECT_EQ(kit.dir.read("build/assets/romdata.bin"), to_string(kit.dump.blob));
    EXPECT_EQ(kit.dir.read("extracted/qvd/files/data/sound_data.sdat"), kit.spec.files[0].bytes);
}

// Every file of the extraction below the kit's folder with its bytes (the
// log, each run's own narration, and the dumps given are not the extraction).
std::map<std::string, std::string> extraction_of(const Kit& kit) {
    // Takes the list from tree() and reads just the files. The recipe and the manifest the test
    // placed pass the filter too, so a changed input would show up in the comparison as well.
    std::map<std::string, std::string> out;
    for (const std::string& entry : tree(kit.dest))
        if (entry.back() != '/' && entry != "extraction.log" && entry.find(".qvr") == std::string::npos)
            out[entry] = kit.dir.read(entry);
    return out;
}

// A cut dump given to the command over an earlier extraction: refused with
// its one line, exit code 2 (the player can act on it), and every file of the
// earlier extraction byte for byte as it was.
TEST(ExtractCommand, ACutDumpExitsTwoAndLeavesTheEarlierExtraction) {
    Kit kit;
    kit.build();
    kit.place_all();
    VornaxRunOptions options;
    options.folder = kit.dest;
    options.args = {"--extract", kit.dest + "/game.qvr"};
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::map<std::string, std::string> before = extraction_of(kit);
    ASSERT_TRUE(before.count("build/assets/romdata.bin"));

    const std::string rom = to_string(kit.dump.rom);
    // The header is left alone and still claims the full size, so the run must be stopped by the
    // check for an incomplete dump. The earlier case that also lowers the used size gets past that
    // check.
    kit.dir.write("cut.qvr", rom.substr(0, rom.size() - 4));
    options.args = {"--extract", kit.dest + "/cut.qvr"};
    run = run_vornax(options);
    // The program ends with 2 here, while extract_run itself returns 1 for a failure; the two
    // codes are not to be mixed up.
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_TRUE(has_line(run.out, "This dump is incomplete: the header says the cartridge holds " +
                                      std::to_string(rom.size()) + " bytes but the file is only " +
                                      std::to_string(rom.size() - 4) + ". Re-dump the cartridge."))
        << run.out;
    EXPECT_EQ(extraction_of(kit), before);

    // A dump that does not open at all is refused the same way.
    options.args = {"--extract", kit.dest + "/none.qvr"};
    run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_EQ(extraction_of(kit), before);
}

// The demo cartridge the build writes is the one its generator makes, and
// the extraction takes it with the synthetic set's own tables: every file's
// size, the program's and overlays' digests and romdata.bin's digest check
// out, and the blob is the set's.
TEST(DemoCartridge, TheBuildsDumpPassesTheExtractionsChecks) {
    std::ifstream in(build_paths::demo_cartridge, std::ios::binary);
    ASSERT_TRUE(in) << build_paths::demo_cartridge;
    // The extra parentheses around the first iterator keep the compiler from reading this as the
    // declaration of a function.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BuiltDump& made = demo_cartridge();
    EXPECT_EQ(written, to_string(made.rom)) << "the build's dump is the generator's";

    Kit kit;
    // The extraction is given the bytes read from disk, not the generator's copy, so it is the
    // build's file that is put to the test.
    kit.dir.write("game.qvr", written);
    const SyntheticSet& set = synthetic_set();
    kit.dir.write("romdata.recipe.tsv", set.recipe);
    kit.dir.write("romdata.manifest", set.manifest);
    Outcome o = extract(kit);
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(kit.dir.read("build/assets/romdata.bin"), to_string(set.blob));
    for (const DumpFile& f : demo_cartridge_spec().files)
        EXPECT_EQ(kit.dir.read("extracted/qvd/files/" + f.path), f.bytes) << f.path;

    // One byte of the demo's first object in the program changed: romdata.bin
    // no longer matches its digest, and nothing is kept.
    std::string damaged = written;
    // Puts the little-endian word at 0x20 together. The casts to u8 stop characters from 0x80 up
    // from being sign-extended, and the top byte is widened to u32 so that shifting it by 24 stays
    // unsigned.
    const u32 arm9 = u8(written[0x20]) | u8(written[0x21]) << 8 | u8(written[0x22]) << 16 | u32(u8(written[0x23])) << 24;
    damaged[arm9 + DemoSet::kMainFirst] ^= 1;
    // A fresh kit, so a blob left by the good run above cannot be mistaken for output of the
    // damaged one.
    Kit other;
    other.dir.write("game.qvr", damaged);
    other.dir.write("romdata.recipe.tsv", set.recipe);
    other.dir.write("romdata.manifest", set.manifest);
    o = extract(other);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.out.find("its contents do not match the cartridge this build was made from"), std::string::npos)
        << o.out;
    EXPECT_FALSE(other.dir.exists("build/assets/romdata.bin"));
}

TEST(ExtractCommand, WithOnlyTheDumpBesideItUsesTheBuildsOwnTables) {
    TempDir dir;
    const std::string program = dir.file("vornax_synthetic");
    std::error_code ec;
    // A hard link saves copying the program, but cannot be made across file systems; in that case
    // the copy below takes its place.
    fs::create_hard_link(build_paths::synthetic_program, program, ec);
    if (ec) fs::copy_file(build_paths::synthetic_program, program);
    // The demo cartridge's dump, as the build wrote it beside the synthetic
    // set's tables that this program is built from.
    fs::copy_file(build_paths::demo_cartridge, dir.file("game.qvr"));

    VornaxRunOptions options;
    options.folder = dir.path();
    options.program = program;
    // No dump is named, so the run has to find game.qvr in the folder by itself.
    options.args = {"--extract"};
    VornaxRun run = run_vornax(options);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Done. The game data is ready in " + dir.path() + "\n"), std::string::npos) << run.out;
    const SyntheticSet& set = synthetic_set();
    EXPECT_EQ(dir.read("build/assets/romdata.bin"), to_string(set.blob));
    EXPECT_EQ(dir.read("build/assets/romdata.manifest"), set.manifest);
    EXPECT_FALSE(dir.exists("romdata.recipe.tsv")) << "the tables written for the run are removed";
    EXPECT_FALSE(dir.exists("romdata.manifest"));

    // As in the first run, a recipe the player put beside the game is used
    // and stays.
    dir.write("romdata.recipe.tsv", set.recipe);
    // This run goes over the outputs of the first one. The manifest is still missing from the
    // folder, so the kit's own is used for it and removed again, while the player's recipe stays:
    // the two tables are handled separately.
    run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(dir.read("romdata.recipe.tsv"), set.recipe);
    EXPECT_FALSE(dir.exists("romdata.manifest"));
}

TEST(ExtractCommand, FailsWithExitCodeTwoAndTheMessage) {
    Kit kit;
    kit.build();
    // The manifest is placed but the recipe is not, so the run has to stop over the missing
    // recipe.
    kit.place_dump();
    kit.place_manifest();
    VornaxRunOptions options;
    options.folder = kit.dest;
    options.env = {{"VORNAX_ASSET_ROOT", kit.dest}};
    options.args = {"--extract"};
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.out.find("\nThis kit is incomplete: romdata.recipe.tsv is missing"), std::string::npos) << run.out;
    // The refusal must come before any output folder is made.
    EXPECT_FALSE(kit.dir.exists("build"));

    // One dump at most is accepted. Two arguments give the usage text on the error stream, with
    // the same exit code as a failed extraction.
    options.args = {"--extract", "a.qvr", "b.qvr"};
    run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 2);
    // The first line of the usage text is 31 characters long with its newline; what follows it is
    // left open.
    EXPECT_EQ(run.err.substr(0, 31), "usage: vornax --extract [DUMP]\n");
}

}  // namespace

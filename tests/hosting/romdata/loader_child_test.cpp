// The loader in the real program: vornax built from the synthetic build tables
// runs in a folder of its own over the synthetic data, mutated one way per row,
// and each stop is checked by its exact line, its end (abort or exit code 2)
// and whether it left the start-up error file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hosting/romdata/romdata.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"
#include "tests/support/build_paths.h"

namespace {

// One row's game data before it reaches the disk. Each test starts from the intact synthetic blob
// and manifest, lets the row's mutate change this copy, and then write_game_data turns what is
// left into files.
struct Files {
    std::vector<u8> blob;
    std::vector<std::string> lines;  // the manifest, without line ends
    const char* line_end = "\r\n";
    std::string prefix;  // bytes before the manifest's first line
    bool blob_present = true;
    bool manifest_present = true;
    // Files the front end's first run would rebuild before the program's loader
    // saw them: such a row runs the loader itself in a forked test process.
    bool direct = false;
    // Extra variables for the run. run_direct sets them after its own, so a row could replace even
    // the instance name there.
    std::map<std::string, std::string> env;
};

// Loads means the load line appears with no FATAL before it; Aborts means SIGABRT and no start-up
// error file; Exits2 means exit code 2 with the error file left behind.
enum class End { Loads, Aborts, Exits2 };

// One row of the table: a change to the intact set and everything the loader is expected to show
// for it.
struct Case {
    // Also the source of the test's name, so rows must still differ once punctuation and spaces
    // become underscores. An Exits2 row whose name starts with "another build" or "instance" also
    // has the content of its error file compared.
    const char* what;
    std::function<void(Files&)> mutate;
    End end;
    // The exact text expected on standard error, given the asset root.
    std::function<std::string(const std::string& root, const Files&)> text;
    // Compared only when the row runs the whole program. run_direct ignores it and derives the
    // file name from an instance of its own.
    const char* error_file = "";  // the start-up error file an exit 2 leaves
};

// The path is joined as plain text because it must match, character for character, the path the
// loader prints.
std::string blob_path(const std::string& root) { return root + "/build/assets/romdata.bin"; }
std::string manifest_path(const std::string& root) { return root + "/build/assets/romdata.manifest"; }
// The size comes from the row's blob after mutation, so a blob made one byte longer is expected to
// be reported with its own length.
std::string loaded(const std::string& root, const Files& f) {
    return "[romdata] loaded " + std::to_string(f.blob.size()) + " bytes from " + blob_path(root) + "\n";
}

// Row n of the manifest (0 is the header) and its fields.
std::vector<std::string> fields(const std::string& line) {
    // Splits at every tab and keeps empty fields, so the result has at least one entry: an empty
    // line gives one empty field, and "a\t\tb" gives "a", "" and "b".
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}
// The inverse of fields: a tab goes before each field except the first, so splitting and joining
// an untouched line gives the same text back.
std::string join_fields(const std::vector<std::string>& f) {
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
}
// Rewrites one field and leaves the others as they were. The row must already have that field,
// since the index is not checked.
void set_field(Files& f, std::size_t row, std::size_t field, const std::string& value) {
    std::vector<std::string> parts = fields(f.lines[row]);
    parts[field] = value;
    f.lines[row] = join_fields(parts);
}
// Finds a row by kind and name so that the cases do not depend on row numbers. The name is field 1
// in a part row and field 2 in a sym row. The header at index 0 is skipped.
std::size_t row_of(const Files& f, const std::string& kind, const std::string& name) {
    for (std::size_t i = 1; i < f.lines.size(); ++i) {
        std::vector<std::string> parts = fields(f.lines[i]);
        // The kind is compared first, so a blank line, whose single field is empty, is rejected
        // before a second field is looked up.
        if (parts[0] == kind && parts[kind == "part" ? 1 : 2] == name) return i;
    }
    // This marks the test as failed but lets it go on. The 0 returned below cannot be a real
    // match, because the search starts at 1.
    ADD_FAILURE() << kind << " " << name;
    return 0;
}
// Used on hex digests: the value stays the same while the text changes, which shows that the
// loader compares digests as text.
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(c));
    return s;
}

// Makes the header and every part row describe the blob as it now is: the data
// of another build, whole and self-consistent.
void describe_blob(Files& f) {
    // The version text takes 21 characters and a space, so the digest fills positions 22 to 85.
    // The rows that replace (0, 21) and (22, 64) rely on this layout.
    f.lines[0] = "# romdata-manifest v1 " + digest_of(f.blob) + " " + std::to_string(f.blob.size());
    for (std::size_t i = 1; i < f.lines.size(); ++i) {
        std::vector<std::string> p = fields(f.lines[i]);
        // Sym rows keep their old digests, which does no harm because the loader does not compare
        // them.
        if (p[0] != "part") continue;
        // In a part row, field 2 is the offset, field 3 the size and field 4 the digest.
        u64 offset = std::stoull(p[2]), size = std::stoull(p[3]);
        // A part that no longer fits keeps its old digest, because hashing it would read past the
        // end of the vector. This happens when a row cuts 100 bytes off the blob.
        if (offset + size <= f.blob.size()) p[4] = digest_of(f.blob.data() + offset, size);
        f.lines[i] = join_fields(p);
    }
}

// The detail shared by the console block and the error file. The found size and digest come from
// the row's blob, and the expected ones from the untouched synthetic set whose tables the program
// was built with.
std::string different_build_detail(const std::string& root, const Files& f) {
    const SyntheticSet& set = synthetic_set();
    return "  " + blob_path(root) + "\n  is " + std::to_string(f.blob.size()) + " bytes (sha256 " + digest_of(f.blob) +
           ")\n  this build of the game expects " + std::to_string(set.blob.size()) + " bytes (sha256 " + set.digest +
           ")";
}
// The block expected on standard error. The rows that override the guard expect it too, followed
// by what the override led to.
std::string different_build_block(const std::string& root, const Files& f) {
    return "\n[romdata] THE GAME DATA IN THIS FOLDER BELONGS TO A DIFFERENT BUILD.\n" + different_build_detail(root, f) +
           "\n  The offsets this exe reads the blob at were computed from a\n"
           "  different file, so every ROM table would be filled from the\n"
           "  wrong bytes. That does not fail loudly -- it produces a world\n"
           "  with impossible level data and dies a few seconds later.\n";
}
// The text expected in the start-up error file. Its own lines end in CRLF, but the inserted detail
// keeps bare line feeds, so the expected bytes mix both.
std::string different_build_user_text(const std::string& root, const Files& f) {
    return "Vornax could not start because the game data in this folder belongs to a different version of the "
           "game.\r\n\r\nThis usually means the game is pointed at an older install folder. Reinstall or re-point it "
           "at the folder that came with THIS version, and delete the old one so it cannot be picked again.\r\n\r\n"
           "Loading it anyway would not work: the game would read its data from the wrong places and fail a few "
           "seconds later, which is what this message is here to prevent.\r\n\r\nThe game data it found:\r\n" +
           different_build_detail(root, f) + "\r\n";
}
// The line says =1 whatever the variable holds: the rows that expect it set "0" and an empty
// value, so being set is what counts.
const char* kOverride =
    "[romdata] VORNAX_ROMDATA_NO_GUARD=1: loading it anyway. Expect garbage: every part is read at this build's "
    "offsets.\n";

// The same wording serves a missing blob and a missing manifest; only the path differs.
std::string missing(const std::string& path) {
    return "FATAL: ROM data file missing or unreadable: " + path +
           "\n       The port is ROM-clean: this file carries the ROM tables the\n"
           "       exe no longer embeds. Run the first-run extraction on your own\n"
           "       Vornax ROM to produce build/assets/romdata.bin:\n"
           "         vornax --extract <your.qvr>\n"
           "       (the program does this for you on first run).\n";
}

// Changes one bit in the middle and keeps the size, so only a digest can reveal it. The blob must
// not be empty, or the index would be out of range.
void flip_byte(Files& f) { f.blob[f.blob.size() / 2] ^= 0x40; }

// The table is built on the first call and lives until the process ends, so it is ready whenever
// the suite below asks for its size, and references to its rows stay valid.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"intact set", [](Files&) {}, End::Loads, loaded},
        {"LF line ends", [](Files& f) { f.line_end = "\n"; }, End::Loads, loaded},
        {"blank, unknown and lone-CR lines are passed over",
         [](Files& f) {
             // With CRLF line ends the lone "\r" is written as "\r\r\n", so a carriage return
             // remains after the line end is taken off. "partial" begins with "part" but is not
             // that kind, so the whole first field has to match.
             f.lines.insert(f.lines.begin() + 1, {"", "junk\tline", "\r", "partial"});
             f.lines.push_back("");
         },
         End::Loads, loaded},
        {"sym digests are never compared",
         [](Files& f) { set_field(f, row_of(f, "sym", "data_02082214"), 5, std::string(64, '0')); }, End::Loads,
         loaded},
        {"blob missing", [](Files& f) {
             f.blob_present = false;
             f.direct = true;
         }, End::Aborts,
         [](const std::string& r, const Files&) { return missing(blob_path(r)); }},
        {"manifest missing", [](Files& f) {
             f.manifest_present = false;
             f.direct = true;
         }, End::Aborts,
         [](const std::string& r, const Files&) { return missing(manifest_path(r)); }},
        {"header of another version", [](Files& f) { f.lines[0].replace(0, 21, "# romdata-manifest v2"); },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": unrecognised manifest header\n";
         }},
        {"header of a longer version", [](Files& f) { f.lines[0].replace(0, 21, "# romdata-manifest v10"); },
         End::Aborts,
         [](const std::string& r, const Files&) {
             // This header still begins with the 21 characters of the v1 header, so a prefix check
             // that ignored what follows the version number would accept it.
             return "FATAL: " + manifest_path(r) + ": unrecognised manifest header\n";
         }},
        {"blank first line", [](Files& f) { f.lines.insert(f.lines.begin(), ""); }, End::Aborts,
         [](const std::string& r, const Files&) {
             // Blank lines are passed over further down, but the first line has to be the header
             // itself.
             return "FATAL: " + manifest_path(r) + ": unrecognised manifest header\n";
         }},
        {"byte-order mark", [](Files& f) { f.prefix = "\xEF\xBB\xBF"; }, End::Aborts,
         [](const std::string& r, const Files&) {
             // The three bytes of the mark stand before the "#", so the first line no longer
             // starts with the expected text.
             return "FATAL: " + manifest_path(r) + ": unrecognised manifest header\n";
         }},
        {"header without a size",
         [](Files& f) { f.lines[0] = "# romdata-manifest v1 " + synthetic_set().digest; }, End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": unrecognised manifest header\n";
         }},
        {"blob one byte short", [](Files& f) { f.blob.pop_back(); }, End::Aborts,
         [](const std::string& r, const Files& f) {
             // Only the blob shrinks, so the manifest's size is the blob's size plus one. The
             // digest is wrong as well, yet the size is what gets reported, so it is checked
             // first.
             return "FATAL: " + blob_path(r) + " is " + std::to_string(f.blob.size()) + " bytes; manifest says " +
                    std::to_string(f.blob.size() + 1) + " -- wrong or truncated extraction\n";
         }},
        {"blob corrupt", flip_byte, End::Aborts,
         [](const std::string& r, const Files& f) {
             // The size still agrees here, so the check gets as far as the digest, and the
             // manifest still carries the digest of the intact blob.
             return "FATAL: " + blob_path(r) + " sha256 " + digest_of(f.blob) + " != manifest " +
                    synthetic_set().digest + " -- corrupt or wrong-ROM extraction\n";
         }},
        {"header digest in upper case",
         [](Files& f) { f.lines[0].replace(22, 64, upper(synthetic_set().digest)); }, End::Aborts,
         [](const std::string& r, const Files& f) {
             return "FATAL: " + blob_path(r) + " sha256 " + digest_of(f.blob) + " != manifest " +
                    upper(synthetic_set().digest) + " -- corrupt or wrong-ROM extraction\n";
         }},
        {"another build's data",
         [](Files& f) {
             // The blob has to change before describe_blob runs, since that hashes the bytes as
             // they stand. Afterwards blob and manifest agree, and only the comparison with the
             // digest built into the program can tell them apart.
             flip_byte(f);
             describe_blob(f);
         },
         End::Exits2, different_build_block, "startup_error.txt"},
        {"another build's data: empty blob",
         [](Files& f) {
             f.blob.clear();
             // Only the header stays. A part row left in would describe bytes that an empty blob
             // does not have.
             f.lines.resize(1);
             describe_blob(f);
             f.direct = true;
         },
         End::Exits2, different_build_block, "startup_error.txt"},
        {"another build's data, guard overridden",
         [](Files& f) {
             flip_byte(f);
             describe_blob(f);
             // Even "0" switches the guard off, because the value is not interpreted.
             f.env["VORNAX_ROMDATA_NO_GUARD"] = "0";
         },
         End::Loads,
         [](const std::string& r, const Files& f) { return different_build_block(r, f) + kOverride + loaded(r, f); }},
        {"another build's longer data, guard overridden with an empty value",
         [](Files& f) {
             // One byte more at the end of the last symbol and its part.
             f.blob.push_back(7);
             for (std::size_t row : {f.lines.size() - 1, row_of(f, "part", "romdata")}) {
                 // A sym row has one more field ahead of its name than a part row, so its size is
                 // field 4 and not field 3.
                 std::size_t size_field = fields(f.lines[row])[0] == "sym" ? 4 : 3;
                 set_field(f, row, size_field, std::to_string(std::stoull(fields(f.lines[row])[size_field]) + 1));
             }
             // This runs after the sizes have grown, so that the part's new digest covers the
             // added byte. In the other order the part check would stop the load.
             describe_blob(f);
             f.env["VORNAX_ROMDATA_NO_GUARD"] = "";
         },
         End::Loads,
         [](const std::string& r, const Files& f) { return different_build_block(r, f) + kOverride + loaded(r, f); }},
        {"another build's shorter data, guard overridden",
         [](Files& f) {
             // The header will match the shorter blob, but the last parts now reach past its end.
             // The row shows that this is reported as a different build, not as a broken manifest.
             f.blob.resize(f.blob.size() - 100);
             describe_blob(f);
             f.env["VORNAX_ROMDATA_NO_GUARD"] = "1";
         },
         End::Exits2,
         [](const std::string& r, const Files& f) {
             // The override is refused when the blob cannot hold every part this build reads. The
             // second number is the intact blob's size, which is where the last part ends.
             return different_build_block(r, f) + "[romdata] VORNAX_ROMDATA_NO_GUARD=1 cannot load this blob: it is " +
                    std::to_string(f.blob.size()) + " bytes and this build reads its parts up to byte " +
                    std::to_string(synthetic_set().blob.size()) + "\n";
         },
         "startup_error.txt"},
        {"part runs past the blob",
         [](Files& f) {
             std::size_t row = row_of(f, "part", "romdata");
             // This part ends where the blob ends, so one more byte is enough to overrun. The
             // header and blob are untouched, so the earlier size and digest checks still pass.
             set_field(f, row, 3, std::to_string(std::stoull(fields(f.lines[row])[3]) + 1));
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": part romdata runs past the blob\n";
         }},
        {"part offset plus size wraps around",
         [](Files& f) {
             std::size_t row = row_of(f, "part", "ov001_syms");
             // In 64 bits, 18446744073709551615 + 2 wraps around to 1, which is below the blob's
             // size. A check that simply added offset and size would let this part through.
             set_field(f, row, 2, "18446744073709551615");
             set_field(f, row, 3, "2");
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": part ov001_syms runs past the blob\n";
         }},
        {"part digest differs", [](Files& f) { set_field(f, row_of(f, "part", "ov009"), 4, std::string(64, 'e')); },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": part ov009 sha mismatch\n";
         }},
        {"part digest in upper case",
         [](Files& f) {
             std::size_t row = row_of(f, "part", "ov002");
             // The digest is right as a number but written in capitals, and it is refused just as
             // the header's is.
             set_field(f, row, 4, upper(fields(f.lines[row])[4]));
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": part ov002 sha mismatch\n";
         }},
        {"sym runs past the blob",
         [](Files& f) {
             // The blob's last symbol, one byte longer.
             std::size_t row = row_of(f, "sym", synthetic_set().layout.back().name);
             // The symbol already ends at the blob's last byte. Its part row is left alone, so the
             // part checks pass and the symbol check has to catch it.
             set_field(f, row, 4, std::to_string(std::stoull(fields(f.lines[row])[4]) + 1));
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": symbol " + std::string(synthetic_set().layout.back().name) +
                    " runs past the blob\n";
         }},
        {"malformed part row",
         [](Files& f) {
             // This counts on the synthetic manifest having a part row at index 1, as the next
             // malformed row counts on a sym row at index 3. Dropping the last field removes the
             // digest.
             std::vector<std::string> p = fields(f.lines[1]);
             p.pop_back();
             f.lines[1] = join_fields(p);
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": line 2: malformed part row\n";
         }},
        {"malformed sym row",
         [](Files& f) {
             std::vector<std::string> p = fields(f.lines[3]);
             // Field 4, the size, goes first and then the last field, which leaves the row two
             // fields short.
             p.erase(p.begin() + 4);
             p.pop_back();
             f.lines[3] = join_fields(p);
         },
         End::Aborts,
         [](const std::string& r, const Files&) {
             return "FATAL: " + manifest_path(r) + ": line 4: malformed sym row\n";
         }},
        // The instance suffix of the error file.
        {"instance of two words",
         [](Files& f) {
             flip_byte(f);
             describe_blob(f);
             // The space is dropped and the rest kept, so the suffix becomes "abcd".
             f.env["VORNAX_INSTANCE"] = "ab cd";
         },
         End::Exits2, different_build_block, "startup_error.abcd.txt"},
        {"instance of punctuation only",
         [](Files& f) {
             flip_byte(f);
             describe_blob(f);
             // Nothing is left once the punctuation is dropped, so the file gets the plain name
             // without a suffix.
             f.env["VORNAX_INSTANCE"] = "!!";
         },
         End::Exits2, different_build_block, "startup_error.txt"},
        {"instance of 20 characters",
         [](Files& f) {
             flip_byte(f);
             describe_blob(f);
             // The suffix is cut to 15 characters, "a" to "o".
             f.env["VORNAX_INSTANCE"] = "abcdefghijklmnopqrst";
         },
         End::Exits2, different_build_block, "startup_error.abcdefghijklmno.txt"},
        {"instance of 64 characters",
         [](Files& f) {
             flip_byte(f);
             describe_blob(f);
             // At this length the name is ignored altogether and not cut to 15, so the plain file
             // name is expected.
             f.env["VORNAX_INSTANCE"] = std::string(64, 'x');
         },
         End::Exits2, different_build_block, "startup_error.txt"},
    };
    return all;
}

// Named a death-test suite so that it runs before any test that loads in this
// process (the loader runs once per process).
class RomdataStopsDeathTest : public testing::TestWithParam<std::size_t> {
protected:
    // Aborting children must not leave core files.
    static void SetUpTestSuite() {
        // Child processes inherit the limit, so setting it once covers both the forked loader and
        // the separate program.
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
};

// Picks every file whose name starts with "startup_error", whatever its suffix, so a file under an
// unexpected name makes the comparison fail too.
std::vector<std::string> error_files(const VornaxRun& run) {
    std::vector<std::string> found;
    for (const std::string& f : run.files)
        if (f.rfind("startup_error", 0) == 0) found.push_back(f);
    return found;
}

// Writes the game data of a row, and the first run's other outputs as stand-ins
// so that the front end hands over to the game.
void write_game_data(const TempDir& dir, const Files& files) {
    for (const char* other : {"build/assets/files.tsv", "build/assets/handles.tsv", "build/assets/orvelfs.tsv",
                              "build/assets/orvelfs_fnt.bin", "build/assets/orvelfs_fat.bin",
                              "build/assets/orvelfs_ovt9.bin", "extracted/qvd/files/data/sound_data.sdat"})
        dir.write(other, "-");
    if (files.blob_present)
        dir.write("build/assets/romdata.bin", std::string(files.blob.begin(), files.blob.end()));
    if (files.manifest_present)
        dir.write("build/assets/romdata.manifest", files.prefix + join_lines(files.lines, files.line_end));
}

// A row that the program cannot reach: the loader runs in a forked copy of this
// process; its start-up error file lands beside the test program.
void run_direct(const Case& c, const Files& files, std::size_t index) {
    TempDir dir;
    write_game_data(dir, files);
    // The row index keeps the rows' files apart beside the test program. The name is short and
    // made of letters and digits, so it passes the suffix rules unchanged.
    std::string instance = "rdrow" + std::to_string(index);
    std::string error_file = program_dir() + "/startup_error." + instance + ".txt";
    // A file left by an earlier run would make an aborting row fail, and would let an exit-2 row
    // pass without having written anything.
    std::filesystem::remove(error_file);
    std::string text = c.text(dir.path(), files);
    // EXPECT_EXIT runs this in the child process only, so the variables it sets do not reach the
    // other tests.
    auto body = [&] {
        env_set("VORNAX_ASSET_ROOT", dir.path().c_str());
        env_set("VORNAX_INSTANCE", instance.c_str());
        env_set("VORNAX_NO_DIALOG", "1");
        for (const auto& [k, v] : files.env) env_set(k.c_str(), v.c_str());
        romdata_load();
        // Reached only if the loader returns. Exit code 0 matches neither expected end, so the row
        // then fails.
        std::exit(0);
    };
    if (c.end == End::Aborts) {
        // HasSubstr takes the text literally. A plain string would be read as a regular
        // expression, and the paths and messages contain dots and parentheses.
        EXPECT_EXIT(body(), testing::KilledBySignal(SIGABRT), testing::HasSubstr(text)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(error_file)) << c.what;
    } else {
        // A direct row has to be one that stops; a row expected to load has no branch here.
        ASSERT_EQ(c.end, End::Exits2) << c.what;
        EXPECT_EXIT(body(), testing::ExitedWithCode(2), testing::HasSubstr(text)) << c.what;
        EXPECT_TRUE(std::filesystem::exists(error_file)) << c.what;
    }
    std::filesystem::remove(error_file);
}

// Runs one row from start to finish: copy the intact set, mutate it, write it out, run the program
// in that folder, then compare output, end and error files.
TEST_P(RomdataStopsDeathTest, StopsWithItsLine) {
    const Case& c = cases()[GetParam()];
    const SyntheticSet& set = synthetic_set();
    Files files;
    files.blob = set.blob;
    files.lines = table_lines(set.manifest);
    c.mutate(files);
    if (files.direct) return run_direct(c, files, GetParam());

    TempDir dir;
    write_game_data(dir, files);
    // The program runs from the folder, so the folder is its asset root and the
    // start-up error file lands there.
    std::filesystem::copy_file(build_paths::synthetic_program, dir.file("vornax"));
    VornaxRunOptions options;
    options.program = dir.file("vornax");
    options.folder = dir.path();
    options.env = files.env;
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    VornaxRun run = run_vornax(options);

    std::string text = c.text(dir.path(), files);
    switch (c.end) {
    case End::Loads: {
        // What follows the load belongs to later start-up steps.
        std::size_t at = run.err.find(text);
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << run.err;
        // Only output ahead of the load line is searched, so a FATAL from a later step does not
        // count. If the load line is missing, the position is npos and the whole output is
        // searched.
        EXPECT_EQ(run.err.substr(0, at).find("FATAL"), std::string::npos) << c.what << "\n" << run.err;
        break;
    }
    case End::Aborts:
        EXPECT_EQ(run.signal, SIGABRT) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(text), std::string::npos) << c.what << "\n" << run.err << "\nexpected:\n" << text;
        EXPECT_EQ(error_files(run), std::vector<std::string>{}) << c.what;
        break;
    case End::Exits2:
        // Exit handlers may print after the text; an abort runs none.
        EXPECT_EQ(run.exit_code, 2) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(text), std::string::npos) << c.what << "\n" << run.err << "\nexpected:\n" << text;
        // Exactly one error file, under exactly this name, may be left.
        EXPECT_EQ(error_files(run), std::vector<std::string>{c.error_file}) << c.what;
        break;
    }
    std::string what = c.what;
    // The row's name decides whether the user text is compared. The shorter blob with the guard
    // overridden is included, since it too ends in the different-build message.
    bool different_build = what.rfind("another build", 0) == 0 || what.rfind("instance", 0) == 0;
    if (c.end == End::Exits2 && different_build) {
        EXPECT_EQ(dir.read(c.error_file), different_build_user_text(dir.path(), files)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RomdataStopsDeathTest, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "another build's data" becomes "another_build_s_data".
                             for (char ch : std::string(cases()[info.param].what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The program built without build tables (the default) refuses to start.
TEST(RomdataNoTables, DefaultProgramRefusesToStart) {
    // With real tables the default program would not stop for the reason tested here.
    if (build_paths::has_release_tables) GTEST_SKIP() << "this build was made with real build tables";
    TempDir dir;
    Files files;
    files.blob = synthetic_set().blob;
    files.lines = table_lines(synthetic_set().manifest);
    // The data is the intact set, so only the absent tables can be the cause of the stop.
    write_game_data(dir, files);
    VornaxRunOptions options;
    options.folder = dir.path();
    options.env["VORNAX_NO_PLAYLOG"] = "1";
    VornaxRun run = run_vornax(options);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("FATAL: this program was built without its build tables"), std::string::npos) << run.err;
    EXPECT_EQ(error_files(run), std::vector<std::string>{"startup_error.txt"});
}

// Reads a file and deletes it, so that no later run finds it. A missing file comes back as a
// marker text holding its path, which fails the caller's comparison in a readable way.
std::string take_file(const std::string& path) {
    std::size_t size = 0;
    u8* text = read_whole_file(path.c_str(), &size);
    if (!text) return "<no file " + path + ">";
    std::string out(reinterpret_cast<char*>(text), size);
    // The buffer belongs to the caller and is released with free; its bytes were copied into the
    // string first.
    std::free(text);
    std::filesystem::remove(path);
    return out;
}

// These stop the test process itself; the error file lands beside the test
// program, under an instance suffix of its own.
// The other readers of the asset folder stop through the same report.
TEST(RomdataDeathTest, AssetRootNotSet) {
    // The child process ends inside the block, so the file it leaves on disk is how the parent
    // sees the user text.
    EXPECT_EXIT(
        {
            env_set("VORNAX_INSTANCE", "rdroot");
            env_set("VORNAX_NO_DIALOG", "1");
            asset_root_fatal("build/assets/files.tsv");
        },
        testing::ExitedWithCode(2), "FATAL: VORNAX_ASSET_ROOT is not set and this build has no fallback");
    EXPECT_EQ(take_file(program_dir() + "/startup_error.rdroot.txt"),
              "Vornax could not start because it was not told where its game data is.\r\n\r\nStart the game with "
              "scripts/run (or the vornax program) instead of running its code on its own. Those set the folder the "
              "game reads its data from; the code by itself has no default and will not guess one.\r\n\r\nIt was "
              "looking for: "
              "build/assets/files.tsv\r\n");
}

// An asset root too long for the data paths is refused, not cut to fit.
TEST(RomdataDeathTest, AssetRootTooLongForThePaths) {
    // The root is a slash and 600 letters, 601 characters in all, which is 90 over the limit of
    // 511.
    EXPECT_EXIT(
        {
            env_set("VORNAX_INSTANCE", "rdlong");
            env_set("VORNAX_NO_DIALOG", "1");
            env_set("VORNAX_ASSET_ROOT", ("/" + std::string(600, 'a')).c_str());
            romdata_load();
        },
        testing::ExitedWithCode(2),
        "FATAL: VORNAX_ASSET_ROOT is 601 characters long; the game data paths under it need it to be at most 511");
    EXPECT_NE(take_file(program_dir() + "/startup_error.rdlong.txt").find("too long (601 characters; at most 511"),
              std::string::npos);
}

}  // namespace

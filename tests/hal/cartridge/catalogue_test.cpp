// The catalogue tables, LZ77 decoding and the host's NARC readers, with the
// malformed inputs each must refuse without reading out of bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cart_support.h"
#include "tests/support/cartridge_fixture.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_names.h"

namespace {

// Gives the decoder a buffer of exactly capacity bytes, then cuts it to the count the decoder
// returned, so a damaged stream yields just the bytes decoded before the fault.
Bytes decode_stream(const Bytes& stream, std::size_t capacity, const char** error) {
    Bytes out(capacity);
    std::size_t n = lz77_decode(stream.data(), stream.size(), out.data(), out.size(), error);
    out.resize(n);
    return out;
}

TEST(Catalogue, ReadsRowsAndIgnoresOutOfRangeUnsafeAndUnparsable) {
    TempDir root;
    // Longer than a stored path may be: id 9 below comes back as its first 259 characters instead
    // of being dropped.
    std::string long_path(300, 'x');
    root.write("build/assets/files.tsv",
               "file_id\thex_id\tpath\tkind\tsize\n"
               "0\t0x0000\tBUILDTIME\tfile\t40\n"
               "7\t0x0007\tdata/old.bin\tdata\t1\n"
               "7\t0x0007\tdata/new.bin\tdata\t1\n"
               "4096\t0x1000\ttoo/far.bin\tdata\t1\n"
               "9\t0x0009\t" + long_path + "\tdata\t1\n"
               "10\t0x000a\t/etc/passwd\tdata\t1\n"
               "11\t0x000b\tdata/../../escape.bin\tdata\t1\n"
               "12\t0x000c\t..\tdata\t1\n"
               "13\t0x000d\tdata/..hidden.bin\tdata\t1\n"
               "garbage line\n");
    // Handle 3 carries a file id too large for 16 bits. Handle 5000 is not read back; its row just
    // has to load without stopping the program.
    root.write("build/assets/handles.tsv",
               "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n"
               "3\t0x0003\t70000\t0x11170\tx\tdata\t1\n"
               "5000\t0x1388\t1\t0x0001\tx\tdata\t1\n");
    use_root(root);
    // The capture must surround the first lookup, because use_root has emptied the tables and that
    // lookup is what loads them and prints the refusals.
    testing::internal::CaptureStderr();
    EXPECT_STREQ(catalog_path_for_id(0), "BUILDTIME");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(catalog_path_for_id(7), "data/new.bin");
    EXPECT_EQ(catalog_path_for_id(4096), nullptr);
    EXPECT_EQ(std::strlen(catalog_path_for_id(9)), 259u);
    EXPECT_EQ(catalog_path_for_id(10), nullptr);
    EXPECT_EQ(catalog_path_for_id(11), nullptr);
    EXPECT_EQ(catalog_path_for_id(12), nullptr);
    // Two dots at the start of a name are fine; a path is refused when a whole component is "..",
    // as for ids 11 and 12.
    EXPECT_STREQ(catalog_path_for_id(13), "data/..hidden.bin");
    EXPECT_NE(err.find("[orvelfs] files.tsv line 7: path \"/etc/passwd\""), std::string::npos) << err;
    EXPECT_NE(err.find("\"data/../../escape.bin\" of file id 11"), std::string::npos) << err;
    // The id is cut to its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(fs_catalog().handles[3], u16(70000));
}

TEST(Catalogue, HeaderOnlyTableIsEmpty) {
    TempDir root;
    root.write("build/assets/files.tsv", "file_id\thex_id\tpath\tkind\tsize\n");
    root.write("build/assets/handles.tsv", "handle\thex_handle\tfile_id\thex_file_id\tpath\tkind\tsize\n");
    use_root(root);
    // 4095 is the highest id tried, one below the 4096 that the test above expects to find
    // nothing.
    for (u32 id : {0u, 1u, 4095u}) EXPECT_EQ(catalog_path_for_id(id), nullptr);
}

// The tables are the extraction's output in the player's folder: a missing
// one is refused with one line naming it and code 2, not aborted. (A path
// that does not fit: VirtualRomDeathTest.PathsThatDoNotFitAreRefusedNotShortened.)
TEST(CatalogueDeathTest, MissingTablesAreRefusedWithOneLineAndCodeTwo) {
    TempDir root;
    use_root(root);
    // The expected text is matched as a regular expression, so the literal parentheses are
    // escaped.
    const std::string tail =
        "; without the extraction's catalogue no game file can be found: extract the game files again from the "
        "cartridge \\(vornax --extract <dump>\\)\n";
    EXPECT_EXIT(fs_catalog_load(), testing::ExitedWithCode(2),
                "\\[cardfs\\] fs catalog missing: " + root.path() + "/build/assets/files.tsv" + tail);
    // A header row alone is enough for files.tsv to count as present, so the second run gets past
    // it and names handles.tsv. Both exits happen in child processes, which leaves this one
    // running.
    root.write("build/assets/files.tsv", "file_id\thex_id\tpath\tkind\tsize\n");
    EXPECT_EXIT(fs_catalog_load(), testing::ExitedWithCode(2),
                "\\[cardfs\\] fs catalog missing: " + root.path() + "/build/assets/handles.tsv" + tail);
}

TEST(Lz77, RoundTripsCompressedAndLiteralStreams) {
    for (std::size_t size : {0u, 1u, 9u, 100u, 5000u}) {
        Bytes data = pattern_bytes(size, unsigned(size));
        if (size >= 8) {
            // Copies from size / 4 + 1 bytes back, which gives the compressor matches to find. For
            // size 9 the distance is 3 and the loop starts at i = 4, reading data[1], so the index
            // stays in range.
            for (std::size_t i = size / 2; i < size; ++i) data[i] = data[i - size / 4 - 1];  // repeats
        }
        // Starts non-null, so the null check below proves that the decoder clears the pointer on
        // success.
        const char* error = "unset";
        EXPECT_EQ(decode_stream(lz77_compress(data), size, &error), data) << size;
        EXPECT_EQ(error, nullptr);
        std::size_t wrapped_size = 0;
        u8* wrapped = lz77_wrap_literal(data.data(), size, &wrapped_size);
        ASSERT_NE(wrapped, nullptr);
        // Four tag bytes, four header bytes, the data, and one flag byte for every eight literals
        // or part of eight: 100 bytes give 8 + 100 + 13 = 121.
        EXPECT_EQ(wrapped_size, 8 + size + (size + 7) / 8);
        FileBytes out;
        ASSERT_TRUE(lz77_unwrap(wrapped, wrapped_size, out));
        // The 8-byte wrap of nothing is not above 8 bytes and stays as it is.
        if (size > 0) {
            EXPECT_EQ(Bytes(out.data, out.data + out.size), data);
        }
        // The wrapped buffer belongs to the caller and is released with free.
        std::free(wrapped);
    }
}

// Nine literals need two groups. Bytes 0 to 7 are the tag, the type 0x10 and the 24-bit
// little-endian size; byte 8 is the first flag byte, 9 to 16 hold eight literals, 17 is the second
// flag byte and 18 the ninth literal.
TEST(Lz77, LiteralWrapLayout) {
    Bytes nine = pattern_bytes(9, 5);
    std::size_t size = 0;
    u8* w = lz77_wrap_literal(nine.data(), 9, &size);
    EXPECT_EQ(size, 19u);
    EXPECT_EQ(std::memcmp(w, "LZ77\x10\x09\x00\x00", 8), 0);
    EXPECT_EQ(w[8], 0);
    EXPECT_EQ(w[17], 0);
    std::free(w);
    // A null source is accepted when the length is zero, and the result is the tag and header
    // alone.
    u8* empty = lz77_wrap_literal(nullptr, 0, &size);
    EXPECT_EQ(size, 8u);
    std::free(empty);
}

TEST(Lz77, EdgeStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t capacity;
        Bytes want;
        // True when the decoder must report an error; want then holds the output made before the
        // fault.
        bool damaged;
    };
    // Nineteen letters: one literal plus the 18 that the reference copies.
    Bytes eighteen(19, 'A');
    // Flag bits are read from the top, and a set bit marks a reference. Its first byte's high
    // nibble plus 3 is the length, and the remaining 12 bits plus 1 are the distance: F0 00 means
    // length 18, distance 1. In "reference too far back", 00 05 asks for distance 6 when two bytes
    // have been written.
    const Case cases[] = {
        // 'A', then a back-reference of distance 1 and length 18.
        {"distance 1 repeats", {0x10, 19, 0, 0, 0x40, 'A', 0xF0, 0x00}, 19, eighteen, false},
        // The last group ends exactly at the size: no further flag byte is read.
        {"ends on a group", {0x10, 8, 0, 0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 8, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"reference before output", {0x10, 4, 0, 0, 0x80, 0x00, 0x00}, 4, {}, true},
        {"reference too far back", {0x10, 8, 0, 0, 0x20, 'a', 'b', 0x00, 0x05}, 8, {'a', 'b'}, true},
        {"input ends early", {0x10, 10, 0, 0, 0x00, 'x', 'y'}, 10, {'x', 'y'}, true},
        {"ends inside a reference", {0x10, 10, 0, 0, 0x40, 'x', 0x10}, 10, {'x'}, true},
        {"header cut", {0x10, 10}, 10, {}, true},
    };
    for (const Case& c : cases) {
        const char* error = nullptr;
        Bytes got = decode_stream(c.stream, c.capacity, &error);
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(error != nullptr, c.damaged) << c.name;
    }
}

TEST(Lz77, UnwrapRules) {
    // Tagged but too short to hold a whole header, so the unwrap succeeds and returns the six
    // bytes unchanged.
    const u8 six[6] = {'L', 'Z', '7', '7', 0x10, 0};
    FileBytes out;
    ASSERT_TRUE(lz77_unwrap(six, sizeof six, out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), Bytes(six, six + 6));
    // The header promises four bytes, but flag 0x80 makes the very first token a reference, with
    // no output behind it to copy from.
    const u8 damaged[] = {'L', 'Z', '7', '7', 0x10, 4, 0, 0, 0x80, 0x00, 0x00};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lz77_unwrap(damaged, sizeof damaged, out));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[lz77] damaged stream"), std::string::npos);
    // The game's own entry stops at a reference that reaches before the output.
    u8 dest[4] = {};
    testing::internal::CaptureStderr();
    // Skips the tag, since this entry expects the stream to begin at the 0x10 header. The return
    // value is the number of bytes written.
    EXPECT_EQ(DecompressLZ77(damaged + 4, sizeof damaged - 4, dest), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("reaches before the start"), std::string::npos);
}

// A tagged file cut short on disk: the game's entry decodes what the file holds
// and stops at its end (the bytes lie in a block of exactly the file's size, so
// a read past it is caught).
TEST(Lz77, TheGameEntryStopsAtTheEndOfACutFile) {
    Bytes text(1500);
    // The phrase is 20 characters long and repeats, so the stream is mostly references.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = u8("the quick brown fox "[i % 20]);
    const Bytes whole = lz77_tagged(text);
    struct Case {
        std::size_t file_size;
        const char* error;  // null: the whole stream
    };
    // File sizes include the four-byte tag. Nine bytes leave the header and one flag byte, so the
    // input ends before the first token; six leave half a header, which gets its own message.
    for (Case c : {Case{whole.size(), nullptr}, Case{whole.size() - 1, "ends"}, Case{whole.size() / 2, "ends"},
                   Case{9, "ends"}, Case{6, "header"}}) {
        SCOPED_TRACE(c.file_size);
        std::vector<u8> file(whole.begin(), whole.begin() + c.file_size);
        // The size comes from the uncut stream, because the shortest file does not hold a full
        // header to read it from.
        std::vector<u8> out(lz77_stream_size(whole.data() + 4));
        testing::internal::CaptureStderr();
        u32 n = DecompressLZ77(file.data() + 4, u32(file.size() - 4), out.data());
        std::string err = testing::internal::GetCapturedStderr();
        if (!c.error) {
            EXPECT_EQ(n, text.size());
            EXPECT_EQ(out, text);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_LT(n, text.size());
            // What was decoded before the cut must still be a correct prefix of the text.
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), Bytes(text.begin(), text.begin() + n));
            EXPECT_NE(err.find("[lz77] damaged stream"), std::string::npos) << err;
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
}

// A NARC with a patch applied at a byte offset.
Bytes patched(Bytes narc, std::size_t at, u32 value) {
    // The archive was passed by value, so the caller's copy stays whole and can be patched again.
    put32(narc, at, value);
    return narc;
}

TEST(HostArchives, MembersPathsAndDamagedArchives) {
    TempDir root;
    std::vector<Bytes> members = standard_members();
    std::vector<std::string> names = {"a/one.bin", "a/two.bin", "b/c/three.bin", "top.bin", "a/four.bin",
                                      "five.lz"};
    Bytes narc = build_narc(members, names);
    root.write("extracted/qvd/files/ARCHIVE/arc0.narc", std::string(narc.begin(), narc.end()));
    root.write("extracted/qvd/files/ARCHIVE/en1.narc", "NOT A NARC AT ALL, JUST TEXT");
    // vs1: member 0's end points past the images; vs2: allocation size past the file.
    Bytes bad_member = patched(narc, 28 + 4, 0x100000);
    root.write("extracted/qvd/files/ARCHIVE/vs1.narc", std::string(bad_member.begin(), bad_member.end()));
    // Byte 20 is the size field of the allocation table section, just after its four-byte magic.
    Bytes bad_alloc = patched(narc, 20, 0x7FFFFFF0);
    root.write("extracted/qvd/files/ARCHIVE/vs2.narc", std::string(bad_alloc.begin(), bad_alloc.end()));
    Bytes bad_images = narc;
    bad_images.resize(narc.size() - 20);  // the image section runs past the end
    root.write("extracted/qvd/files/ARCHIVE/vs3.narc", std::string(bad_images.begin(), bad_images.end()));
    use_root(root);

    // The archive's name table ids follow directory order: map each name to its member.
    std::vector<std::string> order;
    build_fnt(names, &order);
    // A name that is not found takes the search on to the damaged and absent archives, so their
    // messages are captured here and dropped.
    testing::internal::CaptureStderr();
    for (std::size_t member = 0; member < order.size(); ++member) {
        EXPECT_EQ(host_archive_find_path(order[member].c_str()), 0x8000u + member) << order[member];
    }
    EXPECT_EQ(host_archive_find_path("a/missing.bin"), 0u);
    EXPECT_EQ(host_archive_find_path("A/ONE.BIN"), 0u);  // exact comparison
    testing::internal::GetCapturedStderr();

    FileBytes out;
    ASSERT_TRUE(host_archive_member(0x8002, out));
    EXPECT_EQ(Bytes(out.data, out.data + out.size), members[2]);
    // Member 5 is stored compressed. This reader unwraps it to 300 bytes, while
    // host_archive_member_ptr below returns the stored bytes, tag included.
    ASSERT_TRUE(host_archive_member(0x8005, out));
    EXPECT_EQ(out.size, 300u);
    EXPECT_EQ(std::memcmp(out.data, "member five ", 12), 0);
    u32 size = 0;
    const u8* raw = host_archive_member_ptr(0x8005, &size);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(size, members[5].size());
    EXPECT_EQ(std::memcmp(raw, "LZ77", 4), 0);
    EXPECT_EQ(host_archive_member_ptr(0x8006, &size), nullptr);  // member count is 6
    // A refused id also sets the size to zero, so the size of the previous member does not linger.
    EXPECT_EQ(size, 0u);

    struct Bad {
        u32 id;
        const char* says;
    };
    // The archives' id ranges start 0x400 apart here, so each row after the first asks for member
    // 0 of another archive. The last has no file on disk.
    const Bad bad[] = {
        {0x8006, "fs: interior 6 out of range in ARCHIVE/arc0.narc (6 files)"},
        {0x8400, "fs: ARCHIVE/en1.narc is not a NARC"},
        {0x8800, "member 0: the member's allocation row points past the archive's images"},
        {0x8C00, "ARCHIVE/vs2.narc: the allocation table leaves the file"},
        {0x9000, "ARCHIVE/vs3.narc: the image section leaves the file"},
        {0x9400, "fs: archive missing on disk:"},
    };
    for (const Bad& b : bad) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(host_archive_member(b.id, out)) << std::hex << b.id;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
        testing::internal::CaptureStderr();
        // The pointer reader must refuse the same ids; its messages are captured but not compared.
        EXPECT_EQ(host_archive_member_ptr(b.id, &size), nullptr);
        testing::internal::GetCapturedStderr();
    }
    // An id that falls in no archive's range stops the program, unlike 0x8006, which lies in a
    // range but past the member count.
    EXPECT_DEATH(host_archive_member(0x80C6, out), "FATAL: fs fileID 0x80c6 matches no archive range");
}

TEST(HostArchives, PathSearchWithoutArchivesReportsEachRow) {
    TempDir root;
    use_root(root);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_archive_find_path("a/one.bin"), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    // Moving one character past each match keeps the search from finding the same line again.
    for (std::size_t at = 0; (at = err.find("fs: archive missing on disk: ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 13u);
}

TEST(NameTable, DepthLimitAndBounds) {
    std::string deep, shallow = "d1/f.bin";
    // Seventeen nested directories are one more than the walk follows; the file under sixteen is
    // still found.
    for (int i = 0; i < 17; ++i) deep += "d/";
    deep += "f.bin";
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "e/";
    sixteen += "g.bin";
    Bytes table = build_fnt({deep, sixteen, shallow}, nullptr);
    char path[256];
    EXPECT_EQ(fnt_walk_find(table.data(), table.size(), 0, path, 0, sizeof path, deep.c_str(), 0), -1);
    EXPECT_GE(fnt_walk_find(table.data(), table.size(), 0, path, 0, sizeof path, sixteen.c_str(), 0), 0);
    // The branch that is too deep does not spoil the rest of the table: a shallow file beside it
    // is still found.
    EXPECT_GE(fnt_walk_find(table.data(), table.size(), 0, path, 0, sizeof path, shallow.c_str(), 0), 0);
    // Every truncation of the table is searched without reading past it.
    for (std::size_t cut = 0; cut < table.size(); ++cut) {
        // A copy of exactly cut bytes, so a read past the end leaves the allocation, where a
        // memory checker can see it. The result is not compared, since whether the name is found
        // depends on the cut.
        Bytes part(table.begin(), table.begin() + cut);
        fnt_walk_find(part.data(), part.size(), 0, path, 0, sizeof path, shallow.c_str(), 0);
    }
}

}  // namespace

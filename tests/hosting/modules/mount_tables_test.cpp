// The generator's reading of the mount rows and cross words: every rule a row
// must keep (a known kind, its rows together and in order, a home of the set
// with room for the pair or word, eight-digit words, the array kinds' pairs
// back to back, the labelled and data-word kinds' extra fields, copies after
// their word), and what a set of the game's tables must hold.
#include <gtest/gtest.h>

#include <string>

#include "hosting/states/state_mount_rows.h"
#include "tools/tablegen/mount_tables.h"

namespace {

// The key is the symbol a row names; the value is the C++ name to emit and the home's size in
// bytes. data_a has room for four 8-byte pairs, data_b for one pair or two words, and _ZTV1X shows
// a home emitted under another name.
const MountHomes kHomes = {{"data_a", {"data_a", 32}}, {"data_b", {"data_b", 8}}, {"_ZTV1X", {"port_ZTV1X", 16}}};

// The header ends in CRLF here and in LF in crosses(), so both readers are run with rows that
// follow either line end.
std::string mounts(const std::string& rows) { return std::string(kStateMountsHeader) + "\r\n" + rows; }
std::string crosses(const std::string& rows) { return std::string(kCrossWordsHeader) + "\n" + rows; }

TEST(MountTables, GoodRowsAreReadWithTheirHomes) {
    MountTables t;
    std::string error;
    // One row form per family: five fields for a plain pair, a sixth for a label or operation, and
    // two more for KeyModel, whose word stands for an address 12 bytes into data_a. The KeyModel
    // and VsEntry rows fill data_b to its last byte, 4 + 4 = 8.
    ASSERT_TRUE(state_mounts_read(mounts("Bird\t0\tdata_a\t0\t021116ec\r\nBird\t1\tdata_a\t8\t021115d8\r\n"
                                         "CirropBro\t0\t_ZTV1X\t8\t02130254\t02130254\r\n"
                                         "KeyModel\t0\tdata_b\t4\t0212b000\tdata_a\t12\r\n"
                                         "VsEntry\t0\tdata_b\t4\t0211b1cc\tsurface.step\r\n"),
                                  kHomes, t, error))
        << error;
    // Kinds keep the order in which the text first names them, so the indexes below follow the
    // rows above: Bird, CirropBro, KeyModel, VsEntry.
    ASSERT_EQ(t.kinds.size(), 4u);
    EXPECT_EQ(t.kinds[3].rows[0].label, "surface.step") << "a seat row names its operation";
    EXPECT_EQ(t.kinds[3].rows[0].offset, 4u) << "a seat row is one word: 4 bytes left in data_b are enough";
    EXPECT_EQ(t.kinds[0].rows.size(), 2u);
    EXPECT_EQ(t.kinds[1].rows[0].home, "port_ZTV1X") << "the home's C++ name";
    EXPECT_EQ(t.kinds[1].rows[0].label, "02130254");
    EXPECT_EQ(t.kinds[2].rows[0].value_home, "data_a");
    EXPECT_EQ(t.kinds[2].rows[0].value_offset, 12u);
    // The same table is passed on, so the cross words join the mount kinds already read and one
    // emitted unit holds both. The second copy's two extra fields are its second home and offset.
    ASSERT_TRUE(cross_words_read(crosses("word\tdata_b\t0\t02130254\t1\ncopy\t2\tdata_a\t4\ncopy\t9\tdata_a\t8\tdata_b\t0\n"),
                                 kHomes, t, error))
        << error;
    ASSERT_EQ(t.words.size(), 1u);
    EXPECT_EQ(t.words[0].copies.size(), 2u);
    EXPECT_EQ(t.words[0].copies[1].second_home, "data_b");
    const std::string unit = mount_tables_emit(t, "folder");
    EXPECT_NE(unit.find("{port_ZTV1X, 8u, 0x02130254u, \"02130254\", nullptr},"), std::string::npos) << unit;
    EXPECT_NE(unit.find("{data_b, 4u, 0x0211b1ccu, \"surface.step\", nullptr},"), std::string::npos) << unit;
    EXPECT_NE(unit.find("StateMountBuildSet state_mount_build_rows() { return {kKinds, 4}; }"), std::string::npos);
    EXPECT_NE(unit.find("CrossWordBuildSet cross_word_build_rows() { return {kWords, 1, kCopies, 2}; }"),
              std::string::npos);
    // C++ has no zero-length arrays, so an empty table has to come out as a null pointer with a
    // count of 0.
    EXPECT_NE(mount_tables_emit(MountTables{}, "folder").find("return {nullptr, 0}; }"), std::string::npos);
}

// A record kind's rows are plain pairs: five fields, the pair inside its home.
TEST(MountTables, ARecordKindsRowsArePairsOfTheirHome) {
    MountTables t;
    std::string error;
    // The Trapdoor rows leave bytes 8 to 15 unused. Bird rows at the same offsets, 0 and 16, are
    // refused in the next test, because Bird is an array kind.
    ASSERT_TRUE(state_mounts_read(mounts("Trapdoor\t0\tdata_a\t0\t02112a78\nTrapdoor\t1\tdata_a\t16\t02112a88\n"
                                         "TunnoMole\t0\tdata_b\t0\t0212e000\n"),
                                  kHomes, t, error))
        << error;
    ASSERT_EQ(t.kinds.size(), 2u);
    EXPECT_EQ(t.kinds[0].rows[1].offset, 16u) << "records need not lie back to back";
    MountTables past;
    // The pair would end at 4 + 8 = 12, past the 8 bytes of data_b.
    EXPECT_FALSE(state_mounts_read(mounts("TunnoMole\t0\tdata_b\t4\t0212e000\n"), kHomes, past, error));
    EXPECT_NE(error.find("offset 4 and 8 bytes leave data_b"), std::string::npos) << error;
}

TEST(MountTables, ARowThatBreaksARuleIsRefusedWithItsLine) {
    // The cross flag picks the reader the text goes to, and says is a part of the message, not the
    // whole of it.
    struct Case {
        const char* what;
        bool cross;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"a wrong header", false, "# state-mounts v2\nBird\t0\tdata_a\t0\t021116ec\n", "line 1: the header"},
        {"no line end", false, mounts("Bird\t0\tdata_a\t0\t021116ec"), "the last line has no line end"},
        {"an unknown kind", false, mounts("Kumo\t0\tdata_a\t0\t021116ec\n"), "line 2: \"Kumo\" is not a mount kind"},
        {"a row out of order", false, mounts("Rabbit\t1\tdata_a\t0\t021116ec\n"), "is not the next row, 0"},
        {"rows apart", false, mounts("Rabbit\t0\tdata_a\t0\t021116ec\nFish\t0\tdata_a\t8\t021116ec\nRabbit\t1\tdata_a\t16\t021116ec\n"),
         "line 4: the rows of Rabbit are not together"},
        {"not a home", false, mounts("Rabbit\t0\tdata_z\t0\t021116ec\n"), "symbol data_z is not a home of this set"},
        {"past the home", false, mounts("Rabbit\t0\tdata_b\t4\t021116ec\n"), "offset 4 and 8 bytes leave data_b (8 bytes)"},
        {"a short word", false, mounts("Rabbit\t0\tdata_a\t0\t21116ec\n"), "is not eight lower-case hex digits"},
        {"an offset with a sign", false, mounts("Rabbit\t0\tdata_a\t-8\t021116ec\n"), "is not a decimal number"},
        {"a label missing", false, mounts("CirropBro\t0\tdata_a\t0\t021116ec\n"), "CirropBro rows have 6 fields"},
        {"a value missing", false, mounts("KeyModel\t0\tdata_a\t0\t021116ec\n"), "KeyModel rows have 7 fields"},
        {"a seat row without its operation", false, mounts("VsEntry\t0\tdata_a\t0\t021116ec\n"),
         "VsEntry rows have 6 fields"},
        {"a seat row's operation in capitals", false, mounts("VsEntry\t0\tdata_a\t0\t021116ec\tState.1\n"),
         "the operation \"State.1\" is not a name"},
        {"a seat row past its home", false, mounts("VsEntry\t0\tdata_b\t6\t021116ec\ticon.tick\n"),
         "offset 6 and 4 bytes leave data_b (8 bytes)"},
        {"an array with a hole", false, mounts("Bird\t0\tdata_a\t0\t021116ec\nBird\t1\tdata_a\t16\t021115d8\n"),
         "Bird row 1 is not pair 1 of the array row 0 begins"},
        {"a copy first", true, crosses("copy\t2\tdata_a\t0\n"), "a copy row before any word row"},
        {"an owner past 127", true, crosses("word\tdata_a\t0\t02130254\t128\n"), "is not an overlay 0..127"},
        {"a word past its home", true, crosses("word\tdata_b\t6\t02130254\t1\n"), "offset 6 and 4 bytes leave data_b"},
        {"another row", true, crosses("bind\tdata_a\t0\t02130254\t1\n"), "a row is \"word\" or \"copy\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table and error for each case, so a message left by an earlier case cannot satisfy
        // this one.
        MountTables t;
        std::string error;
        EXPECT_FALSE(c.cross ? cross_words_read(c.text, kHomes, t, error) : state_mounts_read(c.text, kHomes, t, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A set of the game's tables gives every kind with the game's row count and
// the game's 72 cross words with their 655 copies.
TEST(MountTables, TheGamesTablesGiveEveryMountAndCrossWord) {
    // The kinds are added in the order mount, record, seat, which the indexes further down rely
    // on: kinds[4] is Rabbit and the last one is VsEntry. The rows stay blank, since names and
    // counts are enough for the match.
    MountTables whole;
    for (std::size_t k = 0; k < std::size(kStateMountKindNames); ++k) {
        MountKind m{kStateMountKindNames[k], {}};
        m.rows.resize(kStateMountKindRows[k]);
        whole.kinds.push_back(m);
    }
    for (std::size_t k = 0; k < std::size(kStateRecordKindNames); ++k) {
        MountKind m{kStateRecordKindNames[k], {}};
        m.rows.resize(kStateRecordKindRows[k]);
        whole.kinds.push_back(m);
    }
    for (std::size_t k = 0; k < std::size(kSeatRowKindNames); ++k) {
        MountKind m{kSeatRowKindNames[k], {}};
        m.rows.resize(kSeatRowKindRows[k]);
        whole.kinds.push_back(m);
    }
    whole.words.resize(kCrossWordCount);
    // Copies are dealt out in turn: 655 over 72 words gives the first seven words ten copies and
    // the others nine, so no word is without one.
    for (unsigned i = 0; i < kCrossCopyCount; ++i) {
        CrossCopy copy;
        if (i < kCrossSecondCount) copy.second_home = "data_b";
        whole.words[i % kCrossWordCount].copies.push_back(copy);
    }
    std::string error;
    EXPECT_TRUE(mount_tables_match_game(whole, error)) << error;
    // Each refusal starts from a copy of the full set, so it is off by its own removal and nothing
    // else.
    MountTables fewer = whole;
    fewer.kinds[4].rows.pop_back();
    EXPECT_FALSE(mount_tables_match_game(fewer, error));
    EXPECT_EQ(error, "state_mounts.tsv: Rabbit has 15 rows; the game's table has 16");
    MountTables fewer_seats = whole;
    fewer_seats.kinds.back().rows.pop_back();
    EXPECT_FALSE(mount_tables_match_game(fewer_seats, error));
    EXPECT_EQ(error, "state_mounts.tsv: VsEntry has 78 rows; the game's table has 79");
    MountTables no_word = whole;
    // Dropping the last word also drops its nine copies, so the message's copy count changes too;
    // the check below therefore stops after the word count.
    no_word.words.pop_back();
    EXPECT_FALSE(mount_tables_match_game(no_word, error));
    EXPECT_NE(error.find("cross_words.tsv: 71 words with "), std::string::npos) << error;
}

}  // namespace

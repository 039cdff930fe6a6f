// The player profile in player.json: what a load takes and refuses, what a
// save writes, and a damaged file kept aside; the save file's slots as the
// menu reads them and the export of one slot.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/profile/player_profile.h"
#include "frontend/profile/save_slots.h"
#include "platform/env.h"
#include "render/input/input_services.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

// A well-formed id: 32 lower-case hex digits. The last one is a letter, so the upper-case test can
// change just that one.
const std::string kId = "00112233445566778899aabbccddeeff";
// Four characters with eight parts each, in the exact text a save writes when no colour is set.
const std::string kEmptyPalettes =
    R"([["","","","","","","",""],["","","","","","","",""],["","","","","","","",""],["","","","","","","",""]])";

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        env_set("XDG_DATA_HOME", dir_.path().c_str());
        // The profile is kept once per process, so it is dropped here; otherwise a test would see
        // the one before it.
        player_profile_reset_for_test();
    }
    void TearDown() override { env_unset("XDG_DATA_HOME"); }
    void write(const std::string& text) { dir_.write("vornax/player.json", text); }
    std::string file() { return dir_.read("vornax/player.json"); }
    // Each load starts from a new object, so that what the checks see comes from the file or the
    // defaults and not from an earlier load.
    PlayerProfile load() {
        PlayerProfile p;
        player_profile_load(p);
        return p;
    }
    TempDir dir_;
};

bool is_hex_id(const std::string& id) {
    if (id.size() != 32) return false;
    // The casts matter: the character tests are undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST_F(Profile, NoFileGivesTheDefaultsAndANewIdThatTheNextSaveWrites) {
    PlayerProfile p = load();
    EXPECT_EQ(p.user_name, "Player");
    EXPECT_TRUE(is_hex_id(p.player_id)) << p.player_id;
    EXPECT_FALSE(p.custom_bindings);
    EXPECT_EQ(p.path, dir_.path() + "/vornax/player.json");
    EXPECT_FALSE(dir_.exists("vornax/player.json")) << "a load writes nothing";
    ASSERT_TRUE(player_profile_save(p));
    // The whole text is compared, so the order of the members and the lack of spaces are fixed
    // too. There is no bindings member, because the bindings are not custom.
    EXPECT_EQ(file(), "{\"username\":\"Player\",\"player_id\":\"" + p.player_id + "\",\"palettes\":" + kEmptyPalettes + "}");
    EXPECT_NE(load().player_id, "") << "the saved id is read back";
    EXPECT_EQ(load().player_id, p.player_id);
}

TEST_F(Profile, TheDataFolderFallsBackToHome) {
    env_unset("XDG_DATA_HOME");
    const char* home = env_get("HOME");
    std::string old = home ? home : "";
    env_set("HOME", dir_.path().c_str());
    EXPECT_EQ(player_profile_path(), dir_.path() + "/.local/share/vornax/player.json");
    // An empty HOME counts as none. The path is then empty, and a load throws instead of handing
    // out defaults that could not be saved.
    env_set("HOME", "");
    EXPECT_EQ(player_profile_path(), "");
    PlayerProfile p;
    EXPECT_THROW(player_profile_load(p), ProfileError);
    EXPECT_FALSE(p.loaded);
    env_set("HOME", old.c_str());
}

TEST_F(Profile, MembersOfTheWrongShapeAreSkippedOneByOne) {
    struct Case {
        const char* name;
        std::string json;
        std::string user;
        bool id_kept;
        bool custom;
    };
    // Fourteen rows of three cells. The distinct values in the first and last row show below that
    // the table was taken whole and in the right order.
    const std::string good_rows = "[[1,2,-1],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],"
                                  "[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,-262143]]";
    // A wrong member falls back to its default. The bindings are taken or refused as a whole: one
    // row too few, or one cell of 256, drops all of them. Position 2 of the good rows is the 1 in
    // "[[1", so that replacement gives "[[256,2,-1]".
    const Case cases[] = {
        {"13 rows", "{\"bindings\":[[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],"
                    "[1,2,3],[1,2,3],[1,2,3]]}",
         "Player", false, false},
        {"a value of 256", "{\"bindings\":" + std::string(good_rows).replace(2, 1, "256") + "}", "Player", false,
         false},
        {"good rows", "{\"bindings\":" + good_rows + "}", "Player", false, true},
        {"17-character name", "{\"username\":\"ABCDEFGHIJKLMNOPQ\"}", "Player", false, false},
        {"name ending in a space", "{\"username\":\"Bob \"}", "Player", false, false},
        {"good name and id", "{\"username\":\"Bob\",\"player_id\":\"" + kId + "\"}", "Bob", true, false},
        {"31-digit id", "{\"player_id\":\"" + kId.substr(1) + "\"}", "Player", false, false},
        {"upper-case id", "{\"player_id\":\"" + std::string(kId).replace(31, 1, "F") + "\"}", "Player", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.json);
        PlayerProfile p = load();
        EXPECT_EQ(p.user_name, c.user);
        EXPECT_EQ(p.player_id == kId, c.id_kept);
        // When the file's id is refused, a new one is made, so the profile still has a well-formed
        // id in every case.
        EXPECT_TRUE(is_hex_id(p.player_id));
        EXPECT_EQ(p.custom_bindings, c.custom);
        if (c.custom) {
            EXPECT_EQ(p.bindings[0][0], 1);
            EXPECT_EQ(p.bindings[0][2], -1);
            EXPECT_EQ(p.bindings[13][2], -262143);
        } else {
            // The table has to equal the defaults byte for byte, which rules out a table half
            // filled from the rows before the bad one.
            EXPECT_EQ(std::memcmp(p.bindings, kProfileDefaultBindings, sizeof p.bindings), 0);
        }
    }
}

TEST_F(Profile, PaletteEntriesAreJudgedOneByOne) {
    // Each refused entry becomes empty without touching its neighbours: upper-case digits, a
    // number, three digits, letters that are not hex. The rows after it are too short or empty,
    // and the load accepts that as well.
    write(R"({"palettes":[["FF6600","ff6600","",7,"abc","0a0b0c","zzzzzz",""],["a"],[],[]]})");
    PlayerProfile p = load();
    EXPECT_EQ(p.palettes[0][0], "");
    EXPECT_EQ(p.palettes[0][1], "ff6600");
    EXPECT_EQ(p.palettes[0][3], "") << "a number counts as empty";
    EXPECT_EQ(p.palettes[0][4], "");
    EXPECT_EQ(p.palettes[0][5], "0a0b0c");
    EXPECT_EQ(p.palettes[0][6], "");
}

TEST_F(Profile, ANameWithAQuoteRoundTrips) {
    PlayerProfile p = load();
    p.user_name = "A\"B\\C";
    // A save writes the bindings only when this flag is set, so without it the changed cell would
    // not come back.
    p.custom_bindings = true;
    p.bindings[4][1] = -65536;
    ASSERT_TRUE(player_profile_save(p));
    EXPECT_NE(file().find(R"("username":"A\"B\\C")"), std::string::npos) << file();
    PlayerProfile back = load();
    EXPECT_EQ(back.user_name, "A\"B\\C");
    EXPECT_TRUE(back.custom_bindings);
    EXPECT_EQ(back.bindings[4][1], -65536);
}

TEST_F(Profile, AnUnprintableTextLeavesTheFileAsItWas) {
    PlayerProfile p = load();
    ASSERT_TRUE(player_profile_save(p));
    const std::string before = file();
    // A control character cannot go into the file. The save has to notice this before it replaces
    // anything, or the good file from the first save would be lost.
    p.palettes[1][1] = "ab\x01";
    // The inner catch checks the message and throws the same exception on, so that the outer macro
    // can still check its type.
    EXPECT_THROW(
        {
            try {
                player_profile_save(p);
            } catch (const ProfileError& e) {
                EXPECT_STREQ(e.what(), "Use printable letters and numbers");
                throw;
            }
        },
        ProfileError);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(list_files(dir_.path()), std::vector<std::string>{"vornax/player.json"}) << "no temporary file is left";
}

TEST_F(Profile, ADamagedFileIsReportedAndKeptAside) {
    const std::string damaged = "{\"username\":\"Keeper\",\"player_id\":";  // cut off mid-write
    write(damaged);
    ::testing::internal::CaptureStderr();
    PlayerProfile p = load();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.user_name, "Player");
    EXPECT_EQ(err.rfind("[profile] " + dir_.path() + "/vornax/player.json is damaged (", 0), 0u) << err;
    std::vector<std::string> files = list_files(dir_.path());
    // One file in all: the damaged one was renamed, not copied, and no new player.json was written
    // by the load.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("vornax/player.json.damaged-", 0), 0u) << files[0];
    EXPECT_NE(err.find(files[0]), std::string::npos) << "the line names where it went";
    EXPECT_EQ(dir_.read(files[0]), damaged);

    ASSERT_TRUE(player_profile_save(p));
    EXPECT_EQ(dir_.read(files[0]), damaged) << "the next save leaves the damaged file alone";
    // The file kept aside and the new player.json.
    EXPECT_EQ(list_files(dir_.path()).size(), 2u);

    write("[1,2,3]");  // parses, but is no profile
    ::testing::internal::CaptureStderr();
    load();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is damaged (not a JSON object)"), std::string::npos);
    // The save above made a new player.json, which was overwritten and then moved aside too. The
    // two files are now both damaged ones; a reused name would have left only one.
    EXPECT_EQ(list_files(dir_.path()).size(), 2u) << "a second damaged file gets a name of its own";
}

TEST_F(Profile, ATooLargeFileFailsTheLoad) {
    // Too large a file is an error for the caller, unlike a damaged one, which is moved aside and
    // replaced by defaults.
    write("{\"username\":\"" + std::string(20000, 'a') + "\"}");
    PlayerProfile p;
    EXPECT_THROW(player_profile_load(p), ProfileError);
    EXPECT_FALSE(p.loaded);
}

// The input's bindings and the menu's profile are one profile, whichever of
// the two a process asks for first: the first ask of the menu keeps what the
// input has set.
TEST(ProfileInput, TheMenusFirstAskKeepsTheBindingsTheInputSet) {
    // A fresh process is needed because the first ask for the profile happens only once in each.
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        env_set("XDG_DATA_HOME", dir.path().c_str());
        // The input writes before the menu asks for the profile. Were the menu's first ask to
        // start over from the file or the defaults, both changes would be lost.
        profile_set_custom_bindings(true);
        profile_set_binding_cell(4, 0, 0x4A);
        const PlayerProfile& p = player_profile_get();
        checks.expect(p.custom_bindings, "the custom flag is kept");
        checks.eq(p.bindings[4][0], 0x4A, "row 4's key");
        checks.expect(profile_custom_bindings(), "the input still reads it");
    });
}

TEST(ProfileNames, Rules) {
    // A space is fine inside a name but not at its start, | and , are refused anywhere, and the
    // length goes from 1 to 16.
    EXPECT_TRUE(profile_name_valid("Bob"));
    EXPECT_TRUE(profile_name_valid("A B"));
    EXPECT_FALSE(profile_name_valid("a|b"));
    EXPECT_FALSE(profile_name_valid("a,b"));
    EXPECT_FALSE(profile_name_valid(" ab"));
    EXPECT_FALSE(profile_name_valid(std::string(17, 'x')));
    EXPECT_TRUE(profile_name_valid(std::string(16, 'x')));
    EXPECT_FALSE(profile_name_valid(""));
}

// ---- Save slots ----

// A save image with slot records written by the test's own checksum.
struct SaveImage {
    // Slots are 128 bytes apart and each has a second copy 4096 bytes further on. A record takes
    // 78 bytes: 2 of checksum, the 8 of "qv pello" and 68 of payload. Slot 2's second copy starts
    // at 2 * 128 + 4096 = 4352.
    std::vector<u8> bytes = std::vector<u8>(8192, 0);
    static u16 checksum(const u8* payload) {
        // The sum starts from the record's eight marker characters, 803 in all. Each payload byte
        // then turns it left by one bit and is mixed in by xor: a first byte of 0x38 gives 0x0323,
        // 0x0646, 0x067E.
        u16 sum = 'q' + 'v' + ' ' + 'p' + 'e' + 'l' + 'l' + 'o';
        for (int i = 0; i < 68; ++i) {
            sum = static_cast<u16>(((sum << 1) | (sum >> 15)) ^ payload[i]);
        }
        return sum;
    }
    void record(int slot, int copy, int stars, int value65, int value66 = 0) {
        u8* r = &bytes[slot * 128 + copy * 4096];
        std::memcpy(r + 2, "qv pello", 8);
        u8* payload = r + 10;
        std::memset(payload, 0, 68);
        std::memcpy(payload, "8000", 4);
        // Sets the lowest bits first, so 37 stars fill bytes 20 to 23 and put 0x1F into byte 24.
        for (int i = 0; i < stars; ++i) payload[20 + i / 8] |= static_cast<u8>(1 << (i % 8));
        payload[65] = static_cast<u8>(value65);
        payload[66] = static_cast<u8>(value66);
        // The checksum comes last because it covers the finished payload. It is stored with the
        // low byte first.
        u16 c = checksum(payload);
        r[0] = static_cast<u8>(c);
        r[1] = static_cast<u8>(c >> 8);
    }
    // Fills both copies of the record with 0xFF, which the reader takes for a slot that was never
    // used.
    void erase(int slot) {
        std::memset(&bytes[slot * 128], 0xFF, 78);
        std::memset(&bytes[slot * 128 + 4096], 0xFF, 78);
    }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

TEST(SaveSlots, SummariesOfTheThreeSlots) {
    TempDir dir;
    SaveImage img;
    img.record(0, 1, 37, 2);  // copy 0 is zero bytes (damaged), copy 1 valid
    img.erase(1);
    img.erase(2);
    // Byte 40 lies inside the 78 bytes of the second copy, so the slot is no longer fully erased,
    // and it is not a valid record either: it counts as damaged and not as new.
    img.bytes[2 * 128 + 4096 + 40] = 0x00;  // one stray byte
    dir.write("a.sav", img.text());
    SaveSlotSummary s[3];
    save_slot_summary(dir.file("a.sav").c_str(), s);
    EXPECT_TRUE(s[0].exists);
    EXPECT_FALSE(s[0].damaged);
    EXPECT_EQ(s[0].stars, 37);
    EXPECT_EQ(s[0].value65, 2);
    EXPECT_FALSE(s[1].exists);
    EXPECT_FALSE(s[1].damaged) << "an erased slot is new";
    EXPECT_TRUE(s[2].damaged);

    // One byte over the 8192 makes the whole file unusable, so even slot 0, good a moment ago, is
    // reported as damaged.
    dir.write("long.sav", img.text() + "x");
    save_slot_summary(dir.file("long.sav").c_str(), s);
    for (const SaveSlotSummary& one : s) {
        EXPECT_TRUE(one.damaged);
        EXPECT_EQ(one.value65, 3);
    }
    save_slot_summary(dir.file("missing.sav").c_str(), s);
    for (const SaveSlotSummary& one : s) EXPECT_FALSE(one.exists || one.damaged);

    // The checksum matches, but 9 is not taken as it stands: the summary gives 3, the same value
    // as for a damaged slot.
    img.record(1, 0, 5, 9);
    EXPECT_EQ(save_slot_judge(img.bytes.data(), img.bytes.size(), 1, nullptr).value65, 3);
}

TEST(SaveSlots, Export) {
    TempDir dir;
    std::string fresh = shared_save_export(dir.file("missing.sav").c_str(), 1);
    // The export is the payload in hex, two digits a byte, so 68 bytes give 136 digits and byte n
    // starts at digit 2 * n. Digits 130 and 131 are byte 65. A missing file is exported as a new
    // save.
    ASSERT_EQ(fresh.size(), 136u);
    EXPECT_EQ(fresh.substr(0, 8), "38303030");
    EXPECT_EQ(fresh.substr(16, 2), "08");
    EXPECT_EQ(fresh.substr(130, 2), "03");
    // The slots are 0 to 2, so 3 is refused even though there is no file to read.
    EXPECT_THROW(shared_save_export(dir.file("missing.sav").c_str(), 3), std::runtime_error);

    SaveImage img;
    img.record(0, 0, 3, 1);
    // This record has a correct checksum, but the 3 in byte 66 makes it one that may not be
    // exported; that is a different error from a damaged slot.
    img.record(1, 0, 0, 1, 3);
    dir.write("a.sav", img.text());
    std::string slot0 = shared_save_export(dir.file("a.sav").c_str(), 0);
    // Payload byte 20 starts at digit 40, and three stars set its three lowest bits, which is 07.
    EXPECT_EQ(slot0.substr(40, 2), "07");
    // Returns the message of the exception. An export that goes through gives "no error", which
    // then fails the comparison.
    auto message = [&](int slot) {
        try {
            shared_save_export(dir.file("a.sav").c_str(), slot);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(1), "Invalid shared save");
    EXPECT_EQ(message(2), "The selected save is damaged") << "a slot of zero bytes is neither valid nor erased";
}

}  // namespace

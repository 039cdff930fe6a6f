// The session hand-off, the shared-save restore, the save-slot summary, quit to
// the title and the relaunch. The relaunch is checked on real processes: a
// fresh copy of this test program quits to the title and starts a grandchild
// (this program again), which writes what it found in its environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <dirent.h>
#include <unistd.h>

#include "frontend/menu/menu_state.h"
#include "frontend/profile/save_slots.h"
#include "host/frame/frame_loop_services.h"
#include "host/startup/session.h"
#include "host/startup/session_services.h"
#include "host/startup/startup_error.h"
#include "platform/env.h"
#include "platform/spawn.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "qvo/io/io.h"
#include "src/game_services.h"
#include "tests/support/fresh_process.h"

namespace {

// The variables the grandchild reports: cleared switches, the boot position
// and one the relaunch leaves alone.
const char* const kReported[] = {"VORNAX_SCENE_FRAMES", "VORNAX_COMMS_ROLE", "VORNAX_COMMS_PORT", "VORNAX_LEVEL",
                                 "VORNAX_SCENE",        "VORNAX_DUAL_SCREEN", "VORNAX_VS_MAP",   "VORNAX_TEST_KEPT"};
// Both the marker and the report's path. The quit test sets it only around the call that
// relaunches, so the fresh copy that makes that call had no marker when it was loaded and runs its
// tests as usual.
constexpr const char* kGrandchildOut = "VORNAX_TEST_GRANDCHILD_OUT";

// A grandchild started by the relaunch has no arguments and the marker in its
// environment: it writes its report and ends before any test runs.
__attribute__((constructor)) void grandchild_report() {
    const char* out = std::getenv(kGrandchildOut);
    if (!out) return;
    std::string text = "grandchild started\n";
    // Descriptors it was handed beyond the standard three.
    int inherited = 0;
    // The listing holds a descriptor of its own while it is read. It is left out of the count by
    // its dirfd, or the report would show at least one descriptor even when nothing was inherited.
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(dir)) ++inherited;
        }
        closedir(dir);
    }
    text += "inherited descriptors=" + std::to_string(inherited) + "\n";
    for (const char* name : kReported) {
        const char* v = std::getenv(name);
        text += std::string(name) + "=" + (v ? v : "(unset)") + "\n";
    }
    // The test polls for the report while this process writes it. Writing to a side file and
    // renaming it within the same folder means the reader finds either no report or the whole
    // text, not half a line.
    const std::string temp = std::string(out) + ".tmp";
    if (std::FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), out);
    }
    // Ends before main, so the test runner does not start here and no static destructors run.
    // Returning instead would run the whole test program again inside the grandchild.
    std::_Exit(0);
}

// The fade's level as the main engine's blend registers hold it while the
// screen brightens (-1: no fade).
void fade_level(int level) {
    // The registers are mapped on the first call only and the answer is kept. Where the mapping
    // failed, each call returns without touching the register addresses.
    static const bool mapped = io_init();
    if (!mapped) return;
    // 0x80 puts 2 in the effect bits 6-7 of the blend control, which selects brightening. The
    // level goes in the brightness register at 0x54, where 16 is the full effect. A negative level
    // writes zero to both.
    io_write(0x04000050, level < 0 ? 0 : 0x80, 2);
    io_write(0x04000054, level < 0 ? 0 : u32(level), 2);
}

// A file that cannot be opened reads as an empty string, which the relaunch test takes as "no
// report yet".
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two lower-case digits a byte, high half first: '8' is 0x38 and becomes "38", so a record tagged
// "8000" starts "38303030" and the 68 bytes make 136 digits.
std::string hex_of(const u8* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// A good 68-byte save file record.
std::string good_record(u8 character = 2, u8 byte66 = 1) {
    // All bytes not set below stay zero. The arguments land in bytes 65 and 66 unchecked, so the
    // refusal tests can build a record that is well formed except for one value, such as 4 in byte
    // 65 or 3 in byte 66.
    u8 r[68] = {};
    std::memcpy(r, "8000", 4);
    r[20] = 0xFF;
    r[65] = character;
    r[66] = byte66;
    return hex_of(r, 68);
}

}  // namespace

// ---- The online session's environment ----

LobbySession lobby(const char* role) {
    // A complete plan that is accepted for either role. Each test then changes just the field it
    // is about, so a refusal can be put down to that field.
    LobbySession s;
    s.role = role;
    s.room_code = "ROOM42";
    s.relay = "relay.example:9000";
    s.player_names = "ana,bo";
    s.shared_save = good_record();
    s.own_relay = "127.0.0.1:41234";
    s.player_palettes = "p0,p1";
    s.player_characters = "0,1";
    s.player_count = 2;
    s.own_slot = 1;
    s.session_key = std::string(64, 'a');
    s.valid = true;
    return s;
}

TEST(SessionEnv, ParentAndChildGetTheirOwnEntries) {
    LobbySession parent = lobby("parent");
    // The parent's own relay is at an address outside loopback here, and its entries hold
    // VORNAX_COMMS_BIND_ANY=1. The child below keeps the loopback address and gets no such entry.
    parent.own_relay = "10.0.0.5:41234";
    const auto p = session_env_from_lobby(parent, 2, 3, 4242);
    EXPECT_EQ(p.at("VORNAX_COMMS_RELAY"), "relay.example:9000");
    EXPECT_EQ(p.at("VORNAX_SHARED_SAVE_SLOT"), "2");
    EXPECT_EQ(p.at("VORNAX_CHARACTER"), "3");
    EXPECT_EQ(p.at("VORNAX_COMMS_BIND_ANY"), "1");
    EXPECT_EQ(p.at("VORNAX_BOOT_FILE"), "");
    // A count of 0 means the name is absent from the map, which differs from VORNAX_BOOT_FILE
    // above: that one is present with an empty value.
    EXPECT_EQ(p.count("VORNAX_COMMS_SLOT"), 0u);
    EXPECT_EQ(p.count("VORNAX_SAVE_PATH"), 0u);
    EXPECT_EQ(p.count("VORNAX_COMMS_DELAY_FLOOR"), 0u);

    // A child through the front end's own loopback relay.
    LobbySession child = lobby("child");
    child.use_own_relay = true;
    // The last argument ends up in the name of the child's own save file, here 4242. The slot
    // passed is 2, yet the child's shared save slot comes out as 0, while VORNAX_COMMS_SLOT takes
    // the plan's own_slot of 1.
    const auto c = session_env_from_lobby(child, 2, 0, 4242);
    EXPECT_EQ(c.at("VORNAX_COMMS_RELAY"), "127.0.0.1:41234");
    EXPECT_EQ(c.at("VORNAX_COMMS_DELAY_FLOOR"), "1");
    EXPECT_EQ(c.at("VORNAX_COMMS_DELAY_MARGIN"), "0");
    EXPECT_EQ(c.at("VORNAX_COMMS_SLOT"), "1");
    EXPECT_EQ(c.at("VORNAX_SAVE_PATH"), "save/rozu-join-4242.sav");
    EXPECT_EQ(c.at("VORNAX_SHARED_SAVE_SLOT"), "0");
    EXPECT_EQ(c.count("VORNAX_COMMS_BIND_ANY"), 0u);
    // Both ends get the plan's session key.
    EXPECT_EQ(p.at("VORNAX_COMMS_KEY"), std::string(64, 'a'));
    EXPECT_EQ(c.at("VORNAX_COMMS_KEY"), std::string(64, 'a'));
}

TEST(SessionEnv, AnInvalidPlanIsRefusedWhole) {
    LobbySession invalid = lobby("parent");
    invalid.valid = false;
    const struct {
        LobbySession session;
        // One bad value a case: the plan's valid flag, a slot above 2, a character above 3, and a
        // negative slot. The last uses a child, so the slot is checked for that role too, although
        // the child's entries do not carry the slot passed.
        int slot, character;
    } cases[] = {{invalid, 0, 0}, {lobby("parent"), 3, 0}, {lobby("parent"), 0, 4}, {lobby("child"), -1, 0}};
    for (const auto& c : cases) {
        try {
            // The call has to throw. If it returns, the next line records the failure; an
            // exception of another type is not caught here and fails the test as well.
            session_env_from_lobby(c.session, c.slot, c.character, 1);
            ADD_FAILURE() << "slot " << c.slot << " character " << c.character << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid online startup plan");
        }
    }
}

TEST(SessionEnv, APlanWhoseSharedSaveDoesNotDecodeIsRefused) {
    // The damaged texts are cut from one good text of 136 digits. "39" in place of the leading
    // "38" turns the tag's '8' into '9' while every digit stays valid hex, so that case reaches
    // the tag check and not the digit check.
    const std::string good = good_record();
    const struct {
        const char* what;
        std::string save;
    } cases[] = {
        {"empty", ""},
        {"one digit short", good.substr(0, 135)},
        {"not a digit", "z" + good.substr(1)},
        {"another tag", "39" + good.substr(2)},
        {"a character of 4", good_record(4)},
        {"byte 66 of 3", good_record(2, 3)},
    };
    for (const auto& c : cases) {
        // The rest of the plan is good, and the message expected is the shared save's own, not the
        // "Invalid online startup plan" of a bad slot, character or flag. That tells the two
        // refusals apart.
        LobbySession s = lobby("parent");
        s.shared_save = c.save;
        try {
            session_env_from_lobby(s, 0, 0, 1);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid shared save") << c.what;
        }
    }
}

TEST(SessionEnv, ALocalBootClearsTheSessionAndNamesTheFile) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Each variable is given a value first, so finding it gone shows that the reset removed it
        // and not that it was never set. A null from env_get is required; an empty value would not
        // pass.
        for (const char* name : kSessionVariables) env_set(name, "stale");
        session_env_reset(1);
        for (const char* name : kSessionVariables) c.expect(env_get(name) == nullptr, std::string(name) + " is left");
        c.eq(std::string(env_get("VORNAX_BOOT_FILE") ? env_get("VORNAX_BOOT_FILE") : ""), std::string("0"), "boot file");
        c.eq(std::string(env_get("VORNAX_SKIP_MENU") ? env_get("VORNAX_SKIP_MENU") : ""), std::string("1"), "skip menu");
        // The four local players' palette texts from the player profile (here the
        // same for all four, as the profile holds no colours), joined by commas.
        const std::string palettes = env_get("VORNAX_LOCAL_PALETTES") ? env_get("VORNAX_LOCAL_PALETTES") : "?";
        // Player 0's text stands for all four, so the expected string is that text four times with
        // three commas. This holds only while the profile gives the four players equal palettes.
        const std::string one = profile_player_palette(0);
        c.eq(palettes, one + "," + one + "," + one + "," + one, "four palettes joined by commas");
        c.eq(session_boot_kind(), 1, "boot kind");
    });
}

// ---- Shared save ----

TEST(SharedSave, DamagedTextsAreRefused) {
    u8 out[68];
    EXPECT_TRUE(shared_save_decode(good_record().c_str(), out));
    EXPECT_TRUE(shared_save_decode(good_record(3, 2).c_str(), out));
    // The helper writes lower-case digits, so the same record in upper case is the only check that
    // A to F are read as well.
    std::string upper = good_record();
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(shared_save_decode(upper.c_str(), out)) << "either case";

    // Digit 40 is the high half of byte 20, and 'g' is the first letter past the hex digits. The
    // length and the tag are still right, so only the digit itself can cause the refusal.
    std::string non_hex = good_record();
    non_hex[40] = 'g';
    std::string magic = good_record();
    // Digit 7 is the low half of byte 3, so "30" becomes "31" and the tag's last character changes
    // from '0' to '1'.
    magic[7] = '1';  // "8001"
    // The first two texts are whole bytes but the wrong number of them: 134 digits make 67 bytes,
    // and the added "00" makes 69. Exactly 68 are wanted, so a longer text is not cut to fit.
    const std::string refused[] = {good_record().substr(0, 134), good_record() + "00", non_hex, magic,
                                   good_record(4, 0), good_record(0, 3), ""};
    for (const std::string& text : refused) EXPECT_FALSE(shared_save_decode(text.c_str(), out)) << text;
}

TEST(SharedSave, TheRecordAndTheFileNumberReachTheSaveBlock) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Character 1 differs from the helper's default of 2, and file 2 differs from a zeroed
        // block, so the values read back below can only have come from these two switches.
        env_set("VORNAX_SHARED_SAVE", good_record(1).c_str());
        env_set("VORNAX_SHARED_SAVE_SLOT", "2");
        StderrCapture err;
        c.expect(shared_save_restore(), "restored");
        const u8* block = reinterpret_cast<const u8*>(data_0209caa0());
        c.expect(std::memcmp(block, "8000", 4) == 0, "magic at the block's head");
        c.eq(int{block[65]}, 1, "character byte");
        // The record is copied to the head of the block, so its byte 65 is the block's byte 65.
        // The file number at 0x328 lies well past the 68 bytes and comes from the slot switch.
        c.eq(int{block[0x328]}, 2, "current save file");
        c.contains(err.text(),
                   "[coop-start] shared host save restored before world boot; direct castle entry, owner sync\n",
                   "restore line");
    });
}

TEST(SharedSave, ARefusalWritesTheStartUpErrorAndLeavesTheBlock) {
    // A save file number outside 0..2 would point the game at another slot's
    // record: it is refused like a damaged text.
    for (const char* slot : {"3", "-1", "1x", "99999999999999999999"}) {
        // Besides the numbers just outside 0..2, "1x" begins with a valid number and the twenty
        // nines exceed 64 bits. The whole text has to parse, and an overflow must not end up as a
        // slot in range.
        EXPECT_IN_FRESH_PROCESS([slot](Checks& c) {
            env_set("VORNAX_INSTANCE", "sharedsave-test");
            env_set("VORNAX_NO_DIALOG", "1");
            env_set("VORNAX_SHARED_SAVE", good_record().c_str());
            env_set("VORNAX_SHARED_SAVE_SLOT", slot);
            // Removes a file left by an earlier run, so the text read below was written by this
            // refusal.
            startup_error_delete();
            StderrCapture err;
            c.expect(!shared_save_restore(), std::string("slot ") + slot + " refused");
            const u8* block = reinterpret_cast<const u8*>(data_0209caa0());
            // The block starts zeroed in a fresh process. The record itself is good here, so a
            // restore that copied it before judging the slot would leave '8' in byte 0.
            c.expect(block[0] == 0 && block[0x328] == 0, "the block is untouched");
            c.contains(err.text(), "VORNAX_SHARED_SAVE_SLOT=", "the refusal names the switch");
            char path[4096];
            c.expect(startup_error_path(path, sizeof path), "error path");
            c.eq(read_file(path), std::string("Invalid shared save"), "start-up error file");
            startup_error_delete();
        });
    }
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_NO_DIALOG", "1");
        env_set("VORNAX_INSTANCE", "sharedsave-test2");
        // The other way to be refused: the record is 67 bytes long, one short.
        env_set("VORNAX_SHARED_SAVE", good_record().substr(0, 134).c_str());
        c.expect(!shared_save_restore(), "short text refused");
        startup_error_delete();
    });
}

// ---- Save-slot summary ----

namespace {
// Builds an 8192-byte save image with two copies of one slot: the first at slot * 128 and the
// backup 4096 bytes later, so slot 1 sits at 128 and 4224. The other slots stay all zero. Each
// flag says whether that copy's checksum is to match.
std::vector<u8> image_with(int slot, bool first_good, bool backup_good, u8 character, u8 star_bits) {
    std::vector<u8> image(8192, 0x00);
    auto put = [&](std::size_t offset, bool good) {
        u8 payload[68] = {};
        std::memcpy(payload, "8000", 4);
        payload[20] = star_bits;
        // One more star bit in the last byte that is counted, so a count that stopped at byte 48
        // would be one short: star_bits 0x0F gives 4 + 1 = 5, and 0x01 gives 2.
        payload[49] = 0x01;
        payload[65] = character;
        const u16 sum = save_block_checksum(payload, 68);
        // The checksum is stored low byte first, ahead of the 8-byte magic and the payload at
        // offset 10. A bad copy differs only in that low byte, which is one too high (0xFF wraps
        // to 0x00), so magic and payload still look right and the checksum alone condemns it.
        image[offset] = static_cast<u8>(good ? sum : sum + 1);
        image[offset + 1] = static_cast<u8>(sum >> 8);
        std::memcpy(&image[offset + 2], kSaveBlockMagic, 8);
        std::memcpy(&image[offset + 10], payload, 68);
    };
    put(static_cast<std::size_t>(slot) * 128, first_good);
    put(4096 + static_cast<std::size_t>(slot) * 128, backup_good);
    return image;
}
}  // namespace

TEST(SaveSlotSummary, GoodDamagedAndErasedSlots) {
    SaveSlotSummary s;
    // The backup is bad here, so the slot counts as existing on its first copy alone, and a
    // damaged backup does not mark it damaged.
    auto good = image_with(1, true, false, 2, 0x0F);
    save_slot_summary(&s, good.data(), good.size(), 1);
    EXPECT_EQ(s.exists, 1);
    EXPECT_EQ(s.damaged, 0);
    EXPECT_EQ(s.stars, 5) << "bits of bytes 20..49";
    EXPECT_EQ(s.value65, 2);

    auto backup = image_with(0, false, true, 7, 0x01);
    save_slot_summary(&s, backup.data(), backup.size(), 0);
    EXPECT_EQ(s.exists, 1) << "the backup copy is read when the first is bad";
    EXPECT_EQ(s.value65, 3) << "4 and above read as 3";
    EXPECT_EQ(s.stars, 2);

    // With neither copy good but the magic in place, the slot is damaged and not merely empty. An
    // image of all 0xFF, below, counts as empty and not damaged.
    auto bad = image_with(2, false, false, 1, 0);
    save_slot_summary(&s, bad.data(), bad.size(), 2);
    EXPECT_EQ(s.exists, 0);
    EXPECT_EQ(s.damaged, 1);

    std::vector<u8> erased(8192, 0xFF);
    save_slot_summary(&s, erased.data(), erased.size(), 0);
    EXPECT_EQ(s.exists, 0);
    EXPECT_EQ(s.damaged, 0);

    // The buffer still holds 8192 bytes and only the stated size is one short. The same bytes were
    // judged erased just above, so the size alone makes the difference.
    save_slot_summary(&s, erased.data(), 8191, 0);
    EXPECT_EQ(s.damaged, 1) << "an image of the wrong size";

    save_slot_summary(&s, good.data(), good.size(), 3);
    EXPECT_EQ(s.exists, 0);
    EXPECT_EQ(s.damaged, 0);
    EXPECT_EQ(s.value65, 3) << "defaults for a slot above 2";
}

// The menu's save list judges each slot by the same single-slot check, into
// the same summary.
TEST(SaveSlotSummary, TheMenusSaveListJudgesEverySlotAsTheStartUpCheckDoes) {
    struct Case {
        const char* name;
        std::vector<u8> image;
        int slot;
    };
    // The two functions are only compared with each other here; the values themselves are pinned
    // by the test before this one. A change to the judging rules made on one side only shows up as
    // a mismatch under the case's name.
    std::vector<u8> erased(8192, 0xFF);
    std::vector<u8> short_image(8191, 0xFF);
    const Case cases[] = {
        {"good", image_with(1, true, false, 2, 0x0F), 1},
        {"backup only", image_with(0, false, true, 7, 0x01), 0},
        {"both copies bad", image_with(2, false, false, 1, 0), 2},
        {"erased", erased, 0},
        {"wrong size", short_image, 0},
        {"another slot of a good image", image_with(1, true, false, 2, 0x0F), 0},
    };
    for (const Case& c : cases) {
        SaveSlotSummary start_up;
        save_slot_summary(&start_up, c.image.data(), c.image.size(), c.slot);
        const SaveSlotSummary menu = save_slot_judge(c.image.data(), c.image.size(), c.slot, nullptr);
        EXPECT_EQ(menu.exists, start_up.exists) << c.name;
        EXPECT_EQ(menu.damaged, start_up.damaged) << c.name;
        EXPECT_EQ(menu.stars, start_up.stars) << c.name;
        EXPECT_EQ(menu.value65, start_up.value65) << c.name;
    }
}

// ---- Quit to the title and the relaunch ----

TEST(QuitToTitle, WaitsForTheFadeThenRelaunchesAGrandchildWithTheRunSwitchesCleared) {
    // The fresh copy runs this body again: it takes the parent's folder.
    std::string folder;
    if (const char* given = env_get("VORNAX_TEST_RELAUNCH_FOLDER")) {
        folder = given;
    } else {
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array and
        // not a string literal. The name then goes into the environment, where the fresh copy
        // finds it and builds the same report path.
        char made[] = "/tmp/vornax-relaunch-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        folder = made;
        env_set("VORNAX_TEST_RELAUNCH_FOLDER", made);
    }
    const std::string out = folder + "/grandchild.txt";
    EXPECT_IN_FRESH_PROCESS([&out](Checks& c) {
        env_set("VORNAX_SCENE_FRAMES", "5");
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", "51765");
        env_set("VORNAX_LEVEL", "7");
        env_set("VORNAX_TEST_KEPT", "kept");
        // A window self-test ends without starting a successor, so the switch must not be left
        // over from the surrounding environment or no grandchild would come.
        env_unset("VORNAX_WINDOW_SELFTEST");
        StderrCapture err;
        // Asked before any scene is pending, so the answer is 0 and nothing is noted; frame 100
        // counts as the request's frame only once scene 1 is pending, in the next call.
        c.eq(quit_to_title(100), 0, "no title requested");
        scene_pending_id() = 1;
        fade_level(4);
        c.eq(quit_to_title(100), 0, "the fade does not cover yet");
        c.eq(quit_to_title(105), 0, "still fading");
        env_set(kGrandchildOut, out.c_str());
        fade_level(16);
        // Level 16 is full cover, so this call ends the session and starts the grandchild. The 6
        // frames logged are 106 - 100, taken from the frame numbers: only three calls are made
        // after the request was first seen.
        c.eq(quit_to_title(106), 1, "covered: ending");
        env_unset(kGrandchildOut);
        c.eq(quit_to_title(107), 1, "stays ending");
        const std::string text = err.text();
        c.contains(text, "[quit] f100 the ROM asked for scene 1 (the title)", "request line");
        c.contains(text, "[quit] f100 waiting for the ROM's fade to cover (evy 4 of 16, 0 frames)", "waiting line");
        c.contains(text, "[quit] f106 the fade has covered (evy 16 after 6 frames): ending this session", "ending line");
        c.contains(text, "[quit] started the game again at its front door (the title), this process is quitting",
                   "relaunch line");
        c.contains(text, "released to the 0x187 sentinel (the front-end request is being answered by ending this session)",
                   "release");
        c.eq(scene_pending_id(), 0x187, "the request is released");
    });
    std::string report;
    // The grandchild was started by the fresh copy, so this process cannot wait for it as for a
    // child of its own. It looks up to 200 times, 50 ms apart, about ten seconds; if no report
    // comes, the comparison below fails on an empty string.
    for (int i = 0; i < 200 && report.empty(); ++i) {
        report = read_file(out);
        if (report.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The whole text is compared, so order and wording must match grandchild_report and kReported.
    // The four switches set above are gone, while VORNAX_TEST_KEPT shows that the rest of the
    // environment is passed on and not rebuilt.
    EXPECT_EQ(report,
              "grandchild started\n"
              "inherited descriptors=0\n"
              "VORNAX_SCENE_FRAMES=(unset)\n"
              "VORNAX_COMMS_ROLE=(unset)\n"
              "VORNAX_COMMS_PORT=(unset)\n"
              "VORNAX_LEVEL=(unset)\n"
              "VORNAX_SCENE=(unset)\n"
              "VORNAX_DUAL_SCREEN=(unset)\n"
              "VORNAX_VS_MAP=(unset)\n"
              "VORNAX_TEST_KEPT=kept\n");
    // The folder must be empty before rmdir can remove it. Unsetting the variable lets a repeated
    // run in the same process make a new folder rather than look for this one.
    std::remove(out.c_str());
    rmdir(folder.c_str());
    env_unset("VORNAX_TEST_RELAUNCH_FOLDER");
}

TEST(QuitToTitle, TheCeilingEndsTheSessionAndAFailedRelaunchIsLogged) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_unset("VORNAX_WINDOW_SELFTEST");
        // A path with no program makes the spawn fail with error 2, file not found, which is the
        // number in the log line below.
        relaunch_program_override_for_test("/nonexistent/vornax");
        scene_pending_id() = 1;
        StderrCapture err;
        // No fade is ever set, so the level reads 0 throughout and only the ceiling can end the
        // wait. The request is first seen at frame 10, which puts the ceiling at 10 + 90 = 100.
        for (int frame = 10; frame < 99; ++frame) c.eq(quit_to_title(frame), 0, "before the ceiling");
        // The answer is 1 although the relaunch fails: the session ends either way, and the
        // failure shows only in the log.
        c.eq(quit_to_title(100), 1, "90 frames after the request");
        const std::string text = err.text();
        c.contains(text, "[quit] f100 the fade has NOT covered, ceiling reached (evy 0 after 90 frames): ending this session",
                   "ceiling line");
        c.contains(text,
                   "[quit] could not start the front door (win32 2): quitting anyway, which lands the player back in the launcher",
                   "failure line");
    });
}

TEST(QuitToTitle, AWindowSelfTestHasNoSuccessor) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_WINDOW_SELFTEST", "300");
        // Were a relaunch tried, this path would make it fail and log "could not start". The
        // absence of that text is what proves none was tried.
        relaunch_program_override_for_test("/nonexistent/vornax");
        scene_pending_id() = 1;
        fade_level(16);
        StderrCapture err;
        // The fade already covers when the request is first seen, so the session ends on the first
        // call without a waiting frame.
        c.eq(quit_to_title(5), 1, "ending");
        const std::string text = err.text();
        c.contains(text, "[quit] no successor: this run is a 300-frame selftest, which has no window to hand over",
                   "self-test line");
        c.expect(text.find("could not start") == std::string::npos, "no relaunch was tried");
    });
}

namespace {

// The environment the last spawn was handed, as NAME -> value.
std::map<std::string, std::string> g_spawned_env;
std::string g_spawned_path;
// Stands in for the real spawn: it records the path and environment it was handed, then reports
// failure with error 2, so no process is started.
bool spawn_refusing(const char* path, char* const* envp, unsigned long* error) {
    g_spawned_path = path;
    // Without this, a name set by an earlier relaunch would still be found after a later one that
    // leaves it out, and the "(unset)" checks would fail.
    g_spawned_env.clear();
    for (char* const* e = envp; *e; ++e) {
        const std::string entry(*e);
        // Splits at the first '=', so a value that contains one itself is kept whole.
        const std::size_t eq = entry.find('=');
        g_spawned_env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    *error = 2;
    return false;
}

}  // namespace

TEST(Relaunch, TheVersusRelaunchCarriesTheSessionAndTheMap) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        relaunch_program_override_for_test("/nonexistent/vornax");
        spawn_hook_for_test(&spawn_refusing);
        env_set("VORNAX_COMMS_ROLE", "child");
        env_set("VORNAX_COMMS_SLOT", "3");
        // Two of the four session variables are set and two are not, so the log line has to show
        // both forms.
        env_unset("VORNAX_COMMS_PORT");
        env_unset("VORNAX_COMMS_FANOUT");
        env_set("VORNAX_SCENE_FRAMES", "9");
        env_set("VORNAX_SCENE", "4");
        env_set("VORNAX_TEST_KEPT", "kept");
        StderrCapture err;
        c.eq(relaunch_vs(5), 0, "the program is missing");
        c.eq(relaunch_last_error(), 2ul, "its error");
        c.eq(g_spawned_path, std::string("/nonexistent/vornax"), "the program");
        // Tells a name missing from the handed environment from one with an empty value, and reads
        // the latest spawn each time it is called.
        auto value = [](const char* n) {
            auto it = g_spawned_env.find(n);
            return it == g_spawned_env.end() ? std::string("(unset)") : it->second;
        };
        // Only the low two bits of the map number are handed on: 5 is binary 101, and 5 & 3 leaves
        // 1.
        c.eq(value("VORNAX_VS_MAP"), std::string("1"), "map 5 & 3");
        c.eq(value("VORNAX_COMMS_ROLE"), std::string("child"), "role carried");
        c.eq(value("VORNAX_COMMS_SLOT"), std::string("3"), "slot carried");
        c.eq(value("VORNAX_SCENE_FRAMES"), std::string("(unset)"), "run switch cleared");
        c.eq(value("VORNAX_SCENE"), std::string("(unset)"), "scene cleared");
        c.eq(value("VORNAX_TEST_KEPT"), std::string("kept"), "the rest of the environment");
        c.contains(err.text(),
                   "[menu] VS relaunch carries the session: VORNAX_COMMS_ROLE=child VORNAX_COMMS_PORT=(unset) "
                   "VORNAX_COMMS_SLOT=3 VORNAX_COMMS_FANOUT=(unset)\n",
                   "session line");
        // The names are cleared in the environment built for the new process. Here VORNAX_SCENE
        // still reads 4 although the spawn was handed none.
        c.eq(std::string(env_get("VORNAX_SCENE") ? env_get("VORNAX_SCENE") : ""), std::string("4"),
             "this process's own environment is left alone");

        // Both a scene and a level are given, to see which one is kept. The role is still set in
        // this process, so its absence below shows that relaunch_self drops the session that
        // relaunch_vs carries.
        c.eq(relaunch_self(6, 2), 0, "missing program");
        c.eq(value("VORNAX_SCENE"), std::string("6"), "scene");
        c.eq(value("VORNAX_DUAL_SCREEN"), std::string("1"), "dual screen with a scene");
        c.eq(value("VORNAX_LEVEL"), std::string("(unset)"), "a scene wins over a level");
        c.eq(value("VORNAX_VS_MAP"), std::string("(unset)"), "map cleared");
        c.eq(value("VORNAX_COMMS_ROLE"), std::string("(unset)"), "no session for a scene run");
        // A scene of -1 means none, so the level is handed on this time. The answer is not
        // checked, as the hook refuses this spawn like the others.
        relaunch_self(-1, 9);
        c.eq(value("VORNAX_LEVEL"), std::string("9"), "level");
        c.eq(value("VORNAX_SCENE"), std::string("(unset)"), "no scene");
        spawn_hook_for_test(nullptr);
    });
}

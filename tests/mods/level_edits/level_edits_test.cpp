// The level-edits file on a synthetic level: every refusal in its order and
// words (the level left as it was), the plan's refusals, the sub-tables a good
// file replaces (and only those), the skybox, the dump, and the copies made
// once per run and reused by every later mount through the overlay mount.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "hosting/overlays/overlay_mount.h"
#include "hosting/p32.h"
#include "mods/level_edits/level_edits.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"
#include "tests/support/lvlm_builder.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/run_vornax.h"

namespace {

// Lays out small levels byte by byte in one fixed block, applies a level-edits file to them and
// compares the block, the captured stderr and the arena's use with what is expected. A LevelLayout
// becomes bytes in build(), a file made by the lvlm builder is written and named in
// VORNAX_STAGE_MOD by use(), and mount() hands the level's header to the code under test. The
// block and the module's remembered file outlive a test case, so a new file needs
// stage_mod_reset_for_tests() first, and a Built is good only until the next build(). The two
// overlay tests take the longer way through overlay_mount_row, with g_stock as the input of the
// relink and g_built as its result.
constexpr u32 kLevelBytes = 64 * 1024;
// The level's data: one object of the game data, mounted with the block.
u8* level_block() {
    // The level stores its pointers as four-byte words, so the block has to lie where an address
    // fits in 32 bits; memory from the ordinary heap could not be named in a descriptor.
    static u8* block = static_cast<u8*>(low_alloc(kLevelBytes, 16));
    static TestGameData data;
    // The comma expression runs data.object() for its effect and yields true, so the block is
    // registered once, at the first call. Function statics are initialised in the order they are
    // written, which puts the allocation and the game data before this line.
    static const bool mounted = (data.object("level data", block, kLevelBytes), true);
    (void)mounted;
    return block;
}

}  // namespace


namespace {

// Turns a host pointer into the 32-bit word that the level's tables hold; p32_widen is the way
// back.
u32 addr(const void* p) { return p32_narrow(p); }

// A descriptor of the stock level: its first byte and its entries.
struct Sub {
    // The low five bits are the type and the top three the star: 0xA1 is 101 00001 in binary, so
    // star 5 and type 1, an entrance table.
    u8 byte;
    std::vector<u8> entries;
    // Simple entries (type 5) take 8 bytes and the other types 16, so two object8 entries under
    // byte 0x05 give 16 / 8 = 2. The result is later cut to one byte in the descriptor, so a
    // layout should stay at 255 entries or fewer.
    u32 count() const { return u32(entries.size() / ((byte & 31) == 5 ? 8 : 16)); }
};
struct TableLayout {
    // False makes build() store address 0 for the whole table, so the level has no such table at
    // all.
    bool present = true;
    // False keeps the table's record and its sub-table count but stores 0 as the address of the
    // descriptors, which is a different refusal from a missing table.
    bool entry_array = true;
    std::vector<Sub> subs;
};
struct LevelLayout {
    TableLayout misc;
    // The index is the area's number, the same number a section gives as its scope.
    std::vector<TableLayout> areas;
    // Copied unchanged into the header's flags word, where the skybox number shares space with
    // other bits.
    u32 settings = 0;
};

// The stock level: the misc table holds a standard star 0, a simple star 0 and
// an entrance star 5 (byte 0xA1); area 0 a standard star 0 and a standard star
// 1; area 1 a simple star 0.
LevelLayout stock_level() {
    LevelLayout l;
    // Two equal entries here let the tests tell a count of 2 from a replaced one, and give the
    // dump a record 1 to print.
    l.misc.subs = {{0x00, lvlm::repeat(lvlm::object16(1, 10, 20, 30), 2)},
                   {0x05, lvlm::object8(0x203, 1, 2, 3)},
                   {0xA1, lvlm::object16(7, 0, 0, 0)}};
    l.areas = {TableLayout{true, true, {{0x00, lvlm::object16(2, 5, 5, 5)}, {0x20, lvlm::object16(3, 6, 6, 6)}}},
               TableLayout{true, true, {{0x05, lvlm::repeat(lvlm::object8(4, 7, 7, 7), 2)}}}};
    // Gives 0x35: skybox 3 from bit 4 upward and a 5 in the low four bits. The 5 is there to show
    // that changing the skybox leaves the neighbouring bits alone.
    l.settings = 3u << 4 | 0x5;
    return l;
}

// Pointers into the level block, not copies. The next build() clears and refills the block, after
// which an older Built describes whatever was laid out last.
struct Built {
    LevelHeader* header = nullptr;
    // For the stock level, indexes 0 to 2 are misc, 3 and 4 are area 0 and 5 is area 1; the tests
    // below pick descriptors by these numbers.
    std::vector<u8*> descriptors;  // in the order of the layout: misc, then areas
};

// Lays the level out in the level block.
Built build(const LevelLayout& layout) {
    u8* base = level_block();
    // The gaps left by rounding are cleared too, so two builds of one layout give the same bytes
    // and nothing of an earlier case shows through.
    std::memset(base, 0, kLevelBytes);
    u32 used = 0;
    // Appends a piece to the block and returns where it went. The layout as a whole has to fit in
    // kLevelBytes.
    auto place = [&](const void* bytes, u32 n) {
        // Rounds up to a multiple of four, so that 18 becomes 20 and 20 stays 20; the address
        // words and the header are read from aligned places.
        used = (used + 3) & ~3u;
        u8* at = base + used;
        if (n) std::memcpy(at, bytes, n);
        // An empty piece still takes four bytes, so it gets an address of its own and the next
        // piece does not land on it.
        used += n ? n : 4;
        return at;
    };
    Built b;
    // Places one table from the inside out, entries first, then the descriptors, then the record,
    // because each level holds the address of the one before. Returns the record's address, or 0
    // for a table that is not present.
    auto table = [&](const TableLayout& t) -> u32 {
        if (!t.present) return 0;
        std::vector<u8> descs;
        // Offsets are kept instead of pointers because descs may move while it grows and is copied
        // into the block only after the loop.
        std::vector<size_t> at;
        for (const Sub& s : t.subs) {
            u8* entries = place(s.entries.data(), u32(s.entries.size()));
            const u32 a = addr(entries);
            at.push_back(descs.size());
            // Eight bytes per descriptor: the type and star byte, the entry count, two zero bytes,
            // then the entries' address with its lowest byte first. desc_count() and
            // desc_entries() read bytes 1 and 4 to 7 of this.
            descs.insert(descs.end(), {s.byte, u8(s.count()), 0, 0, u8(a), u8(a >> 8), u8(a >> 16), u8(a >> 24)});
        }
        u8* d = place(descs.data(), u32(descs.size()));
        for (size_t k : at) b.descriptors.push_back(d + k);
        // A table with no sub-tables still gets a real address here, since place() gives one even
        // for nothing. That keeps "no sub-tables" (count 0, address set) apart from "no entry
        // array" (address 0).
        const u32 da = t.entry_array ? addr(d) : 0;
        const u8 rec[8] = {u8(t.subs.size()), 0, 0, 0, u8(da), u8(da >> 8), u8(da >> 16), u8(da >> 24)};
        return addr(place(rec, 8));
    };
    LevelHeader h{};
    // The misc table goes first and the areas follow in order, which is what fixes the order of
    // b.descriptors.
    h.mainList = table(layout.misc);
    // An area takes 12 bytes, of which the first four hold the address of its object table and the
    // rest stay zero.
    std::vector<u8> areas(12 * layout.areas.size(), 0);
    for (size_t i = 0; i < layout.areas.size(); ++i) {
        const u32 t = table(layout.areas[i]);
        std::memcpy(&areas[12 * i], &t, 4);
    }
    h.areaTable = layout.areas.empty() ? 0 : addr(place(areas.data(), u32(areas.size())));
    h.areaCount = u8(layout.areas.size());
    // A value found nowhere else in the header, so the dump test can tell that the "flags 0x42" it
    // prints is this byte and not the settings word.
    h.unused21 = 0x42;
    h.flags = layout.settings;
    // The header goes last because it holds the other addresses, and the pointer returned is to
    // the copy in the block, so a changed skybox shows up in level_bytes().
    b.header = reinterpret_cast<LevelHeader*>(place(&h, sizeof h));
    return b;
}

// Copies the whole block, used or not, so comparing two of these catches a write anywhere in the
// level's 64 KiB.
std::vector<u8> level_bytes() { return {level_block(), level_block() + kLevelBytes}; }

u8 desc_count(const u8* d) { return d[1]; }
// Copies the word out with memcpy, since d points at plain bytes.
u32 desc_entries(const u8* d) { u32 v; std::memcpy(&v, d + 4, 4); return v; }

struct Run {
    std::string err;
    bool applied_anything;
};

class LevelEdits : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override {
        // The module remembers the file it read and whether it was refused, so without this a test
        // would start with the outcome of the one before it.
        stage_mod_reset_for_tests();
        env_unset("VORNAX_STAGE_MOD_DUMP");
    }
    void TearDown() override {
        env_unset("VORNAX_STAGE_MOD");
        env_unset("VORNAX_STAGE_MOD_DUMP");
    }
    // Writes the file and names it in the variable. The default name is the same each time, so a
    // second call in a test overwrites the first file; the returned path is what the messages are
    // expected to quote.
    std::string use(const std::string& bytes, const std::string& name = "edits.lvlm") {
        dir.write(name, bytes);
        env_set("VORNAX_STAGE_MOD", dir.file(name).c_str());
        return dir.file(name);
    }
    // Captures stderr around this one call, so the returned text holds what the mount printed and
    // can be compared as a whole.
    std::string mount(int level, LevelHeader* root) {
        testing::internal::CaptureStderr();
        stage_mod_on_mount(level, root);
        return testing::internal::GetCapturedStderr();
    }
};

// The frame shared by the refusal lines; callers pass just the middle part, with the path already
// in it.
std::string refusal(const std::string& message) {
    return "[mods] StageMod: " + message + "; the level keeps its stock objects\n";
}

using lvlm::Section;

TEST_F(LevelEdits, EachRefusalOfTheFileInItsOrderLeavesTheLevelAsItWas) {
    const auto std1 = lvlm::object16(1, 2, 3, 4);
    // Takes the section by value and changes the copy, so a case can break one field of an
    // otherwise valid section.
    auto with = [](Section s, auto change) { change(s); return s; };
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;  // %s stands for the path
    };
    // Each case is broken in one way, so its message shows which check caught it. The sizes sit
    // just outside the limits: 7 is one below 8, and 4194305 is one above 4 * 1024 * 1024. The
    // "scope" case puts a good section first, so the message has to name section 1. Strings with
    // zero bytes are given an explicit length, as they would otherwise end at the first zero.
    const std::vector<Case> cases = {
        {"too short", std::string("LVLM\x01\x01\x00", 7), "%s is 7 bytes, and a level-edits file is between 8 and 4194304"},
        {"too long", std::string(4194305, '\0'), "%s is 4194305 bytes, and a level-edits file is between 8 and 4194304"},
        {"magic", std::string("LVLX\x01\x01\x00\x00", 8), "%s does not start with LVLM, so it is not a level-edits file"},
        {"version", lvlm::file(1, {}, 2), "%s is level-edits version 2 and this build reads version 1"},
        {"header past the end", lvlm::file(1, {}, 1, 2), "%s says 2 section(s) and section 0's header runs past the end of the file"},
        {"properties scope", lvlm::file(1, {with(lvlm::skybox(1), [](Section& s) { s.scope = 3; })}),
         "%s section 0 is a stage-properties section with scope 3, and stage properties belong to the level, so their scope is 255"},
        {"properties star", lvlm::file(1, {with(lvlm::skybox(1), [](Section& s) { s.star = 2; })}),
         "%s section 0 is a stage-properties section with star 2, and stage properties are not per-mission, so their star is 0"},
        {"type", lvlm::file(1, {lvlm::objects(0, 2, 0, std1)}),
         "%s section 0 names sub-table type 2, and this build only writes 0 standard, 1 entrance, 5 simple and 240 stage properties"},
        {"scope", lvlm::file(1, {lvlm::objects(0, 0, 0, std1), lvlm::objects(9, 0, 0, std1)}),
         "%s section 1 names scope 9, and a scope is an area 0..7 or 0xFF for the misc table"},
        {"star", lvlm::file(1, {lvlm::objects(0, 0, 8, std1)}),
         "%s section 0 names star 8, and a star filter is 0..7 -- it is the top three bits of the ROM's own sub-table byte"},
        {"reserved", lvlm::file(1, {with(lvlm::objects(0, 0, 0, std1), [](Section& s) { s.reserved = 4; })}),
         "%s section 0 has 4 in its reserved byte and this build only reads 0 there"},
        {"count", lvlm::file(1, {with(lvlm::objects(0, 0, 0, lvlm::repeat(std1, 256)), [](Section&) {})}),
         "%s section 0 carries 256 entries and a sub-table's count is one byte, so 255 is the ceiling"},
        {"entries past the end", lvlm::file(1, {with(lvlm::objects(0, 5, 0, lvlm::object8(1, 2, 3, 4)), [](Section& s) { s.count = 3; })}),
         "%s section 0 says 3 simple entries (24 bytes) and only 8 bytes are left in the file"},
        {"property padding", lvlm::file(1, {with(lvlm::skybox(1), [](Section& s) { s.entries = lvlm::property(0, 1, 9); })}),
         "%s section 0 property 0 has 9 in its padding and this build only reads 0 there"},
        {"property field", lvlm::file(1, {with(lvlm::skybox(1), [](Section& s) { s.entries = lvlm::property(1, 1); })}),
         "%s section 0 property 0 sets stage field 1 and this build only knows field 0, the skybox"},
        {"skybox 12", lvlm::file(1, {lvlm::skybox(12)}),
         "%s section 0 asks for skybox 12, and the game has 0 for none and 1 to 11 for the vrbox skies"},
        {"skybox twice in two sections", lvlm::file(1, {lvlm::skybox(1), lvlm::skybox(2)}),
         "%s sets the skybox more than once, and a stage property has one value"},
        {"skybox twice in one section",
         lvlm::file(1, {with(lvlm::skybox(1), [](Section& s) { auto p = lvlm::property(0, 4); s.entries.insert(s.entries.end(), p.begin(), p.end()); })}),
         "%s sets the skybox more than once, and a stage property has one value"},
        {"trailing bytes", lvlm::file(1, {lvlm::skybox(1)}) + "xyz",
         "%s has 3 byte(s) left over after its last section, so it is not the file it says it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each case, because a refused file is not read again and the next one would be
        // skipped in silence.
        stage_mod_reset_for_tests();
        const std::string path = use(c.bytes);
        const Built level = build(stock_level());
        const std::vector<u8> before = level_bytes();
        std::string message = c.message;
        // The path is known only after use(). A message without %s would make replace() throw,
        // since find() would return npos.
        message.replace(message.find("%s"), 2, path);
        EXPECT_EQ(mount(1, level.header), refusal(message));
        EXPECT_EQ(stage_mod_outcome(), StageModOutcome::Refused);
        EXPECT_TRUE(level_bytes() == before);
        // A refused file is not read again.
        EXPECT_EQ(mount(1, level.header), "");
    }
    stage_mod_reset_for_tests();
    // The folder is missing as well as the file. This message starts with the variable's name, not
    // with the path as the ones above do.
    env_set("VORNAX_STAGE_MOD", dir.file("none/there.lvlm").c_str());
    EXPECT_EQ(mount(1, build(stock_level()).header),
              refusal("VORNAX_STAGE_MOD names " + dir.file("none/there.lvlm") + " and nothing there opens"));
}

// A path that is no regular file is refused with one line and the load does
// not wait on it: a pipe nobody writes to, and a folder. Should the load block
// on the pipe, the test writes nothing to it and closes it, which ends the
// read, and fails.
TEST_F(LevelEdits, APathThatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string pipe = dir.file("edits.fifo");
    // On POSIX a plain open of a pipe for reading blocks until some writer opens it, so a load
    // that opened the path without looking at its kind would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    dir.write("folder.lvlm/inside", "x");
    for (const std::string& path : {pipe, dir.file("folder.lvlm")}) {
        SCOPED_TRACE(path);
        stage_mod_reset_for_tests();
        env_set("VORNAX_STAGE_MOD", path.c_str());
        const Built level = build(stock_level());
        const std::vector<u8> before = level_bytes();
        // The load runs on a thread of its own so that this one can give up waiting. The launch
        // policy is explicit because the default may defer the call until get(), and then
        // wait_for() would never report ready.
        auto loading = std::async(std::launch::async, [&] { return mount(1, level.header); });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // With O_NONBLOCK the open fails at once if no reader is there, instead of blocking
            // the test in turn. If the load is stuck, opening and closing the write end gives it
            // an end of file, so loading.get() below can return.
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            ADD_FAILURE() << "the load waited on " << path;
        }
        EXPECT_EQ(loading.get(), refusal("VORNAX_STAGE_MOD names " + path + ", which is not a regular file"));
        EXPECT_EQ(stage_mod_outcome(), StageModOutcome::Refused);
        EXPECT_TRUE(level_bytes() == before);
    }
}

TEST_F(LevelEdits, AFileWithoutSectionsOrAnUnsetVariableChangesNothing) {
    const Built level = build(stock_level());
    const std::vector<u8> before = level_bytes();
    EXPECT_EQ(mount(1, level.header), "");
    // With the variable unset the outcome is also Refused, but without a line on stderr; callers
    // cannot tell the two apart by the outcome alone.
    EXPECT_EQ(stage_mod_outcome(), StageModOutcome::Refused);
    // The unset variable has been remembered as the outcome, so the file written next would not be
    // looked at without this.
    stage_mod_reset_for_tests();
    const std::string path = use(lvlm::file(1, {}));
    EXPECT_EQ(mount(1, level.header), "[mods] StageMod: 0 section(s) for level 1 (" + path + ")\n");
    EXPECT_TRUE(level_bytes() == before);
}

TEST_F(LevelEdits, APlanThatFailsAnywhereChangesNothing) {
    const auto e = lvlm::object16(9, 9, 9, 9);
    LevelLayout no_misc = stock_level();
    no_misc.misc.present = false;
    LevelLayout no_array = stock_level();
    no_array.areas[0].entry_array = false;
    LevelLayout twice = stock_level();
    // The stock area 1 already has a 0x05 descriptor, so this makes two with the same star and
    // type.
    twice.areas[1].subs.push_back({0x05, lvlm::object8(4, 0, 0, 0)});
    LevelLayout empty_table = stock_level();
    empty_table.areas[1].subs.clear();
    struct Case {
        const char* what;
        LevelLayout level;
        std::vector<Section> sections;
        std::string reason;
    };
    // A section that could be applied to the stock level. It comes before the failing one in
    // several cases, so edits made one at a time, without checking the whole plan first, would
    // leave misc descriptor 0 changed and fail the comparison.
    const Section good = lvlm::objects(0xFF, 0, 0, e);
    const std::vector<Case> cases = {
        {"no such area", stock_level(), {good, lvlm::skybox(2), lvlm::objects(3, 0, 0, e)},
         "section 2 wants area 3's star 0 standard sub-table and this level has no such area"},
        {"no misc table", no_misc, {lvlm::objects(0xFF, 5, 0, lvlm::object8(1, 1, 1, 1))},
         "section 0 wants the misc star 0 simple sub-table and this level has no misc object table"},
        {"no entry array", no_array, {good, lvlm::objects(0, 0, 1, e)},
         "section 1 wants area 0's star 1 standard sub-table and that table has no entry array"},
        {"no match", stock_level(), {good, lvlm::objects(0, 1, 0, e)},
         "section 1 wants area 0's star 0 entrance sub-table and this level has no sub-table with that star and type there to replace"},
        {"no sub-tables at all", empty_table, {lvlm::objects(1, 5, 0, lvlm::object8(1, 1, 1, 1))},
         "section 0 wants area 1's star 0 simple sub-table and this level has no sub-table with that star and type there to replace"},
        {"two matches", twice, {good, lvlm::objects(1, 5, 0, lvlm::object8(1, 1, 1, 1))},
         "section 1 wants area 1's star 0 simple sub-table and this level carries more than one sub-table with that exact star and type, which no stock level does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_mod_reset_for_tests();
        const std::string path = use(lvlm::file(4, c.sections));
        const Built level = build(c.level);
        const std::vector<u8> before = level_bytes();
        const std::string err = mount(4, level.header);
        // Searches instead of comparing the whole text, because the line with the number of
        // sections is printed before the refusal.
        EXPECT_NE(err.find(refusal(path + " " + c.reason)), std::string::npos) << err;
        EXPECT_EQ(err.find("replaced"), std::string::npos) << err;
        EXPECT_EQ(err.find("skybox 3 ->"), std::string::npos) << err;
        EXPECT_TRUE(level_bytes() == before);
        // The refusal comes before any copy is made, so a failed plan takes nothing from the
        // arena.
        EXPECT_EQ(level_edit_arena_used(), 0u);
    }
    // 65 valid sections.
    stage_mod_reset_for_tests();
    // One more than the 64 allowed. Each section is valid by itself, so the number is the reason
    // for the refusal.
    const std::string path = use(lvlm::file(4, std::vector<Section>(65, lvlm::objects(0xFF, 0, 0, e))));
    const Built level = build(stock_level());
    const std::string err = mount(4, level.header);
    EXPECT_NE(err.find(refusal(path + " carries 65 sections and this build applies at most 64")), std::string::npos) << err;
}

TEST_F(LevelEdits, AGoodFileReplacesExactlyTheNamedSubTables) {
    const auto misc_std = lvlm::repeat(lvlm::object16(0x11, -5, 6, 7, 0x4000, 0, 0, 0x55), 3);
    const auto simple = lvlm::object8(0x205, 100, -200, 300);
    // Covers a table that grows from 2 entries to 3, one that keeps its count of 1, one emptied by
    // a section without entries, one that shrinks from 2 to 1, and the skybox set to none.
    const std::string path = use(lvlm::file(6, {lvlm::objects(0xFF, 0, 0, misc_std), lvlm::objects(0xFF, 1, 5, lvlm::object16(8, 1, 1, 1)),
                                                 lvlm::objects(0, 0, 1, {}), lvlm::objects(1, 5, 0, simple), lvlm::skybox(0)}));
    const Built level = build(stock_level());
    const std::vector<u8> before = level_bytes();
    // Another level's boot leaves this one alone and says for which level the file is.
    EXPECT_EQ(mount(5, level.header), "[mods] StageMod: 5 section(s) for level 6 (" + path + ")\n" +
                                          refusal(path + " is for level 6 and this boot mounted level 5"));
    EXPECT_TRUE(level_bytes() == before);
    // The refusal for level 5 was about that mount and not about the file, so the right level
    // still gets its edits. The exact comparison also shows that the section count line is not
    // printed a second time.
    const std::string err = mount(6, level.header);
    EXPECT_EQ(err,
              "[mods] StageMod: level 6 misc star 0 standard sub-table replaced with 3 entry(s)\n"
              "[mods] StageMod: level 6 misc star 5 entrance sub-table replaced with 1 entry(s)\n"
              "[mods] StageMod: level 6 area 0 star 1 standard sub-table replaced with 0 entry(s)\n"
              "[mods] StageMod: level 6 area 1 star 0 simple sub-table replaced with 1 entry(s)\n"
              "[mods] StageMod: level 6 skybox 3 -> 0 (none)\n");
    // misc: 0x00, 0x05, 0xA1; area 0: 0x00, 0x20; area 1: 0x05.
    const std::vector<u8*>& d = level.descriptors;
    auto entries = [](const u8* desc) { return p32_widen<u8>(desc_entries(desc)); };
    EXPECT_EQ(desc_count(d[0]), 3);
    EXPECT_EQ(std::memcmp(entries(d[0]), misc_std.data(), misc_std.size()), 0);
    EXPECT_TRUE(level_edit_arena_holds(entries(d[0]), 48));
    EXPECT_EQ(desc_count(d[2]), 1);
    EXPECT_TRUE(level_edit_arena_holds(entries(d[2]), 16));
    EXPECT_EQ(desc_count(d[4]), 0);
    // An emptied table still points at four bytes of the arena, so its entries word is a usable
    // address and not 0.
    EXPECT_TRUE(level_edit_arena_holds(entries(d[4]), 4));
    EXPECT_EQ(desc_count(d[5]), 1);
    EXPECT_EQ(std::memcmp(entries(d[5]), simple.data(), 8), 0);
    // The others keep their stock words, and the stock entries are not written.
    for (int k : {1, 3}) EXPECT_EQ(std::memcmp(d[k], before.data() + (d[k] - level_block()), 8), 0) << k;
    for (int k : {0, 2, 4, 5}) {
        // The live descriptor now points into the arena, so the stock address is taken from the
        // bytes saved before the mount. The 16 bytes compared are all the stock entries of
        // descriptors 2, 4 and 5, and the first of the two in descriptor 0.
        const u8* stock_entries = p32_widen<u8>([&] { u32 v; std::memcpy(&v, before.data() + (d[k] - level_block()) + 4, 4); return v; }());
        EXPECT_EQ(std::memcmp(stock_entries, before.data() + (stock_entries - level_block()), 16), 0);
    }
    // 0x35 becomes 0x05: the skybox bits are cleared and the low 5 is kept.
    EXPECT_EQ(level.header->flags, 0x5u);
    // 48 + 16 + 4 (the empty section) + 8.
    EXPECT_EQ(level_edit_arena_used(), 76u);
}

// The overlay's own pointer relink: it puts the level back as the cartridge has
// it, as a mount after a restore does.
LevelLayout g_stock;
// Written by fixup_to_stock() and read by translate_level() and the tests, so after a mount it
// describes the level that mount relinked.
Built g_built;
// Clears and rebuilds the whole block, which wipes out the edited descriptors. Copies in the arena
// are outside the block and stay.
void fixup_to_stock() { g_built = build(g_stock); }
// Ignores the address it is given and returns the header of the last build, so the relink has to
// have run first.
u8* translate_level(u32) { return reinterpret_cast<u8*>(g_built.header); }

TEST_F(LevelEdits, ACopyNearTheArenasLimitIsMadeOnceAndEveryLaterMountPointsAtIt) {
    // Four tables of sixteen standard and entrance sub-tables (stars 0..7) and
    // 64 sections of 255 entries: 261,120 of the arena's 262,144 bytes, so a
    // second set of copies would not fit.
    LevelLayout layout;
    auto table = [] {
        TableLayout t;
        // Eight stars by two types give 16 descriptors. star * 32 puts the star in the top three
        // bits, so star 7 with type 1 is 225, or 0xE1.
        for (u8 star = 0; star < 8; ++star)
            for (u8 type : {0, 1}) t.subs.push_back({u8(star * 32 + type), lvlm::object16(1, 0, 0, 0)});
        return t;
    };
    layout.misc = table();
    layout.areas = {table(), table(), table()};
    std::vector<Section> sections;
    // Four scopes by 16 tables are 64 sections, the most a file may have, at 255 * 16 = 4080 bytes
    // each. The loops run in the order build() uses, and each entry carries its star, scope and
    // type, so a copy pointed at by the wrong descriptor can be recognised.
    for (u8 scope : {0xFF, 0, 1, 2})
        for (u8 star = 0; star < 8; ++star)
            for (u8 type : {0, 1}) sections.push_back(lvlm::objects(scope, type, star, lvlm::repeat(lvlm::object16(star, scope, type, 1), 255)));
    use(lvlm::file(9, sections));
    g_stock = layout;
    OverlayDescriptor row{};
    row.level = 9;
    row.overlay = "ov999";
    row.fixup = &fixup_to_stock;
    row.translate = &translate_level;
    u32 cache = 0;
    std::vector<u32> first;
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE(visit);
        cache = 0;  // a restore to before the mount, or a new visit with the cache gone
        testing::internal::CaptureStderr();
        ASSERT_EQ(overlay_mount_row(row, cache, nullptr), reinterpret_cast<u8*>(g_built.header));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("keeps its stock objects"), std::string::npos) << err.substr(0, 400);
        // The same total after each visit means that no visit after the first took more; just
        // 1,024 bytes are left, less than one section needs.
        EXPECT_EQ(level_edit_arena_used(), 261120u);
        std::vector<u32> now;
        for (const u8* d : g_built.descriptors) {
            EXPECT_EQ(desc_count(d), 255);
            now.push_back(desc_entries(d));
        }
        // The first visit sets the reference, and the later ones have to find the same addresses
        // in their freshly relinked descriptors.
        if (visit == 1) first = now;
        EXPECT_EQ(now, first);
        // A cached mount does not apply again.
        testing::internal::CaptureStderr();
        // The cache still holds what the mount above stored, unlike at the top of the loop, where
        // it is cleared.
        overlay_mount_row(row, cache, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("replaced"), std::string::npos);
    }
    const u8* copy = p32_widen<u8>(first[5]);  // misc star 2 entrance
    EXPECT_EQ(std::memcmp(copy, lvlm::object16(2, 0xFF, 1, 1).data(), 16), 0);
}

TEST_F(LevelEdits, AGoodFileReplacesTheSameSubTablesAtTheSecondAndTenthMount) {
    const auto simple = lvlm::object8(0x205, 100, -200, 300);
    use(lvlm::file(3, {lvlm::objects(0xFF, 1, 5, lvlm::object16(8, 1, 1, 1)), lvlm::objects(1, 5, 0, simple)}));
    g_stock = stock_level();
    OverlayDescriptor row{};
    row.level = 3;
    row.overlay = "ov998";
    row.fixup = &fixup_to_stock;
    row.translate = &translate_level;
    // The cartridge's words, as every mount's relink lays them out again.
    std::vector<u8> stock_words[6];
    // Built once by hand to save the stock words. They are copied out, as the first mount rebuilds
    // the block under these pointers.
    const Built plain = build(g_stock);
    for (int k : {0, 1, 3, 4}) stock_words[k].assign(plain.descriptors[k], plain.descriptors[k] + 8);
    u32 copies[2] = {};
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE(visit);
        // A zero cache makes each visit a full mount, with the relink first and the edits after
        // it.
        u32 cache = 0;
        testing::internal::CaptureStderr();
        overlay_mount_row(row, cache, nullptr);
        testing::internal::GetCapturedStderr();
        const std::vector<u8*>& d = g_built.descriptors;
        // An ASSERT, so that a wrong layout ends the test before d[5] is read.
        ASSERT_EQ(d.size(), 6u);
        if (visit == 1) {
            copies[0] = desc_entries(d[2]);
            copies[1] = desc_entries(d[5]);
            EXPECT_TRUE(level_edit_arena_holds(p32_widen<u8>(copies[0]), 16));
            EXPECT_TRUE(level_edit_arena_holds(p32_widen<u8>(copies[1]), 8));
        }
        // Misc 0xA1 and area 1's simple sub-table point at the first mount's copies.
        EXPECT_EQ(desc_entries(d[2]), copies[0]);
        EXPECT_EQ(desc_count(d[2]), 1);
        EXPECT_EQ(desc_entries(d[5]), copies[1]);
        EXPECT_EQ(std::memcmp(p32_widen<u8>(copies[1]), simple.data(), 8), 0);
        // The other four keep the cartridge's words.
        for (int k : {0, 1, 3, 4}) EXPECT_EQ(std::vector<u8>(d[k], d[k] + 8), stock_words[k]) << k;
        // One 16-byte entrance and one 8-byte simple entry, taken at the first visit and not again
        // in the nine after it.
        EXPECT_EQ(level_edit_arena_used(), 24u);
    }
}

TEST_F(LevelEdits, TheDumpPrintsTheTablesAfterTheEdits) {
    env_set("VORNAX_STAGE_MOD_DUMP", "1");
    // 0x405 is 2 * 512 + 5, which the dump splits into id 5 and param 2. The negative coordinates
    // check that positions are printed with their sign.
    use(lvlm::file(2, {lvlm::objects(1, 5, 0, lvlm::object8(0x405, -1, 2, -3))}));
    const Built level = build(stock_level());
    const std::string err = mount(2, level.header);
    // Looks for single lines, since the edit's own messages share the same stderr. The area 1
    // lines show count 1 and the new entry, so the dump comes after the edit, while the misc lines
    // still show stock values.
    for (const char* line :
         {"[lvldump] level 2: subCount 2 flags 0x42\n", "[lvldump] level 2 properties: skybox 3\n",
          "[lvldump] level 2 misc: 3 sub-table(s)\n",
          "[lvldump] level 2 misc sub 0: type  0 standard star 0 count   2\n",
          "[lvldump] level 2 misc sub 0 rec   1: raw 0x0001 pos     10     20     30 rot      0      0      0 param 0x0000\n",
          "[lvldump] level 2 misc sub 2: type  1 entrance star 5 count   1\n",
          "[lvldump] level 2 area 1 sub 0: type  5 simple   star 0 count   1\n",
          "[lvldump] level 2 area 1 sub 0 rec   0: raw 0x0405 pos     -1      2     -3 (id 5 param 2)\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    EXPECT_EQ(err.find("settings word"), std::string::npos);
    // Level 2 adds the settings word and the entry addresses.
    stage_mod_reset_for_tests();
    env_set("VORNAX_STAGE_MOD_DUMP", "2");
    // The level is built again so the same file, still named in the variable, is applied to stock
    // tables once more.
    const std::string detail = mount(2, build(stock_level()).header);
    EXPECT_NE(detail.find("[lvldump] level 2 settings word: 0x00000035\n"), std::string::npos) << detail;
    EXPECT_NE(detail.find(" entries 0x"), std::string::npos) << detail;
}

}  // namespace

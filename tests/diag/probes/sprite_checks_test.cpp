// The sprite-template check: the good templates pass, and a planted bad
// template of each kind (no end in 64 entries, a console address the relink
// missed, a null pointer) is named and counted; the quiet switch keeps the
// count and drops the lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diag/probes/probe_services.h"
#include "diag/faults/fault_hooks.h"
#include "diag/probes/sprite_checks.h"
#include "platform/env.h"
#include "src/twod/twod_game.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

// Templates of 8-byte entries; the last one's fourth halfword is 0xFFFF.
struct Template {
    u16 words[64][4];
};
Template g_good_short, g_good_long, g_unended;
// The arrays as the game's data holds them, by the data's symbol names.
std::map<std::string, std::vector<u32>> g_arrays;

u32 word_of(const void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_LT(v, std::uintptr_t{1} << 32) << "the program's data lies below 4 GiB";
    return static_cast<u32>(v);
}

void build_templates() {
    std::memset(&g_good_short, 0, sizeof g_good_short);
    std::memset(&g_good_long, 0, sizeof g_good_long);
    std::memset(&g_unended, 0, sizeof g_unended);
    g_good_short.words[0][3] = 0xFFFF;
    g_good_long.words[63][3] = 0xFFFF;  // the last entry the check reads
    for (auto& e : g_unended.words) e[3] = 0xFFFE;
}

// The templates and the arrays, bound as objects of the game's data.
void bind(TestGameData& data) {
    data.object("good short template", &g_good_short, sizeof g_good_short)
        .object("good long template", &g_good_long, sizeof g_good_long)
        .object("unended template", &g_unended, sizeof g_unended);
    for (auto& [name, words] : g_arrays) data.object(name, words.data(), 4 * words.size());
}

}  // namespace

namespace {

TEST(SpriteTemplates, PassTheGoodOnesAndNameEachBadOne) {
    build_templates();
    g_arrays.clear();
    const u32 good = word_of(&g_good_short), longer = word_of(&g_good_long);
    g_arrays["_ZN3OAM7NUMBERSE"] = std::vector<u32>(10, good);
    g_arrays["_ZN3OAM12MM_STAR_KEYSE"] = {longer, good};
    g_arrays["data_ov002_0210c230"] = {good, good, good, good, word_of(&g_unended), good, 0x0210c648, good, 0};
    g_arrays["_ZN3OAM21CONTROLLER_MODE_TEXTSE"] = {good, good, good, 0};  // a fourth word the group does not hold
    TestGameData data;
    bind(data);
    env_unset("VORNAX_NO_OAM_CHECK");
    StderrCapture err;
    EXPECT_EQ(sprite_template_check_run(), 3);
    const std::string text = err.text();
    char unended[96];
    std::snprintf(unended, sizeof unended, "  [oam] data_ov002_0210c230[4] = %08x -- NO 0xffff TERMINATOR in 64 entries\n",
                  word_of(&g_unended));
    EXPECT_NE(text.find(unended), std::string::npos) << text;
    EXPECT_NE(text.find("  [oam] data_ov002_0210c230[6] = 0210c648 -- RAW QV ADDRESS (rebase missed it)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  [oam] data_ov002_0210c230[8] = 00000000 -- NULL\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [oam] sprite templates: 3 bad entries\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("OAM::NUMBERS"), std::string::npos) << text;
    EXPECT_EQ(text.find("MM_STAR_KEYS"), std::string::npos) << text;
    EXPECT_EQ(text.find("CONTROLLER_MODE_TEXTS"), std::string::npos) << text;

    env_set("VORNAX_NO_OAM_CHECK", "1");
    StderrCapture quiet;
    EXPECT_EQ(sprite_template_check_run(), 3);
    EXPECT_EQ(quiet.text(), "");
    env_unset("VORNAX_NO_OAM_CHECK");
}

// The game's data is outside input: an array shorter than its group is
// checked as far as it goes, a word that points outside the game's data is
// never followed, and a template is read only within its object.
TEST(SpriteTemplates, AShortArrayAStrayWordAndACutTemplateAreReadOnlyAsFarAsTheDataGoes) {
    build_templates();
    g_arrays.clear();
    static u16 stray[4] = {0, 0, 0, 0xFFFF};
    const u32 cut = word_of(&g_unended.words[62]);  // two entries before its object ends, none of them the end
    g_arrays["_ZN3OAM15MM_PLAYER_ICONSE"] = {word_of(&g_good_short), word_of(stray), cut};
    TestGameData data;
    bind(data);
    StderrCapture err;
    EXPECT_EQ(sprite_template_check_run(), 2);
    const std::string text = err.text();
    EXPECT_NE(text.find("  [oam] OAM::MM_PLAYER_ICONS holds 3 of its 16 entries; the rest are not checked\n"),
              std::string::npos)
        << text;
    char line[112];
    std::snprintf(line, sizeof line, "  [oam] OAM::MM_PLAYER_ICONS[1] = %08x -- NOT IN THE GAME DATA\n", word_of(stray));
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "  [oam] OAM::MM_PLAYER_ICONS[2] = %08x -- NO 0xffff TERMINATOR in 64 entries\n", cut);
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST(SpriteTemplates, AllGoodCountsNone) {
    build_templates();
    g_arrays.clear();
    for (const SpriteTemplateGroup& g : kSpriteTemplateGroupTable) {
        std::string name = g.name;
        if (name.rfind("OAM::", 0) == 0)
            name = "_ZN3OAM" + std::to_string(name.size() - 5) + name.substr(5) + "E";
        g_arrays[name] = std::vector<u32>(std::size_t(g.entries), word_of(&g_good_long));
    }
    TestGameData data;
    bind(data);
    StderrCapture err;
    EXPECT_EQ(sprite_template_check_run(), 0);
    EXPECT_EQ(err.text(), "  [oam] sprite templates: 0 bad entries\n");
}

TEST(SpriteWalk, TheUnendedListStopsAt128OnScreenAndFaultsAtTheGuardOffScreen) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        fault_hooks_install();
        oam_list(0).count = 7;
        StderrCapture err;
        const int unexpected = oam_walk_probe();
        const std::string text = err.text();
        c.eq(unexpected, 0, "the walker met both expectations:\n" + text);
        c.expect(text.find("  [oam]   on screen  (x=64):    128 entries emitted, returned\n") != std::string::npos,
                 "on screen:\n" + text);
        c.expect(text.find("  [oam]   off screen (x=0x108): 0 entries emitted, ACCESS VIOLATION at ") != std::string::npos,
                 "off screen:\n" + text);
        c.expect(text.find("  [oam] walk probe: as described\n") != std::string::npos, "verdict:\n" + text);
        c.eq(int(oam_list(0).count), 7, "the sprite counter is restored");
    });
}

}  // namespace

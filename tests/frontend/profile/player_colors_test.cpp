// Character colours and colour presets: the preset reader's accept and reject
// outcomes, writing and reading back, names that make safe file names, the
// preset list and the presets page's actions on the real menu state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/menu/menu_state.h"
#include "frontend/profile/player_colors.h"
#include "frontend/profile/player_profile.h"
#include "platform/env.h"
#include "tests/support/run_vornax.h"

namespace {

// A whole preset: every channel of part p is 10 * p + (0, 1, 2).
std::string whole_preset(const std::string& extra_after = "") {
    std::string text = "[PALETTE]\n";
    // Eight parts with three channels make 24 lines after the header. CAP is part 0, so its lines
    // read 0, 1, 2; EMBLEM is part 7 and reads 70, 71, 72, which is 464748 as a hex colour.
    for (int p = 0; p < kColourParts; ++p)
        for (int c = 0; c < 3; ++c)
            text += std::string(kColourPartKeys[p]) + "_" + "RGB"[c] + " = " + std::to_string(10 * p + c) + "\n";
    return text + extra_after;
}

// Changes the first match only. A text that is not found fails the test, because a case would
// otherwise run on the unchanged preset and check nothing.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One input for the reader and its expected verdict; what is printed when the verdict is wrong.
struct PresetCase {
    const char* what;
    std::string text;
    bool accepted;
};

TEST(PalettePreset, ReaderOutcomes) {
    const std::string whole = whole_preset();
    // Nearly every case is the whole preset with one change, so the verdict can be traced to that
    // change. The oversized one is filled up to exactly 65537 bytes with a comment line, which
    // leaves its length as the only ground for refusal. The CR LF case replaces just the first
    // line end, the one after the header.
    const std::vector<PresetCase> cases = {
        {"as written", whole, true},
        {"a doubled key", whole + "CAP_R = 1\n", false},
        {"lower-case key", replace_once(whole, "CAP_R = 0", "cap_r = 0"), false},
        {"comment after the value", replace_once(whole, "CAP_R = 0\n", "CAP_R = 255 ; bright\n"), true},
        {"no spaces", replace_once(whole, "CAP_R = 0\n", "CAP_R=255\n"), true},
        {"four digits", replace_once(whole, "CAP_R = 0\n", "CAP_R = 0255\n"), false},
        {"past 255", replace_once(whole, "CAP_R = 0\n", "CAP_R = 256\n"), false},
        {"a sign", replace_once(whole, "CAP_R = 0\n", "CAP_R = +1\n"), false},
        {"empty value", replace_once(whole, "CAP_R = 0\n", "CAP_R = \n"), false},
        {"comment lines, CR LF, other keys", "# a\r\n; b\r\n\r\n" + replace_once(whole, "\n", "\r\nNAME = x\r\n"), true},
        {"a channel missing", replace_once(whole, "EMBLEM_B = 72\n", ""), false},
        {"a line without =", whole + "oops\n", false},
        {"a line without = in another section", whole + "[META]\noops\n", true},
        {"keys before any header are skipped", "CAP_R = 999\n" + whole, true},
        {"other section between two palette sections",
         replace_once(whole, "SHOES_R", "[OTHER]\nCAP_R = 1\n[PALETTE]\nSHOES_R"), true},
        {"channels under another section do not count", replace_once(whole, "SHOES_R", "[OTHER]\nSHOES_R"), false},
        {"lower-case header", replace_once(whole, "[PALETTE]", "[palette]"), false},
        {"past 65536 bytes", whole + std::string(65537 - whole.size(), '#'), false},
        {"empty", "", false},
    };
    for (const PresetCase& c : cases) {
        std::string colours[kColourParts];
        EXPECT_EQ(palette_preset_parse(c.text, colours), c.accepted) << c.what;
        // Without an output array the reader only judges the text, and it has to reach the same
        // verdict.
        EXPECT_EQ(palette_preset_parse(c.text, nullptr), c.accepted) << c.what;
    }
    std::string colours[kColourParts];
    ASSERT_TRUE(palette_preset_parse(replace_once(whole, "CAP_R = 0\n", "CAP_R = 255 ; bright\n"), colours));
    // Red 255 becomes ff while green and blue keep 1 and 2. The comment after the value is not
    // taken into it.
    EXPECT_EQ(colours[0], "ff0102");
    EXPECT_EQ(colours[7], "464748");
}

TEST(PalettePreset, FormatIsTheFileTextAndReadsBack) {
    // Parts 1 and 6 are left empty, which stands for the character's default colour. The preset
    // text has no way to say "default", so the formatter has to write real numbers for them.
    std::string colours[kColourParts] = {"0a0b0c", "", "ffffff", "000000", "123456", "abcdef", "", "010203"};
    const std::string text = palette_preset_format(colours, 2);
    // A find from the back that may only start at 0 is a test for the beginning of the text.
    // 0a0b0c gives 10, 11 and 12, and the empty SHIRT already shows its default red of 255.
    EXPECT_EQ(text.rfind("[PALETTE]\nCAP_R = 10\nCAP_G = 11\nCAP_B = 12\nSHIRT_R = 255\n", 0), 0u);
    EXPECT_NE(text.find("\nSHIRT_R = 255\nSHIRT_G = 255\nSHIRT_B = 0\n"), std::string::npos);  // Brusk's default
    // One header line and 8 * 3 = 24 channel lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    std::string back[kColourParts];
    ASSERT_TRUE(palette_preset_parse(text, back));
    std::string defaults[kColourParts];
    palette_defaults(2, defaults);
    // The round trip is not exact for empty parts: they come back as the default's hex value and
    // no longer as an empty string.
    for (int p = 0; p < kColourParts; ++p) EXPECT_EQ(back[p], colours[p].empty() ? defaults[p] : colours[p]) << p;
}

TEST(PalettePreset, DefaultsOfEachCharacterAndOutOfRange) {
    std::string d[kColourParts];
    palette_defaults(3, d);
    EXPECT_EQ(d[0], "ff0000");
    EXPECT_EQ(d[4], "ff8000");
    palette_defaults(2, d);
    EXPECT_EQ(d[7], "6040c0");
    // Character 9 does not exist, yet the call still fills in colours. The array is used again
    // without being cleared, so values left from character 2 would show up here.
    palette_defaults(9, d);
    EXPECT_EQ(d[1], "ff0000");
    EXPECT_EQ(d[6], "730600");
}

TEST(PalettePreset, NamesThatMakeSafeFileNames) {
    // An empty result means the name is refused. Spaces and tabs at the ends are trimmed. Windows
    // device names are refused in any case of letters, so Lpt5 fails, while COM0 and COM10 are not
    // reserved and pass. A final dot, path characters and bytes outside ASCII are refused, and 32
    // characters is the limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  My palette\t", "My palette"}, {"con", ""},   {"Lpt5", ""},      {"ends.", ""},
        {"COM0", "COM0"},                {"COM10", "COM10"}, {"a/b", ""}, {"a:b", ""},
        {std::string(32, 'x'), std::string(32, 'x')}, {std::string(33, 'x'), ""}, {"", ""},
        {"caf\xc3\xa9", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(preset_name_sanitize(name), expected) << name;
}

// Gives each test an empty data folder. The preset list and the menu state are shared by the whole
// process, so they are put back to a known start each time.
class PresetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        env_set("XDG_DATA_HOME", dir_.path().c_str());
        palette_preset_list().clear();
        menu_state_reset(menu_state());
        profile_ = PlayerProfile();
    }
    void TearDown() override {
        // The override set by pick() holds a pointer to this fixture, so it must be removed before
        // the fixture is destroyed.
        palette_preset_picker_override_for_test({});
        palette_preset_list().clear();
        env_unset("XDG_DATA_HOME");
    }
    std::string folder_file(const std::string& name) const { return "VORNAX-Rozu/palettes/" + name; }
    // Replaces the file dialog by a fixed answer and keeps the request, so that a test can check
    // its title, folder and default name. It stays in force until the next override. An empty path
    // with available set to true means the user cancelled.
    void pick(const std::string& path) {
        palette_preset_picker_override_for_test([this, path](const PresetPickRequest& r, bool* available) {
            last_request_ = r;
            *available = true;
            return path;
        });
    }

    TempDir dir_;
    PlayerProfile profile_;
    PresetPickRequest last_request_;
};

TEST_F(PresetFolder, ListHoldsTheBuiltInsThenTheFilesThatParse) {
    dir_.write(folder_file("Good.ini"), whole_preset());
    // A second CAP_R makes this file one the reader refuses.
    dir_.write(folder_file("Broken.ini"), whole_preset() + "CAP_R = 3\n");
    // About 20000 bytes is far below the reader's own limit of 65536, so this file is dropped by a
    // smaller limit on preset files.
    dir_.write(folder_file("Big.ini"), whole_preset() + std::string(20000, '#'));
    dir_.write(folder_file("notes.txt"), whole_preset());
    // Writing a file below it makes Sub.ini a folder: a name with the right ending is not enough
    // to be listed.
    dir_.write(folder_file("Sub.ini/x"), "");
    std::vector<PalettePreset> list;
    palette_preset_list_refresh(list);
    // Seven built-ins and the one good file, which is listed by its name without the ending.
    ASSERT_EQ(list.size(), 8u);
    const char* names[] = {"Original", "Pello", "Garro", "Brusk", "Dinnet", "Mint", "Midnight", "Good"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i].name, names[i]);
    // Original has empty colours, which means the character's defaults, so it suits every
    // character.
    EXPECT_EQ(list[0].colours[0], "");
    EXPECT_EQ(list[5].colours[1], "2ae4ad");
    EXPECT_EQ(list[5].colours[2], "183e68");
    EXPECT_EQ(list[5].colours[3], "ffffff");
    EXPECT_EQ(list[6].colours[2], "735bd1");
    EXPECT_EQ(list[7].colours[1], "0a0b0c");
}

TEST_F(PresetFolder, ListStopsAt128Entries) {
    // With the seven built-ins these would make 137 entries, so the limit cuts off files.
    for (int i = 0; i < 130; ++i) dir_.write(folder_file("p" + std::to_string(i) + ".ini"), whole_preset());
    std::vector<PalettePreset> list;
    palette_preset_list_refresh(list);
    EXPECT_EQ(list.size(), 128u);
}

TEST_F(PresetFolder, SaveWritesTheCharactersColoursAndSelectsIt) {
    MenuState& menu = menu_state();
    menu.color_character = 2;
    profile_.palettes[2][0] = "102030";
    std::snprintf(menu.preset_name, sizeof menu.preset_name, "%s", "Sunny");
    // Action 27 saves the colours of the chosen character under the name typed in the menu.
    ASSERT_TRUE(palette_preset_action(27, menu, profile_));
    EXPECT_STREQ(menu.status, "Preset saved.");
    // The other seven parts are empty here as in the profile, so the expected file has character
    // 2's defaults for them.
    std::string expected[kColourParts] = {"102030"};
    EXPECT_EQ(dir_.read(folder_file("Sunny.ini")), palette_preset_format(expected, 2));
    EXPECT_FALSE(dir_.exists(folder_file("Sunny.ini.tmp")));
    // The list is rebuilt after the save: seven built-ins and the new file make 8, and the new one
    // is selected at index 7.
    EXPECT_EQ(menu.preset_count, 8);
    EXPECT_EQ(menu.preset_index, 7);
    EXPECT_STREQ(menu.preset_display, "Sunny");

    for (const char* bad : {"con", "Lpt5", "x."}) {
        std::snprintf(menu.preset_name, sizeof menu.preset_name, "%s", bad);
        // The action returns true for a refused name as well. True means that the number belongs
        // to the presets page; the outcome is in the status.
        ASSERT_TRUE(palette_preset_action(27, menu, profile_));
        EXPECT_STREQ(menu.status, "Use a name of 1-32 characters without file-path symbols.") << bad;
    }
}

TEST_F(PresetFolder, ApplyOriginalThenExportWritesBrusksDefaults) {
    MenuState& menu = menu_state();
    menu.color_character = 2;
    for (std::string& part : profile_.palettes[2]) part = "123456";
    menu.preset_index = 0;
    // Action 28 applies the selected preset. Index 0 is Original, so all eight parts go back to
    // empty and the 123456 set above is gone.
    ASSERT_TRUE(palette_preset_action(28, menu, profile_));
    for (const std::string& part : profile_.palettes[2]) EXPECT_EQ(part, "");
    pick(dir_.file("out/brusk.ini"));
    ASSERT_TRUE(palette_preset_action(29, menu, profile_));
    EXPECT_TRUE(last_request_.save);
    EXPECT_EQ(last_request_.title, "Export a Kolvex color preset");
    EXPECT_EQ(last_request_.default_name, "My palette.ini");
    EXPECT_EQ(last_request_.folder, dir_.path() + "/zumelkolvex/palettes");
    EXPECT_STREQ(menu.status, "Could not export preset.");  // no such folder
    pick(dir_.file("brusk.ini"));
    ASSERT_TRUE(palette_preset_action(29, menu, profile_));
    EXPECT_STREQ(menu.status, "Preset exported.");
    const std::string text = dir_.read("brusk.ini");
    // The profile's parts are empty at this point, but the export writes the defaults as numbers:
    // character 2's emblem 6040c0 is 96, 64, 192.
    EXPECT_NE(text.find("EMBLEM_R = 96\nEMBLEM_G = 64\nEMBLEM_B = 192\n"), std::string::npos);
}

TEST_F(PresetFolder, ExportThenImportGivesTheSameColours) {
    MenuState& menu = menu_state();
    menu.color_character = 1;
    std::string colours[kColourParts] = {"010203", "a0b0c0", "", "ffffff", "000000", "7f7f7f", "fedcba", "00ff00"};
    for (int p = 0; p < kColourParts; ++p) profile_.palettes[1][p] = colours[p];
    // The override stays in place, so the export and the import below use the same file.
    pick(dir_.file("Shared Look.ini"));
    ASSERT_TRUE(palette_preset_action(29, menu, profile_));
    // The colours are cleared in between, so that the comparison can only pass with what the
    // import read.
    for (std::string& part : profile_.palettes[1]) part.clear();
    ASSERT_TRUE(palette_preset_action(26, menu, profile_));
    EXPECT_FALSE(last_request_.save);
    EXPECT_EQ(last_request_.title, "Import a ZUMELKolvex color preset");
    EXPECT_STREQ(menu.status, "Imported and saved. Esc returns to the color editor.");
    std::string defaults[kColourParts];
    palette_defaults(1, defaults);
    for (int p = 0; p < kColourParts; ++p)
        EXPECT_EQ(profile_.palettes[1][p], colours[p].empty() ? defaults[p] : colours[p]) << p;
    // The preset takes its name from the chosen file, and a copy goes into the preset folder, so
    // it is still there when the shared file is gone.
    EXPECT_STREQ(menu.preset_name, "Shared Look");
    EXPECT_TRUE(dir_.exists(folder_file("Shared Look.ini")));
}

TEST_F(PresetFolder, ImportRefusalsAndPickerOutcomes) {
    MenuState& menu = menu_state();
    dir_.write("big.ini", whole_preset() + std::string(20000, '#'));
    dir_.write("twice.ini", whole_preset() + "CAP_R = 1\n");
    for (const char* name : {"big.ini", "twice.ini", "missing.ini"}) {
        pick(dir_.file(name));
        // A known colour is set before each refused file; it has to survive, which shows that a
        // bad file changes nothing.
        profile_.palettes[0][0] = "abcdef";
        ASSERT_TRUE(palette_preset_action(26, menu, profile_));
        EXPECT_STREQ(menu.status, "Invalid preset: expected all 24 RGB channels in [PALETTE].") << name;
        EXPECT_EQ(profile_.palettes[0][0], "abcdef") << name;
    }
    menu_set_status("");
    pick("");  // cancelled
    ASSERT_TRUE(palette_preset_action(26, menu, profile_));
    EXPECT_STREQ(menu.status, "");
    // A picker that cannot be shown differs from a cancelled one: the cancelled one leaves the
    // status alone, this one reports it.
    palette_preset_picker_override_for_test([](const PresetPickRequest&, bool* available) {
        *available = false;
        return std::string();
    });
    ASSERT_TRUE(palette_preset_action(29, menu, profile_));
    EXPECT_STREQ(menu.status, "File picker unavailable.");
    // 30 is not one of the page's actions, so the call returns false and leaves it to the caller.
    EXPECT_FALSE(palette_preset_action(30, menu, profile_));
}

TEST_F(PresetFolder, ImportWithoutADataFolderStillTakesTheColours) {
    MenuState& menu = menu_state();
    dir_.write("ok.ini", whole_preset());
    pick(dir_.file("ok.ini"));
    palette_preset_list_refresh(menu);
    // HOME is copied into a string because the pointer from the environment need not outlive the
    // change below.
    const std::string saved_home = env_get("HOME") ? env_get("HOME") : "";
    // The data folder comes from XDG_DATA_HOME or else from HOME, so both have to go before there
    // is no place to save to.
    env_unset("XDG_DATA_HOME");
    env_unset("HOME");
    ASSERT_TRUE(palette_preset_action(26, menu, profile_));
    // Taking the colours and saving the preset file are separate steps. The second one fails here,
    // and the colours are kept all the same.
    EXPECT_STREQ(menu.status, "Imported colors; preset file could not be saved.");
    EXPECT_EQ(profile_.palettes[0][0], "000102");
    std::snprintf(menu.preset_name, sizeof menu.preset_name, "%s", "Fine");
    ASSERT_TRUE(palette_preset_action(27, menu, profile_));
    EXPECT_STREQ(menu.status, "Could not save preset.");
    // Later tests run in the same process and need HOME again; XDG_DATA_HOME is removed by
    // TearDown in any case.
    env_set("HOME", saved_home.c_str());
}

}  // namespace

// Player-colour recolouring: palette strings and their styles, the colour
// context's targets, the texel classification, and the recolouring of a bound
// target texture through the palette recolouring the served files use.
#include <cmath>
#include <string>

#include "render/texture/player_colors.h"
#include "tests/render/gx/gx_fixture.h"

namespace {

using namespace gxtest;

// Follows player colours from text to pixels: a palette string is split into eight parts, the
// parts and the character give a 64-bit style, and a texture listed as a target is recoloured when
// bound. The slot, character and targets given to player_color_set stay in force until the next
// call or player_color_reset, and the palettes come from environment variables set before that
// call. TearDown therefore resets the context, removes both variables and flushes the cache, so no
// recoloured copy reaches another test. Parsing, styles and texel classification need no context
// and use plain tests.
class PlayerColors : public GxTest {
protected:
    void SetUp() override {
        clear_texture_memory();
        texcache_flush();
        GxTest::SetUp();
    }
    void TearDown() override {
        player_color_reset();
        env_unset("VORNAX_PLAYER_PALETTES");
        env_unset("VORNAX_LOCAL_PALETTES");
        texcache_flush();
        GxTest::TearDown();
    }
};

// The text is a comma-separated list, and the index picks one item. An item counts only with seven
// colons and fields that are empty or six lower-case hex digits; otherwise its parts come back
// empty.
TEST(PlayerPalette, OnlyItemsOfEightWellFormedFieldsGiveColours) {
    struct Case {
        const char* text;
        int index;
        const char* part0;
        const char* part7;
    } cases[] = {
        {",ff0000:::::::", 1, "ff0000", ""},
        {",ff0000:::::::", 0, "", ""},
        {"::::::::,ff0000", 0, "", ""},          // nine fields
        {"ff0000::::::", 0, "", ""},             // seven fields
        {"FF0000:::::::", 0, "", ""},            // upper case
        {"ff000:::::::", 0, "", ""},             // five digits
        {"a:b", 3, "", ""},                      // no such item
        {"112233:::::::445566", 0, "112233", "445566"},
        {"112233:::::::445566", 16, "", ""},     // index above 15
    };
    for (const Case& c : cases) {
        std::string parts[8];
        player_color_parse(c.text, c.index, parts);
        EXPECT_EQ(parts[0], c.part0) << c.text << " #" << c.index;
        EXPECT_EQ(parts[7], c.part7) << c.text << " #" << c.index;
    }
    std::string longer(1025, ':');
    // Filled beforehand to show that refusing an overlong text clears the caller's parts instead
    // of leaving old colours in them.
    std::string parts[8] = {"x"};
    player_color_parse(longer.c_str(), 0, parts);
    EXPECT_EQ(parts[0], "");
}

TEST(PlayerPalette, TheStyleFollowsThePaletteAndTheCharacter) {
    std::string red[8] = {"ff0000"}, empty[8];
    // Style 0 is kept for "no colours", whatever the character.
    EXPECT_EQ(player_color_style(empty, 0), 0u);
    EXPECT_EQ(player_color_style(red, 1), player_color_style(red, 1));
    EXPECT_NE(player_color_style(red, 1), player_color_style(red, 2));
    // FNV-1a 64 over "ff0000:" and seven ":" with the low word xored with character + 1.
    u64 h = 0xcbf29ce484222325ull;
    // Each of the eight parts is followed by a colon, the last one too, hence eight colons after
    // the colour.
    for (char ch : std::string("ff0000::::::::")) {
        h ^= static_cast<u8>(ch);
        h *= 0x100000001b3ull;
    }
    // Character 2 gives 2 + 1 = 3. The added one lets character 0 change the hash as well.
    EXPECT_EQ(player_color_style(red, 2), h ^ 3u);
}

TEST_F(PlayerColors, TheSlotsPaletteComesFromThePlayerListElseTheLocalOneAndLongTargetListsAreDropped) {
    env_set("VORNAX_PLAYER_PALETTES", ",ff0000:::::::");
    PlayerColorTarget t[65];
    // Targets lie 64 bytes apart: 0, 64, 128 and so on. With a count of 2, address 64 is a target
    // and 128 is not.
    for (int i = 0; i < 65; ++i) t[i] = PlayerColorTarget{static_cast<u32>(i * 64), "body"};
    // Item 0 of the list is empty, and without colours the targets are not kept either.
    player_color_set(0, 0, t, 2);
    EXPECT_EQ(player_color_current_style(), 0u) << "slot 0 has no colours";
    EXPECT_EQ(player_color_target_count(), 0);
    player_color_set(1, 0, t, 2);
    EXPECT_NE(player_color_current_style(), 0u);
    EXPECT_EQ(player_color_target_count(), 2);
    const char* name = nullptr;
    EXPECT_EQ(player_color_style_for(64, &name), player_color_current_style());
    EXPECT_STREQ(name, "body");
    EXPECT_EQ(player_color_style_for(128, &name), 0u);
    // The whole list is dropped, not cut to a length that fits.
    player_color_set(1, 0, t, 65);
    EXPECT_EQ(player_color_target_count(), 0);
    env_unset("VORNAX_PLAYER_PALETTES");
    env_set("VORNAX_LOCAL_PALETTES", ",,00ff00:::::::");
    // Slot 5 with character 2: only item 2 of the local list has a colour, so a style here shows
    // that the character was the index.
    player_color_set(5, 2, t, 1);
    EXPECT_NE(player_color_current_style(), 0u) << "the local list is read at the character";
    player_color_reset();
    // Starts at 0, a valid slot, so the -1 below must have been written by the call.
    int slot = 0, character = 0;
    player_color_active(&slot, &character);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(player_color_current_style(), 0u);
}

// The result is one of the eight palette parts, 0 to 7, or -1 for a texel that keeps its colour.
// One colour can fall into different parts: 0xFFE02020 on character 3's "shell" is part 0 at (2,
// 2) and part 2 at (30, 10).
TEST(TexelPart, TheRulesClassifyByColourNameAndPosition) {
    struct Case {
        int character;
        const char* name;
        int x, y;
        u32 colour;
        int part;
    } cases[] = {
        {0, "cap", 0, 0, 0xFFE02020u, 0},     // red, character 0
        {0, "face", 0, 0, 0xFFF0B080u, 5},    // skin
        {0, "eye_l", 0, 0, 0xFF704830u, 6},   // eye: brown hair colour
        {0, "eye_l", 0, 0, 0xFF2020E0u, -1},
        {0, "body", 1, 28, 0xFF808080u, 5},   // bottom rows of the body: by column
        {0, "body", 10, 28, 0xFF808080u, 4},
        {0, "body", 30, 28, 0xFF808080u, 3},
        {0, "body", 10, 10, 0xFF2030E0u, 2},  // blue trousers
        {1, "body", 28, 16, 0xFF000000u, 4},
        {1, "hat", 0, 0, 0xFF20C020u, 0},
        {3, "skin", 0, 0, 0xFF20C020u, 1},
        {3, "eye", 0, 0, 0xFFFFFFFFu, -1},
        {3, "shell", 2, 2, 0xFFE02020u, 0},
        {3, "shell", 30, 10, 0xFFE02020u, 2},
        {2, "hat", 2, 2, 0xFFE0E0E0u, 7},
        {2, "hat", 20, 20, 0xFFE0E0E0u, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texel_part(c.character, c.name, c.x, c.y, 32, 32, c.colour), c.part)
            << c.character << " " << c.name << " " << std::hex << c.colour;
}

TEST_F(PlayerColors, ABoundTargetIsRecolouredBesideItsPlainCopyAndTransparentTexelsStay) {
    // 8 x 8 direct colour: red texels (the cap) with one transparent texel.
    for (int i = 0; i < 64; ++i) {
        // Both values are the same red; only the opaque bit 15 differs, so texel 9 shows whether
        // transparency alone protects it.
        const u16 c = i == 9 ? 0x001F : 0x801F;
        texture_image()[0x200 + 2 * i] = static_cast<u8>(c);
        texture_image()[0x201 + 2 * i] = static_cast<u8>(c >> 8);
    }
    const u32 tex = teximage(0x200, 0, 0, kTexDirect);
    cmd(0x2A, {tex});
    const u32* plain = gx_state().tex_pixels;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain[0], 0xFFFF0000u);
    env_set("VORNAX_PLAYER_PALETTES", "3366cc:::::::");
    // The address equals the texture's texel offset, which is how the bind finds its target. For
    // character 0, red on "cap" is part 0, the one colour the palette sets.
    const PlayerColorTarget target{0x200, "cap"};
    player_color_set(0, 0, &target, 1);
    // Binding 0 lets go of the plain copy, so the next bind looks the texture up under the new
    // context.
    cmd(0x2A, {0});
    cmd(0x2A, {tex});
    const u32* coloured = gx_state().tex_pixels;
    ASSERT_NE(coloured, nullptr);
    EXPECT_NE(coloured, plain) << "the recoloured copy is an entry of its own";
    // One shade: it is the group's anchor, so it becomes the target colour
    // itself, within the console's 5-bit rounding.
    const u32 w = coloured[0];
    EXPECT_EQ(w >> 24, 0xFFu);
    // A 5-bit step is about 255 / 31 = 8.2 of 255, so a tolerance of 9 allows one step of
    // rounding.
    EXPECT_NEAR(static_cast<int>((w >> 16) & 0xFF), 0x33, 9);
    EXPECT_NEAR(static_cast<int>((w >> 8) & 0xFF), 0x66, 9);
    EXPECT_NEAR(static_cast<int>(w & 0xFF), 0xcc, 9);
    EXPECT_EQ(coloured[9], plain[9]) << "a transparent texel is never changed";
    player_color_reset();
    cmd(0x2A, {0});
    cmd(0x2A, {tex});
    // The pointer is the same as at the start: the plain entry stayed in the cache while the
    // recoloured one was in use.
    EXPECT_EQ(gx_state().tex_pixels, plain) << "outside the context the plain copy is bound";
}

}  // namespace

// The served-file modifications as the game meets them: the hooks installed as
// the program installs them, the cartridge read through the virtual
// cartridge's own first read (which runs the file layer's patch pass), and the
// files read back through the served file table.
#include <gtest/gtest.h>

#include "hal/cartridge/orvelfs.h"
#include "served_fixture.h"
#include "tests/support/cartridge_fixture.h"

namespace {

using namespace served_test;

u32 word(const Bytes& b, std::size_t at) { return bmd_fixture::get32(b, at); }

Bytes rom(u32 offset, u32 length) {
    Bytes out(length);
    virtual_rom_read(offset, length, out.data());
    return out;
}

// The file as the game reads it: its served FAT span, unwrapped.
Bytes game_file(u32 id) {
    const Bytes pair = rom(FixtureCart::kFat + id * 8, 8);
    const Bytes stored = rom(word(pair, 0), word(pair, 4) - word(pair, 0));
    FileBytes out;
    EXPECT_TRUE(lz77_unwrap(stored.data(), stored.size(), out));
    return Bytes(out.data, out.data + out.size);
}

TEST(VirtualCartridge, ThePatchFilesColoursReachTheGameAndOtherFilesKeepTheirSpans) {
    TempDir root;
    FixtureCart cart;
    const Bytes pello = character_model("pello");
    cart.build({{"data/player/pello_model.bmd", pello},
                {"data/player/dinnet_model.bmd", lz77_tagged(dinnet_model())},
                {"data/stage/abc/abc.kcl", Bytes(64, 7)}});
    cart.write(root);
    const std::vector<u16> blue(16, 0x7C00);
    const Bytes patch = bmd_fixture::palm({{"data/player/pello_model.bmd", "pello_body_pl", blue}});
    root.write("palettes/pello-blue.pal", std::string(patch.begin(), patch.end()));
    env_set("VORNAX_ASSET_ROOT", root.path().c_str());
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    file_claims_hook = nullptr;
    file_content_hook = nullptr;
    file_id_map_hook = nullptr;
    served_files_install();
    ServedSettings s;
    s.palettes[0] = "pello-blue";
    served_files_reset_for_tests(&s);
    testing::internal::CaptureStderr();
    rom(0, 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[mods] PalettePello pello-blue: 1 of 1 record(s) apply to Pello"), std::string::npos) << log;

    // Pello's model is catalog file 0 here: a file the lookups must be able to name.
    const u32 pello_id = cart.id_of("data/player/pello_model.bmd"), dinnet_id = cart.id_of("data/player/dinnet_model.bmd"),
              kcl_id = cart.id_of("data/stage/abc/abc.kcl");
    EXPECT_EQ(pello_id, 0u);
    const Bytes served = game_file(pello_id);
    EXPECT_EQ(bmd_fixture::colours_of(served, "pello_body_pl"), blue);
    EXPECT_EQ(bmd_fixture::colours_of(served, "pello_eye_pl"), bmd_fixture::colours_of(pello, "pello_eye_pl"));
    EXPECT_EQ(bmd_fixture::colours_of(game_file(dinnet_id), "dinnet_all_16p_pl").size(), 256u)
        << "the wrapped model is served wrapped, with sixteen rows";
    const Bytes pair = rom(FixtureCart::kFat + kcl_id * 8, 8);
    EXPECT_EQ(word(pair, 0), cart.spans[kcl_id].first) << "a file no mod touches keeps its span";
    clear_hooks();
}

}  // namespace

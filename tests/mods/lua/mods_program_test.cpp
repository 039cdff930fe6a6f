// What a player sees of mods and packs in the real program's play log: the
// start-up's pack report and registry count, and each mod's load line, with a
// hostile pack and a hostile mod beside good ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_vornax.h"

namespace {

std::string play_log(const TempDir& root) {
    for (const std::string& f : list_files(root.path()))
        if (f.rfind("playlog/play_", 0) == 0) return root.read(f);
    return {};
}

TEST(ModsProgram, StartUpReportsPacksAndModsAndKeepsTheGoodOnes) {
    TempDir program, root, work;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01", 24);
    work.write("packs/a-good/pack.lua", "vornax.texture { target = '00000000000000aa', source = 'a.png' }\n");
    work.write("packs/a-good/a.png", png);
    work.write("packs/b-spins/pack.lua", "while true do pcall(function() while true do end end) end\n");
    work.write("packs/c-good/pack.lua", "vornax.texture { target = '00000000000000cc', source = 'c.png' }\n");
    work.write("packs/c-good/c.png", png);
    work.write("mods/enabled.txt", "fine.lua\nspins.lua\n");
    work.write("mods/fine.lua", "-- name: Fine\nx = 1\n");
    work.write("mods/spins.lua", "local s = ('a'):rep(100000)\nstring.find(s, '.-.-.-.-b')\n");
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    o.env["VORNAX_RESOURCE_PACKS"] = work.file("packs");
    o.env["VORNAX_MODS"] = work.file("mods");
    const VornaxRun run = run_vornax(o);
    EXPECT_FALSE(run.timed_out);
    const std::string log = play_log(root);
    EXPECT_NE(log.find("[resource-pack] rejected pack(s):\nb-spins: pack.lua exceeded its instruction budget\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[resource-pack] loaded a-good (0 characters, 1 textures)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[resource-pack] loaded c-good (0 characters, 1 textures)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[resource-pack] registry: 0 character(s), 2 texture replacement(s)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[mod:fine.lua] loaded\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[mod:spins.lua] disabled: mod exceeded its instruction budget\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[mods] spins.lua: mod exceeded its instruction budget\n"), std::string::npos) << log;
    // The selection is the player's: a failed mod stays selected.
    EXPECT_EQ(work.read("mods/enabled.txt"), "fine.lua\nspins.lua\n");
}

}  // namespace

// The minimap's read of a cartridge file: the LZ77 form decoded, damaged or
// out-of-range files refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "render/twod/minimap_panel.h"
#include "render/twod/twod_services.h"
#include "tests/render/twod/game_files.h"

namespace {

std::vector<u8> bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

using twodtest::mount_game_files;

// The minimap's map file is the en1 archive's member 1, as the cartridge holds it.
TEST(GameFileUnpack, DecodesLiteralsAndBackReferences) {
    std::vector<u8> file = {0x10, 0x20, 0x00, 0x00, 0x00};
    for (u8 c : bytes("abcdefgh")) file.push_back(c);
    for (u8 c : std::vector<u8>{0x80, 0xF0, 0x07}) file.push_back(c);
    for (u8 c : bytes("uvwxyz")) file.push_back(c);
    mount_game_files({{33793, file}});
    unsigned n = 0;
    u8* out = game_file_unpack(33793, &n);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(n, 32u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "abcdefghabcdefghabcdefghabuvwxyz");
    std::free(out);
}

TEST(GameFileUnpack, RefusesDamagedAndOutOfRangeFiles) {
    const std::vector<std::vector<u8>> cases = {
        {0x10, 0x20, 0x00, 0x00, 0x00, 'a', 'b'},             // ends before its size
        {0x10, 0x20, 0x00, 0x00, 0x80, 0xF0, 0x07},            // reaches before the output
        {0x11, 0x20, 0x00, 0x00, 0x00, 'a'},                   // another type
        {0x10, 0x10, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd'},    // under 32 bytes
        {0x10, 0x00, 0x00, 0x20, 0x00},                        // over 1 MiB
        {0x10, 0x20},                                          // no header
    };
    for (const auto& c : cases) {
        const u32 id = mount_game_files({}, &c);
        unsigned n = 99;
        EXPECT_EQ(game_file_unpack(id, &n), nullptr);
        EXPECT_EQ(n, 0u);
    }
    // A file the cartridge does not hold.
    mount_game_files({});
    unsigned n = 99;
    EXPECT_EQ(game_file_unpack(33794, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

}  // namespace

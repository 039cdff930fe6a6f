// The minimap's read of a cartridge file: the LZ77 form decoded, damaged or
// out-of-range files refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "render/twod/minimap_panel.h"
#include "render/twod/twod_services.h"

// The cartridge's file store, as these tests fill it.
// Files by id first; any other id reads g_file while g_have is set.
std::map<u32, std::vector<u8>> g_files;
namespace {
std::vector<u8> g_file;
bool g_have = false;
}  // namespace
const u8* cartridge_file_bytes(u32 id, u32* size) {
    const auto it = g_files.find(id);
    if (it != g_files.end()) {
        *size = static_cast<u32>(it->second.size());
        return it->second.data();
    }
    *size = static_cast<u32>(g_file.size());
    return g_have ? g_file.data() : nullptr;
}

namespace {

std::vector<u8> bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

TEST(GameFileUnpack, DecodesLiteralsAndBackReferences) {
    g_file = {0x10, 0x20, 0x00, 0x00, 0x00};
    for (u8 c : bytes("abcdefgh")) g_file.push_back(c);
    for (u8 c : std::vector<u8>{0x80, 0xF0, 0x07}) g_file.push_back(c);
    for (u8 c : bytes("uvwxyz")) g_file.push_back(c);
    g_have = true;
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
    g_have = true;
    for (const auto& c : cases) {
        g_file = c;
        unsigned n = 99;
        EXPECT_EQ(game_file_unpack(1, &n), nullptr);
        EXPECT_EQ(n, 0u);
    }
    g_have = false;
    unsigned n = 99;
    EXPECT_EQ(game_file_unpack(1, &n), nullptr);
}

}  // namespace

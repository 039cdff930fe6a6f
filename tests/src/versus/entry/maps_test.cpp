// The versus entry's preloaded maps on a fixture cartridge: a compressed map
// file kept in a game heap block is decoded by the graph callback into the sub
// BG2 map at the vertical blank and its block given back; an absent file
// gives no block and one line; a stream that claims more than the map's room
// writes nothing. Each case in a child (the cartridge is process-wide).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "hosting/p32.h"
#include "src/framework/heap.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "platform/low_stack.h"
#include "tests/support/game_heap.h"
#include "tests/support/thread_child.h"

namespace vs_maps {

using ::testing::HasSubstr;

constexpr u32 kHeapBytes = 256 * 1024;
constexpr u32 kMapBytes = 2048;
constexpr u32 kAbsent = 0x7123;

Bytes map_bytes() {
    Bytes m(kMapBytes);
    for (u32 i = 0; i < kMapBytes; ++i) m[i] = static_cast<u8>((i * 7 + i / 64) & 0xFF);
    return m;
}

// A stream whose header claims 4 MiB, more than any VRAM range holds.
Bytes overlong() {
    Bytes s = lz77_compress(Bytes(16, 0xAB));
    const u32 claim = 0x00400000u;
    s[1] = claim & 0xFF;
    s[2] = (claim >> 8) & 0xFF;
    s[3] = (claim >> 16) & 0xFF;
    return s;
}

struct MapRecord {
    u32 block, absent;
    u32 free_before, free_after_load, free_after_decode;
    bool decoded, untouched;
    u32 map_id, bad_id;
};

void run_case(MapRecord& r) {
    if (!child_registers_ready()) std::_Exit(5);
    static TempDir root;
    static FixtureCart cart;
    cart.build({{"BUILDTIME", Bytes(40, '0')}, {"data/map.lz", lz77_compress(map_bytes())}, {"data/bad.lz", overlong()}});
    mount_fixture_cart(cart, root);
    r.map_id = cart.id_of("data/map.lz");
    r.bad_id = cart.id_of("data/bad.lz");
    Heap* heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
    if (!heap) std::_Exit(3);
    VsSetupDisplay();
    // The callback sets the sub BG2 screen base from its mode first.
    dScEntry_c::graphCallback_c& cb = vs_graph_callback();
    VsGraphBind(&cb, nullptr, 6);
    cb.GraphCallback2();
    u8* map = p32_widen<u8>(G2S::GetBG2ScrPtr());
    std::memset(map, 0x5A, kMapBytes);
    r.free_before = heap_total_free(heap);
    r.block = vs_preload_map(r.map_id);
    r.free_after_load = heap_total_free(heap);
    VsGraphQueueMap(&cb, p32_widen<const void>(r.block));
    cb.GraphCallback2();
    const Bytes want = map_bytes();
    r.decoded = std::memcmp(map, want.data(), kMapBytes) == 0 && !cb.queuedMap && p32_widen<u8>(G2S::GetBG2ScrPtr()) == map;
    r.free_after_decode = heap_total_free(heap);
    r.absent = vs_preload_map(kAbsent);
    std::memset(map, 0x5A, kMapBytes);
    const u32 bad = vs_preload_map(r.bad_id);
    if (!bad) std::_Exit(4);
    vs_uncompress_map(bad, G2S::GetBG2ScrPtr());
    vs_free_map(bad);
    r.untouched = map[0] == 0x5A && map[kMapBytes - 1] == 0x5A;
}

TEST(VsEntryMaps, APreloadedMapIsDecodedAtTheVerticalBlankAndItsBlockGivenBack) {
    MapRecord r{};
    const ChildRun run = run_in_child({}, r, [](MapRecord& rec) {
        // The file system's requests lie on the stack: game code runs low.
        run_on_low_stack(256 * 1024, [](void* p) { return run_case(*static_cast<MapRecord*>(p)), 0; }, &rec);
    });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_NE(r.block, 0u);
    EXPECT_LT(r.free_after_load, r.free_before) << "the stream lies in a game heap block";
    EXPECT_TRUE(r.decoded) << "the sub BG2 map holds the file's map";
    EXPECT_EQ(r.free_after_decode, r.free_before) << "the callback gave the block back";
    EXPECT_EQ(r.absent, 0u);
    EXPECT_THAT(run.err, HasSubstr("[vs] map file 0x7123 is not on the cartridge; not shown\n"));
    EXPECT_TRUE(r.untouched) << "an overlong stream writes nothing";
    EXPECT_THAT(run.err, HasSubstr("more than the"));
}

}  // namespace vs_maps

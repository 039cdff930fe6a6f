// Overlay 0 at the game's sizes: the relinked path-pointer table as the handle
// table's builder reads it, and the boot step that relinks it and builds the
// handle table from it on a fixture cartridge that has some of the paths.
#include <set>

#include "hal/boot/boot_os.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/handle_table.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/framework/heap.h"
#include "tests/hosting/modules/members/members_fixture.h"
#include "tests/support/cartridge_fixture.h"

namespace {

constexpr u32 kPaths = 2058;
constexpr u32 kBlockBytes = 77784;

// After the fill every word is a console address inside the path-name block; the
// reader refuses such a word with a line.
TEST(Overlay0, BeforeTheRelinkTheTableHoldsConsoleAddresses) {
    apply_members_set();
    for (u32 n = 0; n < kPaths; ++n) {
        const u32 w = word_at(data_ov000_020bd4b8 + 4 * n);
        ASSERT_GE(w, 0x020aa4e0u) << n;
        ASSERT_LT(w, 0x020bd4b8u) << n;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ov0_asset_path(7), nullptr);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("[boot] ov0 path table: handle 7 holds 0x"), std::string::npos) << line;
    EXPECT_NE(line.find(", not a path of the path-name block at "), std::string::npos) << line;
}

// After the relink every word is the host address of its path: pairwise
// different, 4-aligned, one at the block's first byte, the highest 72 bytes
// below its end; a second relink changes nothing; the relink writes nothing
// but the table.
TEST(Overlay0, TheRelinkPointsEveryHandleAtItsPath) {
    apply_members_set();
    const std::vector<u8> block_before(port_ov000_gap_020aa4e0, port_ov000_gap_020aa4e0 + kBlockBytes);
    relink_ov000();
    EXPECT_EQ(std::vector<u8>(port_ov000_gap_020aa4e0, port_ov000_gap_020aa4e0 + kBlockBytes), block_before);
    const u32 block = host(port_ov000_gap_020aa4e0);
    std::set<u32> words;
    for (u32 n = 0; n < kPaths; ++n) {
        const u32 w = word_at(data_ov000_020bd4b8 + 4 * n);
        ASSERT_GE(w, block);
        ASSERT_LT(w - block, kBlockBytes);
        EXPECT_EQ(w % 4, block % 4);
        words.insert(w);
        const char* path = ov0_asset_path(n);
        ASSERT_NE(path, nullptr) << n;
        EXPECT_EQ(path, reinterpret_cast<const char*>(port_ov000_gap_020aa4e0 + (w - block)));
        EXPECT_EQ(std::string(path), members_set().paths[n]);
    }
    EXPECT_EQ(words.size(), kPaths);
    EXPECT_EQ(*words.begin(), block);
    EXPECT_EQ(*words.rbegin(), block + kBlockBytes - 72);
    EXPECT_EQ(ov0_asset_path(kPaths), nullptr);  // no handle past the table

    const std::vector<u8> table(data_ov000_020bd4b8, data_ov000_020bd4b8 + 4 * kPaths);
    relink_ov000();
    EXPECT_EQ(std::vector<u8>(data_ov000_020bd4b8, data_ov000_020bd4b8 + 4 * kPaths), table);
}

int call(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

// The boot step relinks the table and builds the handle table from it: a handle
// whose path the cartridge has gets that file's id, the others 0.
TEST(Overlay0, TheHandleTableIsBuiltFromTheRelinkedTable) {
    ASSERT_TRUE(io_init());
    static Heap* const heap = [] {
        constexpr u32 kBytes = 4u << 20;
        void* block = low_alloc(kBytes, 32);
        return block ? static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes)) : nullptr;
    }();
    ASSERT_NE(heap, nullptr);
    Memory::defaultHeapPtr() = heap;

    const std::vector<std::string>& paths = members_set().paths;
    const u32 present[] = {0, 1, 2, 700, 1029, kPaths - 1};
    // File id 0 is a file of the root folder, which no handle names.
    std::vector<CartFile> files{{"BUILDTIME", pattern_bytes(40, 9)}};
    for (u32 n : present) files.push_back({paths[n].substr(1), pattern_bytes(64 + n, n)});
    FixtureCart cart;
    cart.build(files);
    TempDir root;
    cart.write(root);
    env_set("VORNAX_ASSET_ROOT", root.path().c_str());
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    card_reset_for_tests();

    apply_members_set();  // the table holds console addresses until the boot step
    const std::function<void()> body = [] {
        card_rom_init();
        orvelfs_boot();
        boot_worker_ov000();
    };
    testing::internal::CaptureStderr();
    run_on_low_stack(256 * 1024, call, const_cast<std::function<void()>*>(&body));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ov0_handle_table_count, kPaths) << log;
    EXPECT_NE(log.find("[boot] ov0 handle table: 2058 entries at "), std::string::npos) << log;
    EXPECT_EQ(log.find("not a path of the path-name block"), std::string::npos) << log;
    std::set<u32> listed(std::begin(present), std::end(present));
    for (u32 n = 0; n < kPaths; ++n) {
        const u32 want = listed.count(n) ? cart.id_of(paths[n].substr(1)) : 0;
        ASSERT_EQ(ov0_handle_table[n], want) << "handle " << n << "\n" << log;
    }
    for (u32 n : present) EXPECT_NE(ov0_handle_table[n], 0) << n;
    EXPECT_EQ(handle_to_file_id(700), cart.id_of(paths[700].substr(1)));
    fs_archive_slots_unload_all();
}

}  // namespace

// Loading a collision file from a fixture cartridge through its shared file
// pointer: the first reference is checked and relocated in place (a packed file
// too) and answers queries; a damaged file is refused with one line naming it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/heap.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/run_vornax.h"

namespace {

// Each test runs its body through run_low, so the file pointer and query objects it keeps as
// locals sit on a low stack. The suite setup builds one cartridge holding the same scene plain,
// packed and damaged, and keeps the unrelocated bytes in `good` as the reference for loaded data.
// A body loads through SharedFilePtr, compares the leading words with `good`, and pairs each
// successful load with a release. The function object is passed by address, so it must stay alive
// until the call returns.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

class LoadKcl : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        // The static initialiser builds the 4 MiB heap once per process, even if the suite setup
        // runs again.
        static Heap* const heap = [] {
            constexpr u32 kBytes = 4u << 20;
            void* block = low_alloc(kBytes, 32);
            return static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes));
        }();
        ASSERT_NE(heap, nullptr);
        Memory::defaultHeapPtr() = heap;
        good = new Bytes(kcl_fixture::build(kcl_fixture::test_scene()));
        // The damage goes into a copy, since `good` must stay intact for the other cartridge
        // entries and the later comparisons.
        Bytes bad = *good;
        const u32 past = u32(bad.size()) * 2;
        std::memcpy(&bad[12], &past, 4);  // the octree offset leaves the file
        root = new TempDir;
        cart = new FixtureCart;
        Bytes stamp(40, 'x');
        cart->build({{"BUILDTIME", stamp},
                     {"stage/level.kcl", *good},
                     {"stage/packed.kcl", lz77_tagged(*good)},
                     {"stage/broken.kcl", bad}});
        mount_fixture_cart(*cart, *root);
    }
    static void TearDownTestSuite() {
        delete cart;
        delete root;
        delete good;
        // The environment outlives the suite, so the variable is cleared for whatever runs next in
        // this process.
        env_unset("VORNAX_ASSET_ROOT");
    }
    static inline TempDir* root = nullptr;
    static inline FixtureCart* cart = nullptr;
    static inline Bytes* good = nullptr;
};

TEST_F(LoadKcl, TheFirstReferenceIsRelocatedAndAnswersQueries) {
    for (const char* path : {"stage/level.kcl", "stage/packed.kcl"}) {
        run_low([&] {
            SharedFilePtr file{u16(cart->id_of(path)), 0, 0, nullptr};
            void* data = SharedFilePtr::LoadKCL(&file);
            // A failed ASSERT inside the lambda returns from the lambda only, so the loop still
            // tries the next path.
            ASSERT_NE(data, nullptr) << path;
            u32 words[4], stored[4];
            std::memcpy(words, data, 16);
            std::memcpy(stored, good->data(), 16);
            const u32 base = p32_narrow(data);
            // Relocation turns each of the first four words from an offset into an address by
            // adding the block's base: an offset of 0x40 in a block at 0x02000000 would become
            // 0x02000040. The packed file must give the same words as the plain one.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(words[i], stored[i] + base) << path << " word " << i;
            collision_world_reset_for_tests();
            // Static, so both passes reuse one mesh and SetFile has to point it at the new data.
            static dBgW_Kc mesh;
            dBgW_Kc::SetFile(&mesh, static_cast<const KclFile*>(data), nullptr);
            dBgW::Register(&mesh, nullptr);
            dBgCh_Gnd g;
            // Coordinates carry 12 fraction bits: 5 << 12 is 20480, five units above the floor at
            // height 0.
            const Vec3 p{8 << 12, 5 << 12, 8 << 12};
            dBgCh_Gnd::SetPos(&g, &p, nullptr);
            EXPECT_EQ(dBgCh_Gnd::Check(&g), 1u) << path;
            EXPECT_EQ(g.height, 0) << path;
            // The world is emptied before the release, because the registered mesh still refers to
            // the file's data.
            collision_world_reset_for_tests();
            SharedFilePtr::Release(&file);
            EXPECT_EQ(file.data.get(), nullptr) << path;
        });
    }
}

TEST_F(LoadKcl, ADamagedFileIsRefusedWithALine) {
    run_low([&] {
        const u16 id = u16(cart->id_of("stage/broken.kcl"));
        SharedFilePtr file{id, 0, 0, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(SharedFilePtr::LoadKCL(&file), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        char want[64];
        std::snprintf(want, sizeof want, "[kcl] file id %#x refused: ", id);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // output begins with the refusal and nothing precedes it.
        EXPECT_EQ(err.rfind(want, 0), 0u) << err;
        EXPECT_NE(err.find("an array offset lies past the end\n"), std::string::npos) << err;
        EXPECT_EQ(file.data.get(), nullptr);
        // A refused load takes no reference, so there is nothing to release here.
        EXPECT_EQ(file.ref_count, 0);
    });
}

TEST_F(LoadKcl, ALaterReferenceSharesTheRelocatedData) {
    run_low([&] {
        SharedFilePtr file{u16(cart->id_of("stage/level.kcl")), 0, 0, nullptr};
        void* first = SharedFilePtr::LoadKCL(&file);
        ASSERT_NE(first, nullptr);
        // Both loads return the same block, so the words are copied out now; reading them through
        // `first` later would compare the block with itself.
        u32 after_first[4];
        std::memcpy(after_first, first, 16);
        void* second = SharedFilePtr::LoadKCL(&file);
        EXPECT_EQ(second, first);
        EXPECT_EQ(file.ref_count, 2);
        u32 after_second[4];
        std::memcpy(after_second, second, 16);
        const u32 base = p32_narrow(first);
        u32 stored[4];
        std::memcpy(stored, good->data(), 16);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(after_second[i], after_first[i]) << "word " << i;
            // A second relocation would give stored + 2 * base, which this check rules out.
            EXPECT_EQ(after_second[i], stored[i] + base) << "word " << i;
        }
        // The data lives until the last reference is released.
        SharedFilePtr::Release(&file);
        EXPECT_EQ(file.data.get(), first);
        SharedFilePtr::Release(&file);
        EXPECT_EQ(file.data.get(), nullptr);
        EXPECT_EQ(file.ref_count, 0);
    });
}

}  // namespace

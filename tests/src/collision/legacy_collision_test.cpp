// The legacy boot's stand-alone collision over a fixture cartridge whose handle
// 0x795 names a collision file: the mesh is the host's own, the load sets it
// up from the file and enters it in the world, owned by the player only when
// the snap is faked; a handle naming a damaged file loads nothing. Each test
// mounts its cartridge in a process of its own, so that no other test finds
// the file system as it left it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "src/game_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/kcl_builder.h"

namespace {

void on_low_stack(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

constexpr unsigned kLegacyHandle = 0x795;

// `path` is the file handle 0x795 names.
void mount(const char* path) {
        io_init();
        static Heap* const heap = [] {
            constexpr u32 kBytes = 4u << 20;
            void* block = low_alloc(kBytes, 32);
            return static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes));
        }();
        Memory::defaultHeapPtr() = heap;
        static const Bytes good = kcl_fixture::build(kcl_fixture::test_scene());
        Bytes bad = good;
        const u32 past = u32(bad.size()) * 2;
        std::memcpy(&bad[12], &past, 4);  // the octree offset leaves the file
        static TempDir root;
        static FixtureCart cart;
        cart = FixtureCart{};
        cart.build({{"BUILDTIME", Bytes(40, 'x')}, {"stage/legacy.kcl", good}, {"stage/broken.kcl", bad}});
        cart.handles.assign(kLegacyHandle + 1, 0);
        cart.handles[kLegacyHandle] = std::uint16_t(cart.id_of(path));
        mount_fixture_cart(cart, root, HandleTable::FromCart);
        collision_world_reset_for_tests();
}

TEST(LegacyCollision, TheFileSetsUpTheHostsMeshAndEntersItInTheWorld) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        mount("stage/legacy.kcl");
        auto* player = static_cast<dActor_c*>(low_alloc(sizeof(dActor_c), 16));
        std::memset(static_cast<void*>(player), 0, sizeof(dActor_c));
        player->serialId = 9;
        for (bool fake_snap : {false, true}) {
            on_low_stack([&] {
                auto* mesh = static_cast<dBgW_Kc*>(legacy_collision_mesh());
                c.expect(mesh != nullptr && legacy_collision_mesh() == mesh, "one mesh");
                c.expect(legacy_collision_load(player, fake_snap), "the file loads");
                c.expect(dBgW::IsRegistered(mesh), "the mesh is in the world");
                c.expect(mesh->owner.get() == (fake_snap ? player : nullptr), "its owner");
                // The floor of the scene answers a ground query.
                dBgCh_Gnd g;
                const Vec3 above{4 * 4096, 3 * 4096, 4 * 4096};
                dBgCh_Gnd::SetPos(&g, &above, nullptr);
                c.eq(dBgCh_Gnd::Check(&g), 1u, "the floor is hit");
                c.eq(g.height, 0, "at its height");
            });
        }
    });
}

TEST(LegacyCollision, ADamagedFileLoadsNothing) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        mount("stage/broken.kcl");
        on_low_stack([&] {
            StderrCapture err;
            c.expect(!legacy_collision_load(nullptr, false), "refused");
            c.contains(err.text(), "[kcl] file id", "the refusal's line");
            c.expect(!dBgW::IsRegistered(static_cast<dBgW*>(legacy_collision_mesh())), "nothing registered");
        });
    });
}

}  // namespace

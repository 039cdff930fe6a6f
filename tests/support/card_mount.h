// Puts a fixture cartridge where the program looks for its game
// (VORNAX_ASSET_ROOT) and starts the card and the cartridge file system from it
// afresh, on a low stack as the game's code runs; their start-up lines are
// swallowed. With HandleTable::FromCart the cartridge's handles become the
// first overlay's handle table (in low memory, as the game's table is).
#pragma once

#include <cstring>
#include <functional>
#include <list>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/run_vornax.h"

#include <gtest/gtest.h>

enum class HandleTable { Keep, FromCart };

inline void mount_fixture_cart(const FixtureCart& cart, const TempDir& root, HandleTable table = HandleTable::Keep) {
    cart.write(root);
    env_set("VORNAX_ASSET_ROOT", root.path().c_str());
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    card_reset_for_tests();
    if (table == HandleTable::FromCart) {
        u16* handles = static_cast<u16*>(low_alloc(cart.handles.size() * 2, 4));
        std::memcpy(handles, cart.handles.data(), cart.handles.size() * 2);
        ov0_handle_table = handles;
        ov0_handle_table_count = u32(cart.handles.size());
    }
    testing::internal::CaptureStderr();
    run_on_low_stack(
        256 * 1024,
        [](void*) {
            card_rom_init();
            orvelfs_boot();
            return 0;
        },
        nullptr);
    testing::internal::GetCapturedStderr();
}

// A test world's cartridge: built from `files`, finished by `prepare` (the
// handles the build leaves empty), and mounted in a folder of its own after
// the I/O start. The cartridge and its folder last until the process ends
// (the folder is removed then); the world keeps the pointer.
inline FixtureCart* mount_world_cart(const std::vector<CartFile>& files, HandleTable table = HandleTable::Keep,
                                     const std::function<void(FixtureCart&)>& prepare = {}) {
    static std::list<TempDir> roots;
    io_init();
    auto* cart = new FixtureCart;
    cart->build(files);
    if (prepare) prepare(*cart);
    mount_fixture_cart(*cart, roots.emplace_back(), table);
    return cart;
}

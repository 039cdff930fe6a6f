/*
 * Sets up the console registers and one default heap for the process, points the file system at a
 * test's folder, and carries a std::function onto the low stack through a plain function pointer.
 */
#include "cart_support.h"

#include <gtest/gtest.h>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/heap.h"

// The loads allocate from the default heap: a heap of its own over a block of
// the low arena serves these tests.
void console_up() {
    static const bool up = io_init();
    ASSERT_TRUE(up);
    static Heap* const heap = [] {
        constexpr u32 kBytes = 8u << 20;
        void* block = low_alloc(kBytes, 32);
        return block ? static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes)) : nullptr;
    }();
    ASSERT_NE(heap, nullptr);
    // Assigned on every call, while the heap itself is made once and lives until the process ends.
    Memory::defaultHeapPtr() = heap;
}

void use_root(const TempDir& root) {
    console_up();
    env_set("VORNAX_ASSET_ROOT", root.path().c_str());
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    card_reset_for_tests();
    cartridge_file_bytes_reset_for_tests();
}

namespace {
// Gets the std::function back from the untyped pointer run_low passes in.
int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
}  // namespace

void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

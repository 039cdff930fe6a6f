#include "cart_support.h"

#include <gtest/gtest.h>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "hal/memory/game_heap.h"

// The game heap is not part of these tests: blocks come from the low arena.
namespace Memory {
__attribute__((weak)) void* AllocFromHeap(u32 size, s32, Heap*) { return low_alloc(size ? size : 1, 32); }
__attribute__((weak)) void FreeToHeap(void* block, Heap*) { low_free(block); }
}  // namespace Memory

void console_up() {
    static const bool up = io_init();
    ASSERT_TRUE(up);
}

void use_root(const TempDir& root) {
    console_up();
    env_set("VORNAX_ASSET_ROOT", root.path().c_str());
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    card_reset_for_tests();
}

namespace {
int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
}  // namespace

void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

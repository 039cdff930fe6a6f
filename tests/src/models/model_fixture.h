// What the model tests share: a default heap of their own, the seated model
// tables, the console's registers and texture memory, and the synthetic files
// copied into heap blocks and checked as a load would.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hal/boot/boot_services.h"
#include "hosting/framework/framework_tables.h"
#include "hosting/static_init.h"
#include "platform/fixed_memory.h"
#include "qvo/io/io.h"
#include "hal/memory/memory_helper_services.h"
#include "hosting/entries/entries_services.h"
#include "render/gx/gx.h"
#include "render/gx/gx_engine.h"
#include "render/texture/texture_cache.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "tests/support/synthetic_model.h"

namespace modeltest {

// Gives each model test a newly built heap and a reset drawing state, and turns file bytes into
// blocks the model code will accept. heap_copy puts the bytes into the default heap, notes their
// size and remembers the block in files; load_bmd and load_bca then check and relocate that copy.
// TearDown drops what the file tables know of each remembered address, since the next test's heap
// is built in the same region and can hand that address out again.
inline constexpr u32 kHeapBytes = 4u << 20;

inline u8* heap_region() {
    static u8* region = static_cast<u8*>(low_map(kHeapBytes));
    return region;
}

inline void ensure_texture_memory() {
    static bool done = [] {
        io_init();
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) {
            EXPECT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        return true;
    }();
    (void)done;
}

class ModelTest : public ::testing::Test {
protected:
    Heap* heap = nullptr;
    std::vector<void*> files;
    void SetUp() override {
        ASSERT_NE(heap_region(), nullptr);
        ensure_texture_memory();
        std::memset(reinterpret_cast<void*>(std::uintptr_t{kTexImageWindow}), 0, 0xA0000);
        // Emptied before the heap is built, so no link to an earlier test's heap, whose header lay
        // in this same region, is left in the list.
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        heap = ExpandingHeap::CreateInPlace(heap_region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        heap->MakeCurrent();
        model_seats_install();
        model_dispatch_tables_install();
        seat_model_anim_tables();
        ReleaseSceneFileList();
        InitTexVramAllocators(0x80000, 0x18000);
        model_upload_flag() = 1;
        // The texture window was zeroed above, so textures decoded from its earlier contents must
        // go too.
        texcache_flush();
        gx_reset();
        // The camera 8 units back along z, looking down -z.
        s32* camera = game_camera_matrix();
        // Four rows of three with 4096 as 1.0; the last row is the translation, which puts the
        // model's origin at z = -8.
        const s32 view[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, -8 * 4096};
        std::memcpy(camera, view, sizeof view);
    }
    void TearDown() override {
        for (void* f : files) {
            model_file_forget(f);
            bca_forget(f);
            btp_forget(f);
            file_extent_forget(f);
        }
        ReleaseSceneFileList();
        gx_reset();
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = nullptr;
    }
    // A copy of `bytes` in a block of the default heap, noted with its size.
    void* heap_copy(const std::vector<u8>& bytes) {
        // A null heap means the default one, hence MakeCurrent in SetUp. The fixture does not free
        // the block; the next SetUp builds over it.
        void* block = Memory::AllocFromHeap(u32(bytes.size()), 4, nullptr);
        EXPECT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        file_extent_note(block, u32(bytes.size()));
        files.push_back(block);
        return block;
    }
    void* load_bmd(const std::vector<u8>& bytes) {
        void* file = heap_copy(bytes);
        EXPECT_TRUE(bmd_relocate_checked(file, u32(bytes.size()), "the synthetic model"));
        return file;
    }
    void* load_bca(const std::vector<u8>& bytes) {
        void* file = heap_copy(bytes);
        EXPECT_TRUE(bca_relocate_checked(file, u32(bytes.size()), "the synthetic animation"));
        return file;
    }
};

}  // namespace modeltest

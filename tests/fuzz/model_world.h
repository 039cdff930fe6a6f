// What the model and animation harnesses share: a room whose last bytes hold
// the input, on a word boundary right before an inaccessible page with the
// bytes around it poisoned (so a read past the file shows), and a game heap
// with the model seats (in the image's class tables) and the synthetic
// model's file checked in it.
#pragma once

#include <cstdint>
#include <cstring>

#include "hosting/static_init.h"
#include "platform/fixed_memory.h"
#include "platform/sanitizers.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/image_tables.h"
#include "tests/support/synthetic_model.h"

template <std::size_t Room> struct FuzzModelWorld {
    static constexpr std::size_t kRoom = Room;
    u8* room = nullptr;  // kRoom bytes, then an inaccessible page
    void* model_file = nullptr;
    FuzzModelWorld() {
        fuzz_console_up();
        const std::size_t page = page_size();
        room = static_cast<u8*>(low_map(kRoom + page));
        if (!room || !mem_protect(room + kRoom, page, MemProt::None)) fuzz_finding("no guarded room");
        void* heap_block = low_map(8u << 20);
        Heap* heap = ExpandingHeap::CreateInPlace(heap_block, 8u << 20);
        if (!heap) fuzz_finding("no heap");
        heap->MakeCurrent();
        mount_image_tables();
        model_seats_install();
        model_dispatch_tables_install();
        const synthetic_model::Bytes bmd = synthetic_model::bmd();
        model_file = Memory::AllocFromHeap(u32(bmd.size()), 4, nullptr);
        std::memcpy(model_file, bmd.data(), bmd.size());
        if (!bmd_relocate_checked(model_file, u32(bmd.size()), "the synthetic model")) fuzz_finding("seed model");
    }
    // The input's bytes at the room's end; the file's address.
    u8* place(const std::uint8_t* data, std::size_t size) {
        u8* at = room + kRoom - ((size + 3) & ~std::size_t{3});
#if VORNAX_ASAN
        ASAN_UNPOISON_MEMORY_REGION(room, kRoom);
#endif
        std::memcpy(at, data, size);
#if VORNAX_ASAN
        ASAN_POISON_MEMORY_REGION(room, std::size_t(at - room));
        ASAN_POISON_MEMORY_REGION(at + size, std::size_t(room + kRoom - (at + size)));
#endif
        return at;
    }
};

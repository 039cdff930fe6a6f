// The title engine's allocation hooks over a bump pool of static storage, which
// lies below 4 GiB in this program as the engine's 32-bit record fields need.
// install() empties the pool and sets both hooks; nothing is ever freed.
#pragma once

#include <cstddef>

#include "src/title/engine.h"

template <std::size_t Bytes> class TitleBumpPool {
public:
    static void install() {
        used_ = 0;
        title::Engine::SetAllocHook(&alloc);
        title::Engine::SetFreeHook(&release);
    }

private:
    static void* alloc(u32 size) {
        size = (size + 7) & ~7u;
        if (used_ + size > Bytes) return nullptr;
        void* p = storage_ + used_;
        used_ += size;
        return p;
    }
    static void release(void*) {}

    alignas(16) static inline u8 storage_[Bytes];
    static inline u32 used_ = 0;
};

// The five interpolation pictures, all allocated or none.
#include "host/frame/world/interp_buffers.h"

#include <cstdlib>

namespace {

constexpr std::size_t kBufferBytes = 1368u * 768u * 4u;
void* g_buffers[5] = {};

}  // namespace

bool interp_buffers_allocate() {
    // Slot 0 alone can stand for all five, because a failed allocation below empties every slot
    // again.
    if (g_buffers[0]) return true;
    for (void*& buffer : g_buffers) {
        buffer = std::calloc(1, kBufferBytes);
        if (!buffer) {
            // Slots not reached yet are still null, which std::free ignores.
            interp_buffers_release_for_test();
            return false;
        }
    }
    return true;
}

void interp_buffers_release_for_test() {
    for (void*& buffer : g_buffers) {
        std::free(buffer);
        buffer = nullptr;
    }
}

u32* interp_buffer(int index) {
    if (index < 1 || index > 5) return nullptr;
    // Pictures count from 1 and slots from 0, so picture 5 is g_buffers[4].
    return static_cast<u32*>(g_buffers[index - 1]);
}

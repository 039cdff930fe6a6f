// The hardware snapshot image that savestates and the rollback ring take and
// restore: palette, video memory and OAM, concatenated in that order.
#include <cstring>

#include "qvo/io/io.h"
#include "render/gx/gx.h"

namespace {

constexpr int kWatchedRows[3] = {2, 3, 4};  // palette, video memory, OAM

bool all_held() {
    for (int row : kWatchedRows)
        if (!io_range_held(row)) return false;
    return true;
}

}  // namespace

std::size_t io_hw_image_size() { return all_held() ? kIoHwImageBytes : 0; }

void io_hw_image_save(void* buffer) {
    if (!all_held()) return;
    auto* out = static_cast<unsigned char*>(buffer);
    for (int row : kWatchedRows) {
        std::memcpy(out, io_range_held(row), kIoRanges[row].size);
        out += kIoRanges[row].size;
    }
}

void io_hw_image_restore(const void* buffer) {
    if (!all_held()) return;
    auto* in = static_cast<const unsigned char*>(buffer);
    for (int row : kWatchedRows) {
        std::memcpy(io_range_held(row), in, kIoRanges[row].size);
        in += kIoRanges[row].size;
    }
    texcache_flush();
}

int io_watched_region(int index, void** base, std::size_t* size) {
    if (index < 0 || index > 2) return 0;
    const int row = kWatchedRows[index];
    void* held = io_range_held(row);
    if (!held) return 0;
    *base = held;
    *size = kIoRanges[row].size;
    return 1;
}

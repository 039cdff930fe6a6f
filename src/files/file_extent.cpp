// The extent register, and the heaps' word that memory went back: what was
// noted about files in that memory is forgotten.
#include <map>

#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"

namespace {
// Never destroyed: the heaps give memory back from the exit handlers too (the
// Stage's teardown at exit), after the static objects made later are gone.
std::map<const void*, u32>& extents() {
    static auto* table = new std::map<const void*, u32>;
    return *table;
}
}  // namespace

void file_extent_note(const void* data, u32 size) {
    if (data) extents()[data] = size;
}

u32 file_extent(const void* data) {
    auto it = extents().find(data);
    return it == extents().end() ? 0 : it->second;
}

void file_extent_forget(const void* data) { extents().erase(data); }

void heap_range_released(const void* begin, const void* end) {
    if (begin >= end) return;
    auto& t = extents();
    t.erase(t.lower_bound(begin), t.lower_bound(end));
    model_files_forget_range(begin, end);
    bca_forget_range(begin, end);
    btp_forget_range(begin, end);
}

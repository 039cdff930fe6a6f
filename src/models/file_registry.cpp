#include "src/models/file_registry.h"

#include "src/models/animation.h"
#include "src/models/bmd.h"

// The registries are never destroyed: the heaps give memory back from the
// exit handlers too (the Stage's teardown at exit), after the static objects
// made later are gone.
std::map<const void*, BmdFacts>& bmd_registry() {
    static auto* table = new std::map<const void*, BmdFacts>;
    return *table;
}

std::map<const void*, BcaFacts>& bca_registry() {
    static auto* table = new std::map<const void*, BcaFacts>;
    return *table;
}

std::map<const void*, u32>& btp_registry() {
    static auto* table = new std::map<const void*, u32>;
    return *table;
}

ModelFileTable& model_file_table() {
    static ModelFileTable table{};
    return table;
}

void model_files_forget_range(const void* begin, const void* end) {
    auto& r = bmd_registry();
    r.erase(r.lower_bound(begin), r.lower_bound(end));
    // An entry whose file went no longer matches any file; its shared data
    // stays until the scene's list is released (freeing it here would free
    // into the heap that is freeing).
    ModelFileTable& t = model_file_table();
    for (u32 i = 0; i < t.count; ++i) {
        const void* f = t.entries[i].file.get();
        if (f >= begin && f < end) t.entries[i].file = nullptr;
    }
}

void bca_forget(const void* file) { bca_registry().erase(file); }
void bca_forget_range(const void* begin, const void* end) {
    auto& t = bca_registry();
    t.erase(t.lower_bound(begin), t.lower_bound(end));
}

void btp_forget(const void* file) {
    btp_registry().erase(file);
    anim_skips_forget(file);
}
void btp_forget_range(const void* begin, const void* end) {
    auto& s = btp_registry();
    s.erase(s.lower_bound(begin), s.lower_bound(end));
    anim_skips_forget_range(begin, end);
}

namespace {
std::set<std::pair<const void*, u32>>& skips_told() {
    static auto* told = new std::set<std::pair<const void*, u32>>;
    return *told;
}
}  // namespace

bool anim_skip_first(const void* file, u32 record) { return skips_told().emplace(file, record).second; }

void anim_skips_forget(const void* file) {
    auto& t = skips_told();
    t.erase(t.lower_bound({file, 0}), t.upper_bound({file, ~u32{0}}));
}

void anim_skips_forget_range(const void* begin, const void* end) {
    auto& t = skips_told();
    t.erase(t.lower_bound({begin, 0}), t.lower_bound({end, 0}));
}

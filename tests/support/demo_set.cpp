#include "tests/support/demo_set.h"

#include <cstdio>

namespace {
u64 aligned(u64 at) { return (at + 3) & ~u64(3); }
}  // namespace

std::string DemoSet::main(const std::vector<u8>& bytes) {
    const u64 at = aligned(main_next_);
    char name[16];
    std::snprintf(name, sizeof name, "data_%08x", static_cast<unsigned>(0x02000000u + at));
    objects_.push_back({"romdata", name, "arm9", at, bytes});
    main_next_ = at + bytes.size();
    return name;
}

std::string DemoSet::common(const std::string& name, const std::vector<u8>& bytes) {
    const u64 at = aligned(common_next_);
    objects_.push_back({"ov002", name, "ov002", at, bytes});
    common_next_ = at + bytes.size();
    return name;
}

void DemoSet::bind(const std::string& key, const std::string& symbol, u64 offset) {
    bindings_.push_back({key, symbol, offset});
}

void DemoSet::patch(const std::string& source, u64 source_offset, const std::vector<u8>& bytes) {
    patches_.push_back({source, source_offset, bytes});
}

const DemoSet& demo_set() {
    static const DemoSet set = [] {
        DemoSet s;
        demo_tables_all(s);
        return s;
    }();
    return set;
}

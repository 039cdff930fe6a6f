#include "tests/support/demo_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data_keys.h"

namespace {

u64 aligned(u64 at) { return (at + 3) & ~u64(3); }

std::string main_name(u64 at) {
    char name[16];
    std::snprintf(name, sizeof name, "data_%08x", static_cast<unsigned>(0x02000000u + at));
    return name;
}

// The places of the main program the game's data names a key's table by
// (the registry's data_hhhhhhhh symbols, as many bytes as the key's least):
// main() leaves them to the demo files that put those tables there, whatever
// their order.
struct Range {
    u64 begin, end;
};
std::vector<Range> named_ranges() {
    std::vector<Range> ranges;
    for (const DataKeyDef& k : kDataKeys) {
        unsigned address = 0;
        char tail = 0;
        if (!k.symbol || std::sscanf(k.symbol, "data_%8x%c", &address, &tail) != 1 || address < 0x02000000u ||
            std::strlen(k.symbol) != 13)
            continue;
        ranges.push_back({address - 0x02000000u, address - 0x02000000u + k.least});
    }
    return ranges;
}

}  // namespace

std::string DemoSet::main(const std::vector<u8>& bytes) {
    static const std::vector<Range> named = named_ranges();
    u64 at = aligned(main_next_);
    // Past every object placed at its own address, and every place the game's
    // data names a table by, that the bytes would meet.
    for (bool moved = true; moved;) {
        moved = false;
        for (const DemoObject& o : objects_)
            if (o.source == "arm9" && at < o.source_offset + o.bytes.size() && o.source_offset < at + bytes.size()) {
                at = aligned(o.source_offset + o.bytes.size());
                moved = true;
            }
        for (const Range& r : named)
            if (at < r.end && r.begin < at + bytes.size()) {
                at = aligned(r.end);
                moved = true;
            }
    }
    const std::string name = main_name(at);
    objects_.push_back({"romdata", name, "arm9", at, bytes});
    main_next_ = at + bytes.size();
    return name;
}

std::string DemoSet::main_at(u32 address, const std::vector<u8>& bytes) {
    const u64 at = address - 0x02000000u;
    for (const DemoObject& o : objects_)
        if (o.source == "arm9" && at < o.source_offset + o.bytes.size() && o.source_offset < at + bytes.size()) {
            std::fprintf(stderr, "FATAL: demo object %s meets %s\n", main_name(at).c_str(), o.name.c_str());
            std::abort();
        }
    const std::string name = main_name(at);
    objects_.push_back({"romdata", name, "arm9", at, bytes});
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

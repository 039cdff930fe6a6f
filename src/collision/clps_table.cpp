// The attribute tables of the game's data, checked against the bytes their
// key binds before a mesh reads an entry of them.
#include <cstdio>
#include <set>

#include "src/collision/bgw.h"

namespace {
constexpr u32 kHeadBytes = 8, kEntryBytes = 8;
}  // namespace

const ClpsTable* clps_table_in(const u8* bytes, u32 size) {
    if (!bytes || size < kHeadBytes) return nullptr;
    const auto* t = reinterpret_cast<const ClpsTable*>(bytes);
    const u64 need = kHeadBytes + u64(t->entryCount) * kEntryBytes;
    if (t->entrySize == kEntryBytes && need <= size) return t;
    static std::set<const void*> said;
    if (said.insert(bytes).second)
        std::fprintf(stderr, "[clps] attribute table %p: %u entries of %u bytes do not fit its %u bytes; not used\n",
                     static_cast<const void*>(bytes), unsigned(t->entryCount), unsigned(t->entrySize), unsigned(size));
    return nullptr;
}

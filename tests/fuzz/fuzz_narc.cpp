// NARC archives: the section parse, every member's span, and path lookups
// through the archive's name table.
#include <cstdint>

#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_names.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NarcView view;
    const char* why = nullptr;
    if (!narc_parse(data, size, view, &why)) return 0;
    // Caps the walk at 65536 members, so a huge declared count cannot stall the run.
    for (u32 m = 0; m < view.count && m < 0x10000; ++m) {
        const u8* member = nullptr;
        u32 member_size = 0;
        if (narc_member(view, m, &member, &member_size, &why)) {
            if (member < data || member + member_size > data + size) fuzz_finding("a member lies outside the file");
            // The volatile read forces a real load of the member's last byte. An empty member is
            // skipped, as member_size - 1 would wrap to 0xFFFFFFFF.
            volatile u8 sink = member_size ? member[member_size - 1] : 0;
            (void)sink;
        }
    }
    // The root directory's entry alone takes 8 bytes, so a shorter table has nothing to walk.
    if (view.fnt_size >= 8) {
        char path[256];
        for (const char* wanted : {"a.bin", "a/b.bin", "nothing/at/all.bin"})
            fnt_walk_find(view.fnt, view.fnt_size, 0, path, 0, sizeof path, wanted, 0);
    }
    return 0;
}

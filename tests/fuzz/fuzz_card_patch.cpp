// Card patches from mods: the input is the first shared archive as the
// extraction left it. A mod claims three of its members (one shrinks, one
// grows, one is served as it is) and the card patch pass rebuilds the archive
// around them; the rebuilt archive the placement receives must parse, hold
// every member and keep the size it says it has.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hal/cartridge/card_patch.h"
#include "hal/cartridge/fs_catalogue.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

void claims(CardPatchClaim* claim) {
    for (u32 id : {0x8000u, 0x8001u, 0x8002u}) claim(id);
}

std::size_t content(u32 id, FileBytes& record, std::size_t size) {
    if (id == 0x8002) return size;
    const std::size_t wanted = id == 0x8000 ? 10 : size + 300;
    u8* bytes = static_cast<u8*>(std::malloc(wanted));
    if (!bytes) return size;
    for (std::size_t i = 0; i < wanted; ++i) bytes[i] = u8(i * 7 + id);
    record.reset();
    record.data = bytes;
    record.size = wanted;
    return wanted;
}

void placement(u32, const void* data, u32 size) {
    const u8* archive = static_cast<const u8*>(data);
    if (size < 12 || le32(archive + 8) != size) fuzz_finding("the rebuilt archive's size word is not its size");
    NarcView view;
    const char* why = nullptr;
    if (!narc_parse(archive, size, view, &why)) fuzz_finding("the rebuilt archive does not parse");
    for (u32 m = 0; m < view.count; ++m) {
        const u8* member = nullptr;
        u32 member_size = 0;
        if (!narc_member(view, m, &member, &member_size, &why)) fuzz_finding("a rebuilt member leaves the images");
        volatile u8 sink = member_size ? member[member_size - 1] : 0;
        (void)sink;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string root = fuzz_scratch() + "/root";
    static const bool once = [] {
        env_set("VORNAX_ASSET_ROOT", root.c_str());
        fuzz_write(root + "/build/assets/files.tsv", "id\tkind\tpath\n1\t0x0001\tARCHIVE/arc0.narc\n");
        fuzz_write(root + "/build/assets/handles.tsv", "handle\tid\n");
        file_claims_hook = claims;
        file_content_hook = content;
        return true;
    }();
    (void)once;
    fuzz_write(root + "/extracted/qvd/files/ARCHIVE/arc0.narc", data, size);
    fs_catalog_reset_for_tests();
    card_patch_pass(placement);
    return 0;
}

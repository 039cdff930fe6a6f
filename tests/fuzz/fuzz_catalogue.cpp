// The catalogue tables: the input's bytes up to the first NUL are files.tsv,
// the rest handles.tsv. Both are loaded and every file id and handle looked up.
#include <cstdint>
#include <cstring>
#include <string>

#include "hal/cartridge/fs_catalogue.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string root = fuzz_scratch() + "/root";
    static const bool once = [] {
        env_set("VORNAX_ASSET_ROOT", root.c_str());
        return true;
    }();
    (void)once;
    const u8* cut = static_cast<const u8*>(std::memchr(data, 0, size));
    const std::size_t files_size = cut ? std::size_t(cut - data) : size;
    fuzz_write(root + "/build/assets/files.tsv", data, files_size);
    const std::size_t rest = cut ? size - files_size - 1 : 0;
    fuzz_write(root + "/build/assets/handles.tsv", cut ? cut + 1 : data, rest);
    fs_catalog_reset_for_tests();
    fs_catalog_load();
    for (u32 id = 0; id < FS_CATALOG_IDS + 2; ++id) {
        const char* path = catalog_path_for_id(id);
        if (path && !catalog_path_is_safe(path)) fuzz_finding("the catalogue kept a path that leaves the files folder");
    }
    return 0;
}

// The mods folder as a player leaves it: the input's first byte says whether
// the movement mod is on by default and whether a selection file exists; the
// rest, up to its first NUL byte, is the main script of the folder mod "fz"
// (its header lines give the name and description shown), and what follows
// is "enabled.txt". A mod named there is loaded, so the script's text also
// reaches the sandbox. The list must keep its bounds (48 mods, header values
// of 240 bytes, 32 MiB of states), and the selection saved from it must name
// exactly the enabled mods, one a line, in list order.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "mods/lua/mod_host.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::string folder = fuzz_scratch() + "/mods";
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string_view script = rest.substr(0, nul);
    fuzz_remove_all(folder);
    fuzz_write(folder + "/fz/main.lua", script.data(), script.size());
    fuzz_write(folder + "/solo.lua", "-- name: Solo\n");
    if (data[0] & 2) {
        const std::string_view selection = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
        fuzz_write(folder + "/enabled.txt", selection.data(), selection.size());
    }
    std::string error;
    mods_init(folder.c_str(), data[0] & 1, &error);
    const int count = mods_count();
    if (count < 0 || count > kModMaxMods) fuzz_finding("a list of more than 48 mods");
    std::string expected;
    for (int i = 0; i < count; ++i) {
        const ModInfo info = mods_get_info(i);
        if (info.name.empty()) fuzz_finding("a mod without a name");
        if (info.display_name.size() > 240 || info.description.size() > 240) fuzz_finding("a header value past 240 bytes");
        if (info.failed && info.error.empty()) fuzz_finding("a failed mod without its error");
        if (info.enabled) expected += info.name + "\n";
    }
    if (mods_bytes_in_use() > kModAllStatesCap) fuzz_finding("mod states past 32 MiB");
    if (mods_save_selection(&error)) {
        std::ifstream in(folder + "/enabled.txt", std::ios::binary);
        std::ostringstream saved;
        saved << in.rdbuf();
        if (saved.str() != expected) fuzz_finding("a saved selection that is not the enabled mods");
    }
    return 0;
}

// The player profile: the input is player.json. A file the load takes must,
// once saved, load back to the same profile; a file it cannot read is moved
// aside, never left to be saved over.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/profile/player_profile.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
bool same(const PlayerProfile& a, const PlayerProfile& b) {
    if (a.user_name != b.user_name || a.player_id != b.player_id || a.custom_bindings != b.custom_bindings) return false;
    if (std::memcmp(a.bindings, b.bindings, sizeof a.bindings) != 0) return false;
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 8; ++p)
            if (a.palettes[c][p] != b.palettes[c][p]) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string home = fuzz_scratch() + "/data";
    static const bool once = [] {
        env_set("XDG_DATA_HOME", home.c_str());
        return true;
    }();
    (void)once;
    fuzz_remove_all(home);
    const std::string file = home + "/vornax/player.json";
    fuzz_write(file, data, size);
    PlayerProfile p;
    try {
        player_profile_load(p);
    } catch (const ProfileError&) {
        return 0;  // too large: nothing was taken
    }
    if (!file_exists(file) && list_folder(home + "/vornax").empty()) fuzz_finding("a damaged profile vanished");
    try {
        if (!player_profile_save(p)) fuzz_finding("a loaded profile could not be saved");
    } catch (const ProfileError&) {
        fuzz_finding("a loaded profile holds a text the save refuses");
    }
    PlayerProfile back;
    player_profile_load(back);
    if (!same(p, back)) fuzz_finding("a saved profile does not load back the same");
    return 0;
}

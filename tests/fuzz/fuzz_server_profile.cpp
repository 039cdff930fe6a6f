// The server profile: the input is a server-profile.json beside the program
// and, with its first byte's low bit set, the sealed copy in its place. A plain
// profile the load takes must be sealed and read back the same; a sealed copy
// that was never sealed under this user's key must be refused.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/lobby/server_profile.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string config = fuzz_scratch() + "/config";
    static const std::string install = fuzz_scratch() + "/install";
    static const bool once = [] {
        env_set("XDG_CONFIG_HOME", config.c_str());
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    fuzz_remove_all(config);
    fuzz_remove_all(install);
    const bool as_sealed = (data[0] & 1) != 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (as_sealed) {
        // A key of this user's, and the input as the copy sealed under it.
        ServerProfile seed;
        fuzz_write(install + "/server-profile.json", std::string(R"({"lobby_url":"https://l","relay_addr":"r:1"})"));
        server_profile_load(seed, install);
        fuzz_write(config + "/vornax/server.txt", body);
    } else {
        fuzz_write(install + "/server-profile.json", body);
    }
    ServerProfile first;
    try {
        server_profile_load(first, install);
    } catch (const LobbyError&) {
        return 0;
    }
    // An empty copy counts as none (the plain file is installed again); any
    // other was never sealed under this user's key.
    if (as_sealed && !body.empty()) fuzz_finding("a copy not sealed under this user's key was taken");
    ServerProfile again;
    try {
        server_profile_load(again, install);
    } catch (const LobbyError&) {
        fuzz_finding("a profile taken once is refused from its sealed copy");
    }
    if (first.lobby_url != again.lobby_url || first.relay_addr != again.relay_addr ||
        first.discovery_key != again.discovery_key)
        fuzz_finding("a sealed profile reads back different");
    return 0;
}

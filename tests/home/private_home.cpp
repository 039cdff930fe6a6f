// Every test program runs with a home folder of its own, made when the program
// starts and removed when it ends, so that nothing a test saves under the
// user's folders (the player profile, settings) reaches the real ones. A child
// started by a death test inherits the folder and leaves it to its parent.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kPrefix = "/tmp/vornax-test-home-";

struct PrivateHome {
    std::string made;
    PrivateHome() {
        const char* home = std::getenv("HOME");
        if (home && std::strncmp(home, kPrefix, std::strlen(kPrefix)) == 0) return;
        std::string pattern = std::string(kPrefix) + "XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        made = pattern;
        setenv("HOME", made.c_str(), 1);
        setenv("XDG_DATA_HOME", (made + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made + "/.config").c_str(), 1);
    }
    ~PrivateHome() {
        if (made.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
};

PrivateHome g_private_home;

}  // namespace

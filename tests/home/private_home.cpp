// Every test program runs with a home folder of its own, made when the program
// starts and removed when it ends, so that nothing a test saves under the
// user's folders (the player profile, settings) reaches the real ones. Its
// temporary folder (TMPDIR) is made and removed with it, beside it: what a
// test leaves there, and what a death test's child made before it died, goes
// too. A child started by a death test inherits both and leaves them to its
// parent.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Set in the parent, so that a child started by a death test knows the
// folder is its parent's.
constexpr const char* kMarker = "VORNAX_TEST_HOME";

struct PrivateHome {
    std::string made;
    pid_t maker = 0;  // a forked child that exits runs this object's destructor too
    PrivateHome() {
        if (std::getenv(kMarker)) return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vornax-test-home-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        made = pattern;
        maker = getpid();
        const std::string home = made + "/home", tmp = made + "/tmp";
        if (mkdir(home.c_str(), 0700) != 0) return;
        // Open to every user as /tmp is (sticky): a test that leaves the
        // super-user still makes its folders there.
        if (chmod(made.c_str(), 0711) == 0 && mkdir(tmp.c_str(), 0700) == 0 && chmod(tmp.c_str(), 01777) == 0)
            setenv("TMPDIR", tmp.c_str(), 1);
        setenv(kMarker, made.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    ~PrivateHome() {
        if (made.empty() || getpid() != maker) return;
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
};

PrivateHome g_private_home;

}  // namespace

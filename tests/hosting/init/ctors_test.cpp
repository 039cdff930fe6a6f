// The cartridge's constructor walk: the game's runner over the table at
// 0x02086B60 or, without main memory, the host's own walk; the order of the
// bodies, the once-only counts, the chain count, the camera-state and fader
// checks, and the refused second call.
#include <string>
#include <vector>

#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "tests/support/fresh_process.h"
#include "test_wraps.h"

// The cartridge's initialisers are the game's own bodies: each call is
// noted on its way to the body (the linker routes the table's calls here), so
// the order and count of the runs are seen.
std::vector<std::string> g_ran;

#define NOTED(a)                     \
    void REAL___sinit_##a();         \
    void WRAP___sinit_##a() {        \
        g_ran.push_back(#a);         \
        REAL___sinit_##a();          \
    }
extern "C" {
NOTED(02073a24)
NOTED(02073e6c)
NOTED(02074d90)
NOTED(02074da8)
NOTED(02074dc4)
NOTED(02074e44)
NOTED(02074e84)
NOTED(02074edc)
NOTED(02074f80)
NOTED(02074fb8)
NOTED(02074fe4)
NOTED(0207501c)
NOTED(02075054)
NOTED(020750b8)
NOTED(020750ec)
NOTED(0207511c)
NOTED(02075154)
}
#undef NOTED

namespace {

const std::vector<std::string> kOrder = {"02073a24", "02073e6c", "02074d90", "02074da8", "02074dc4",
                                         "02074e44", "02074e84", "02074edc", "02074f80", "02074fb8",
                                         "02074fe4", "0207501c", "02075054", "020750b8", "020750ec",
                                         "0207511c", "02075154"};

void expect_common(Checks& c, const std::string& text, const char* walk) {
    c.eq(g_ran.size(), kOrder.size(), "bodies run");
    c.expect(g_ran == kOrder, "the bodies run once each, in table order");
    c.contains(text,
               std::string("[ctor] func_02072f94 walked 23 words at 02086b60 (") + walk +
                   "): 22 ran as ROM bodies, 1 as faces; __sinit_02073e6c hits 1, __sinit_02074f80 hits 1; dtor chain "
                   "on data_020aa3f0 0 -> 13\n",
               "the walk's line: the bodies put the game's thirteen global objects on the chain");
    c.contains(text, "  [ctor] NOT LINKED: __sinit_02074e0c -- func_0201aa18 -> func_0201aad4 -> func_0201aac8 is an "
                     "argument-dropping tail-call veneer chain into func_02059ba0; a PORT_HOST_ABI question, not a "
                     "linkage one\n",
               "the unlinked row");
    c.contains(text, "  [ctor] once-only check PASS: __sinit_02073e6c 1, __sinit_02074f80 1\n", "once-only");
    c.contains(text,
               "  [ctor] camera-state fill check PASS: __sinit_02073a24 wrote 76 words over hal/camera_states's bake-in "
               "and changed 0 of them\n",
               "camera state");
    // The two faders are constructed (their tables are not seated before main
    // in this program).
    c.contains(text, "  [ctor] fader vptrs after the walk: data_0209f5e8 -> a table this file does not name, ", "faders");
    c.eq(text.find("data_0209f5d0 -> NULL"), std::string::npos, "the brightness fader constructed");
    c.contains(text, "  [ctor] FADER VTABLE SEAT NOT LIVE AT THE WALK: seated 0, 0 of data_0208eb2c's ten words live, 34 zero words across the 34.",
               "fader seat check");
}

TEST(RomCtors, TheGamesRunnerWalksTheTableInMainMemory) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "io_init");
        // Stale words after the table's end must not be walked.
        u32* table = reinterpret_cast<u32*>(std::uintptr_t{0x02086B60});
        table[23] = 0xDEADBEEF;
        StderrCapture err;
        port_rom_entry_ctors();
        const std::string text = err.text();
        expect_common(c, text, "the ROM's own runner");
        c.eq(table[23], 0u, "the word after the 23 is zero");
        for (int i = 0; i < 23; ++i) c.expect(table[i] != 0 && table[i] >= 0x10000000u, "word " + std::to_string(i) + " is a host function");
        c.expect(text.find("not owned by the QV backend") == std::string::npos, "no fallback line");

        port_rom_entry_ctors();
        c.contains(err.text(), "  [ctor] port_rom_entry_ctors called twice; the second call did nothing\n", "second call");
        c.eq(g_ran.size(), kOrder.size(), "the second call runs nothing");
    });
}

TEST(RomCtors, WithoutMainMemoryTheHostWalksTheTableItself) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        StderrCapture err;
        port_rom_entry_ctors();
        const std::string text = err.text();
        c.contains(text, "  [ctor] QV constructor table at 02086b60 is not owned by the QV backend or is not writable, so the ROM's runner cannot walk its own table; running the 23 words directly. See qvo/io: main RAM is the one reserved range a process may lose.\n",
                   "fallback line");
        expect_common(c, text, "host fallback walk");
    });
}

TEST(RomCtors, ACameraStateWordThatChangesIsCounted) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // The camera-state table as baked in differs from the game's constants
        // in one word, which the body writes over.
        camera_state_table()[5] ^= 1;
        StderrCapture err;
        port_rom_entry_ctors();
        c.contains(err.text(),
                   "  [ctor] CAMERA-STATE FILL CHANGED 1 of 76 words: the ROM's constants and hal/camera_states's "
                   "bake-in disagree\n",
                   "camera state");
    });
}

// A body that is only a stand-in checked nothing: the walk says that its check
// did not run, where it would otherwise print a pass for words nothing wrote.
TEST(RomCtors, AStandInBodyGetsNoPass) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // A stand-in reports itself so when it runs.
        static_init_stand_in_ran("__sinit_02073a24");
        StderrCapture err;
        port_rom_entry_ctors();
        const std::string text = err.text();
        c.contains(text, "  [ctor] camera-state fill check not run: __sinit_02073a24 has no body in this build\n",
                   "camera state");
        c.eq(text.find("camera-state fill check PASS"), std::string::npos, "no pass");
        c.contains(text, "  [ctor] once-only check PASS: __sinit_02073e6c 1, __sinit_02074f80 1\n",
                   "the once-only bodies are real here");
    });
}

}  // namespace

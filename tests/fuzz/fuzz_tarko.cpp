// Cutscene scripts: a script run frame by frame until it ends (or for a few
// hundred frames), read only inside the game data that holds it. The script
// ends at a guard page, so a read past it faults. Commands that reach the
// sound, music, level and fader services are turned into cutscene-object commands:
// the harness is about the record walk.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosting/init/init_services.h"
#include "platform/fixed_memory.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kPage = 1 << 16;
// At a fixed address, so that a kept input's jump lands where it landed when it
// was found (a free range below the program's image); anywhere low when taken.
constexpr std::uintptr_t kPageAddress = 0x0E000000;
u8* page() {
    static u8* p = [] {
        u8* m = fixed_reserve(kPageAddress, 2 * kPage, MemProt::ReadWrite) ? reinterpret_cast<u8*>(kPageAddress)
                                                                            : static_cast<u8*>(low_map(2 * kPage));
        mprotect(m + kPage, kPage, PROT_NONE);
        return m;
    }();
    return p;
}
const u8* g_begin = nullptr;
const u8* g_end = nullptr;

}  // namespace

GameDataSpan game_data_span(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    if (b >= g_begin && b < g_end) return {g_begin, g_end};
    return {nullptr, nullptr};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kPage) return 0;
    fuzz_console_up();
    // A jump may land on records the taming did not see: their sound calls
    // find an empty asset folder.
    static const bool asset_root = setenv("VORNAX_ASSET_ROOT", fuzz_scratch().c_str(), 1) == 0;
    (void)asset_root;
    u8* at = page() + kPage - size;
    std::memcpy(at, data, size);
    g_begin = at;
    g_end = page() + kPage;
    // Tame the commands of the records the walk would reach in order.
    for (u8* p = at; p + 1 < g_end && p[0] != 0 && p[0] <= g_end - p; p += p[0]) {
        u8& c = p[1];
        if (c == 5 || c == 7 || c == 8 || c == 9 || (c >= 11 && c <= 17)) c = u8(c + 20);
    }
    fuzz_run_low([&] {
        // The faders as the program's start-up makes them (a script's level
        // change installs the default one), and no fader left by the last input.
        static const bool faders = [] {
            __sinit_02074edc();
            return true;
        }();
        (void)faders;
        fader_words() = FaderWords{};
        tarko_reset_for_tests();
        pending_level().pendingLevel = -1;
        StartTarkoScript(at);
        for (int f = 0; f < 300 && cutscene_running(); ++f) RunTarkoScript();
        EndTarkoScript();
        if (cutscene_running()) fuzz_finding("a script still runs after its end");
    });
    return 0;
}

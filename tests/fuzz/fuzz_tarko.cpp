// Cutscene scripts: a script run frame by frame until it ends (or for a few
// hundred frames), read only inside the game data that holds it. The script
// ends at a guard page, so a read past it faults. Commands that reach the
// sound, music, level and fader services are turned into cutscene-object commands:
// the harness is about the record walk. Then every player and cutscene-object
// record of the input runs through its dispatcher on a player-sized and a
// cutscene-object-sized target, on its first frame and on a later one: a
// command reads its parameters only inside its record.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hosting/init/init_services.h"
#include "platform/fixed_memory.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "src/player/player.h"
#include "tests/support/game_heap.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/image_tables.h"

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

// The targets of the commands: zeroed records of a player's and a cutscene
// object's size, not in the process tree (the commands that destroy their
// target are left out).
alignas(16) u8 g_player[sizeof(Player)];
alignas(16) u8 g_cast[kCutsceneObjectFactorySize];

void run_commands(const u8* at) {
    // The game heap the screens take their blocks from (the sound library
    // takes its heap from it on its first sound).
    static const bool heap = game_heap::install(game_heap::region<4u << 20>(), 4u << 20) != nullptr;
    if (!heap) return;
    for (const u8* p = at; p + 7 <= g_end && p[0] >= 7 && p[0] <= g_end - p; p += p[0]) {
        const u8 type = p[1], command = p[6];
        const s16 begin = static_cast<s16>(p[2] | (p[3] << 8)), end = static_cast<s16>(p[4] | (p[5] << 8));
        const bool player = type <= 3, cast = type >= 18;
        if ((player && command == 13) || (cast && command == 19)) continue;
        if (!player && !cast) continue;
        for (const s32 frame : {s32(begin), s32(begin) + 1}) {
            tarko_state().frame = static_cast<u16>(frame);
            if (player) {
                std::memset(g_player, 0, sizeof g_player);
                run_script_command(ScriptTable::Player, g_player, p, begin, end);
            } else {
                auto* o = reinterpret_cast<CutsceneObject*>(g_cast);
                run_script_command(ScriptTable::Cast, o, p, begin, end);
                ending_screen_free(o);
                ending_scroll_free(o);
                std::memset(g_cast, 0, sizeof g_cast);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kPage) return 0;
    fuzz_console_up();
    // The image's class tables, as the game's image always holds them.
    static const bool tables = (mount_image_tables(), true);
    (void)tables;
    // A jump may land on records the taming did not see: their sound calls
    // find an empty asset folder.
    static const bool asset_root = setenv("VORNAX_ASSET_ROOT", fuzz_scratch().c_str(), 1) == 0;
    (void)asset_root;
    u8* at = page() + kPage - size;
    std::memcpy(at, data, size);
    g_begin = at;
    g_end = page() + kPage;
    fuzz_level_data_set(g_begin, g_end);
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
        run_commands(at);
    });
    return 0;
}

// The game's fatal paths: the trap and the asserts, the formatted debug print
// (whose library formatter the host does not carry), and the halt, which shows
// the error screen after a key sequence and leaves only through the reset
// combination.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "hal/threads/boot2_thread.h"
#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/threads/irq.h"
#include "hosting/seats/slots.h"
#include "hal/cartridge/sys_lib.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "platform/clock.h"
#include "qvo/io/io.h"

// The halt's words, in a band of the console memory image.
VX_IMAGE_BAND_OBJECT(HaltState, vornax_band_halt, 32);

namespace {

HaltState& g_halt = vornax_band_halt;
char g_last_assertion[256] = {};
void (*g_frame_hook)() = nullptr;
// Zero means no frame has been timed yet; vcount_step then starts the schedule at the current
// time.
u64 g_next_frame_ns = 0;

constexpr u32 kRegKeyInput = 0x04000130;
constexpr u32 kExtraKeys = 0x027FFFA8;
constexpr u32 kBootTypeWord = 0x027FFC40;
constexpr u32 kRegDispcntB = 0x04001000;
constexpr u32 kRegBg1Cnt = 0x0400000A;
constexpr u32 kRegVramCntD = 0x04000243;
constexpr u16 kVisibleLines = 192;
constexpr u16 kFrameLines = 263;
constexpr u64 kFrameNs = 16650000;

constexpr u32 kKeysFirst = 0x321;   // L, R, Left and A
constexpr u32 kKeysSecond = 0x82;   // Down and B
constexpr u32 kKeysThird = 0x0C;    // Start and Select
constexpr u32 kKeysReset = 0x30C;   // L, R, Select and Start
constexpr u32 kKeyA = 0x001, kKeySelect = 0x004, kKeyRight = 0x010, kKeyLeft = 0x020, kKeyUp = 0x040;

bool debugger_attached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number after the ten characters of "TracerPid:" is the tracing process, 0 when there is
    // none. If the file cannot be opened the loop never runs and the answer is false.
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    return false;
}

u16 vcount() { return static_cast<u16>(io_read(kRegVcount, 2)); }

// Nothing walks the scan lines while the game sits in the halt, so the halt
// moves VCOUNT itself, one emulated frame per pass through line 192.
void vcount_step() {
    // Lines run from 0 to 262, so 262 + 1 wraps to 0.
    const u16 line = static_cast<u16>((vcount() + 1) % kFrameLines);
    if (line == kVisibleLines) {
        const u64 now = monotonic_ns();
        // When the halt has fallen more than one frame behind, the schedule restarts from now
        // instead of rushing through the missed frames. With a target of 100 ms, a time of 110 ms
        // keeps the schedule, but 120 ms is past 116.65 ms and resets it.
        if (g_next_frame_ns == 0 || g_next_frame_ns + kFrameNs < now) g_next_frame_ns = now;
        sleep_until_ns(g_next_frame_ns);
        g_next_frame_ns += kFrameNs;
        if (g_frame_hook) g_frame_hook();
    }
    io_write(kRegVcount, line, 2);
}

void wait_for_next_vblank() {
    while (vcount() >= kVisibleLines) vcount_step();
    while (vcount() < kVisibleLines) vcount_step();
}

void write16(u32 address, u32 value) { io_write(address, value & 0xFFFF, 2); }
void write32(u32 address, u32 value) { io_write(address, value, 4); }
u32 read32(u32 address) { return static_cast<u32>(io_read(address, 4)); }

}  // namespace

HaltState& halt_state() { return g_halt; }
const char* last_assertion_text() { return g_last_assertion; }
void fatal_halt_set_frame_hook(void (*hook)()) { g_frame_hook = hook; }

void fatal_halt_with(u32 word) {
    // Stored first because fatal_halt does not return; error_screen_text prints this word later.
    g_halt.error_word = word;
    fatal_halt();
}

void fatal_halt() {
    // With the master interrupt switch off no handler runs during the halt, so keys and VCOUNT are
    // polled in the loop below.
    io_write(kRegIme, 0, 4);
    for (;;) reset_key_watch();
}

// Works only from its arguments and touches no register, so the key sequence can be checked by
// itself. States 0, 2 and 4 wait for a combination, 1 and 3 for all keys to be released, 5 sets up
// the screen on the next call whatever is held, and 6 repeats from then on.
HaltStep reset_key_step(u32 state, u32 keys, u32 previous_keys) {
    switch (state) {
    case 0:
        return {keys == kKeysFirst ? 1u : 0u, HaltAction::None, HaltAction::None};
    case 1:
    case 3:
        return {keys == 0 ? state + 1 : state, HaltAction::None, HaltAction::None};
    case 2:
        // Keys of the combination may arrive one at a time: Down alone (0x80) stays in state 2,
        // Down with B (0x82) moves to 3, and Down with A (0x81) starts over at 0.
        if (keys & ~kKeysSecond) return {0, HaltAction::None, HaltAction::None};
        return {keys == kKeysSecond ? 3u : 2u, HaltAction::None, HaltAction::None};
    case 4:
        if (keys & ~kKeysThird) return {0, HaltAction::None, HaltAction::None};
        return {keys == kKeysThird ? 5u : 4u, HaltAction::None, HaltAction::None};
    case 5:
        return {6, HaltAction::SetupScreen, HaltAction::None};
    default: {
        HaltAction extra = HaltAction::None;
        // Only a fresh press of A counts, so holding it does not run a debug object again every
        // frame.
        const bool a_new = (keys & kKeyA) && !(previous_keys & kKeyA);
        // Tested by mask, so further held keys do not prevent a reset. It comes first because
        // Select also belongs to the debug combinations.
        if ((keys & kKeysReset) == kKeysReset) {
            extra = HaltAction::Reset;
        } else if ((keys & kKeySelect) && a_new) {
            if (keys & kKeyLeft) extra = HaltAction::DebugLeft;
            else if (keys & kKeyRight) extra = HaltAction::DebugRight;
            else if (keys & kKeyUp) extra = HaltAction::DebugUp;
        }
        return {6, HaltAction::Redraw, extra};
    }
    }
}

void reset_key_watch() {
    // A set bit means released in both words, so a key counts as pressed only when both show 0.
    // The second word is read straight from its console address, which must be mapped in the
    // process.
    const u32 raw = static_cast<u32>(io_read(kRegKeyInput, 2)) | (*reinterpret_cast<volatile u16*>(std::uintptr_t{kExtraKeys}));
    // Inverts to pressed bits and keeps the ten keys: 0x3FF gives 0, and 0x3FE gives 0x001, which
    // is A.
    const u32 keys = ~raw & 0x3FF;
    const HaltStep step = reset_key_step(g_halt.key_state, keys, g_halt.previous_keys);
    g_halt.key_state = step.state;
    // Saved after the step, which needs the keys of the preceding call to recognise a new press.
    g_halt.previous_keys = keys;
    if (step.action == HaltAction::SetupScreen) error_screen_setup();
    if (step.action == HaltAction::Redraw) {
        error_screen_text();
        switch (step.extra) {
        case HaltAction::Reset:
            if ((*reinterpret_cast<volatile u16*>(std::uintptr_t{kBootTypeWord})) == 2) download_play_restart();
            game_soft_reset();
        case HaltAction::DebugLeft:
        case HaltAction::DebugRight:
        case HaltAction::DebugUp: {
            const int which = step.extra == HaltAction::DebugLeft ? 0 : step.extra == HaltAction::DebugRight ? 1 : 2;
            if (void* object = halt_debug_object(which)) slot_call<slot::Behavior>(object);
            break;
        }
        default:
            break;
        }
    }
    // Limits the loop in fatal_halt to one key sample and one redraw per emulated frame.
    wait_for_next_vblank();
}

void error_screen_setup() {
    // Both engines' blend registers.
    for (u32 base : {0x04000050u, 0x04001050u}) {
        write16(base, 0);
        write16(base + 2, 0);
        write16(base + 4, 0);
    }
    io_write(kRegVramCntD, 0x81, 1);
    // Keeps only the bits in the mask and enables BG1 as the sole layer of engine A, so whatever
    // the game was showing cannot cover the text.
    write32(kRegDispcntA, (read32(kRegDispcntA) & 0x00030007) | 0x200);
    write16(kRegBg1Cnt, (static_cast<u32>(io_read(kRegBg1Cnt, 2)) & 0x43) | 0x1E10);
    // The font and palette are optional: when a binding is null its copy is skipped and the set-up
    // carries on.
    if (const u8* font = data_binding<const u8>("error_screen.font")) bg1_font_copy(font, 0, 0x2000);
    write16(0x05000000, 0x7C00);
    if (const u8* palette = data_binding<const u8>("error_screen.palette")) GX::CopyBgPalette(palette, 416, 96);
    bg1_map_clear();
    error_screen_text();
    // Clears the display bit that ResetHardwareRegisters sets, on engine B only; the text is on
    // engine A.
    write32(kRegDispcntB, read32(kRegDispcntB) & ~0x10000u);
}

// Copies words of the running stack above a frame: they belong to the callers'
// frames, which the address sanitizer would otherwise report as out of bounds.
static __attribute__((no_sanitize("address"), noinline)) void stack_words_copy(const void* frame, u32* out, int count) {
    // The volatile reads keep the compiler from dropping or merging accesses to memory outside any
    // object it knows.
    const volatile u32* words = static_cast<const volatile u32*>(frame);
    for (int i = 0; i < count; ++i) out[i] = words[i];
}

void error_screen_text() {
    u16* map = p32_widen<u16>(G2::GetBG1ScrPtr());
    if (!map) return;
    auto row = [map](int line) { return map + 32 * line + 1; };
    ErrorScreenFacts facts{};
    error_screen_game_facts(&facts);
    int line = 1;
    map_put_textf(row(line++), "BUILD %s", sys_buildtime);
    const char* name = level_name(facts.level);
    map_put_textf(row(line++), "LEVEL %d %s", facts.level, name ? name : "-");
    map_put_textf(row(line++), "SCENE STEP %d", facts.scene_step);
    map_put_textf(row(line++), "ACTOR %d STEP %d %s", facts.actor_id, facts.actor_step,
                  facts.actor_class ? facts.actor_class : "-");
    map_put_textf(row(line++), "HEAP %08x %08x", facts.heap_blocks[0], facts.heap_blocks[1]);
    map_put_textf(row(line++), "IE %08x IF %08x", read32(kRegIe), read32(kRegIf));
    // The stack words above this frame, with their offsets.
    u32 stack[17];
    stack_words_copy(__builtin_frame_address(0), stack, 17);
    // Seventeen words make eight pairs and a last single one at offset 0x40; the inner test keeps
    // stack[17] from being read. They fill rows 7 to 15.
    for (int i = 0; i < 17; i += 2) {
        if (i + 1 < 17)
            map_put_textf(row(line++), "%02x %08x %02x %08x", i * 4, stack[i], (i + 1) * 4, stack[i + 1]);
        else
            map_put_textf(row(line++), "%02x %08x", i * 4, stack[i]);
    }
    map_put_textf(row(line++), "%08x %08x", g_halt.error_word, g_halt.callback_data);
    // Cut to 28 characters so that it stays inside the 32-cell row.
    map_put_textf(row(line++), "%.28s", g_last_assertion);
    if (facts.last_file != 0) map_put_textf(row(line++), "LAST FILE %04x", facts.last_file);
    // With the LAST FILE row present these are rows 19 and 20, still within the 24 rows of eight
    // lines that fit in 192. A new row must respect that limit.
    for (int h = 0; h < 2; ++h)
        map_put_textf(row(line++), "HEAP%d %uK/%uK", h, facts.heap_free[h] / 1024, facts.heap_total[h] / 1024);
}

namespace Scene {
void ResetHardwareRegisters() {
    constexpr u32 kPowCnt1 = 0x04000304;
    write16(kPowCnt1, static_cast<u32>(io_read(kPowCnt1, 2)) | 0x8000);
    write16(kPowCnt1, static_cast<u32>(io_read(kPowCnt1, 2)) | 0x020E);
    write16(kPowCnt1, static_cast<u32>(io_read(kPowCnt1, 2)) | 0x0001);
    for (u32 base : {kRegDispcntA, kRegDispcntB}) {
        write32(base, read32(base) & ~0x1F00u);      // layers
        write32(base, read32(base) & ~0xE000u);      // windows
        write32(base, read32(base) & ~0xC0F00000u);  // extended modes and palettes
    }
    write32(0x04000064, 0x80000000);
    for (u32 base : {0x04000008u, 0x04001008u})
        for (u32 bg = 0; bg < 4; ++bg) write16(base + 2 * bg, 0);
    // Sets each affine background to the identity: 0x100 is 1.0 in 8.8 fixed point, on the
    // diagonal, with the reference point at zero.
    for (u32 base : {0x04000020u, 0x04000030u, 0x04001020u, 0x04001030u}) {
        write16(base, 0x100);
        write16(base + 2, 0);
        write16(base + 4, 0);
        write16(base + 6, 0x100);
        write32(base + 8, 0);
        write32(base + 12, 0);
    }
    for (u32 base : {0x04000040u, 0x04001040u})
        for (u32 offset = 0; offset < 0x0E; offset += 2) write16(base + offset, 0);
    write16(0x0400006C, 0);
    write16(0x0400106C, 0);
    // Done last, after layers, offsets and windows have been cleared on both engines.
    write32(kRegDispcntA, read32(kRegDispcntA) | 0x10000);
    write32(kRegDispcntB, read32(kRegDispcntB) | 0x10000);
}
}  // namespace Scene

void rom_trap() {
    // Raised only under a debugger, because an unhandled SIGTRAP would end the process before the
    // message below is printed.
    if (debugger_attached()) std::raise(SIGTRAP);
    std::fprintf(stderr, "[boot_hw] cstd::__builtin_trap reached -- ROM assert fired\n");
    std::fflush(stderr);
    std::abort();
}

void rom_assert(const char* file, int line, const char* expression, bool fatal) {
    // Recorded before the fatal branch, which does not return, and for warnings too, so the error
    // screen shows the latest of either. Longer texts are cut to 255 characters, and a null file
    // or expression becomes "?".
    std::snprintf(g_last_assertion, sizeof g_last_assertion, "%s:%d %s", file ? file : "?", line,
                  expression ? expression : "?");
    if (fatal) {
        rom_debug_print("ASSERTION FAILED  FILE=[%s] LINE=[%d]  EXP=[%s] \n", file, line, expression);
        rom_trap();
    }
    rom_debug_print("WARING FILE=[%s] LINE=[%d]  EXP=[%s] \n", file, line, expression);
}

void rom_debug_vprint(const char*, va_list) {
    // The notice appears once per process; later calls return silently. The format and arguments
    // are never read, so rom_assert may pass null strings through here.
    static bool told = false;
    if (told) return;
    told = true;
    std::fprintf(stderr,
                 "[boot_hw] the ROM's MSL formatter was called; the port does not link it (a QV debug-console path), so this print produced nothing\n");
}

void rom_debug_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    rom_debug_vprint(format, args);
    va_end(args);
}

// hal/boot: the game's boot pieces and the cartridge's own main rung. Vertical
// blank, the tick, alarms, traps, asserts and the fatal halt with its error
// screen; the main rung's loop choice, rungs and frame cross-check; the game's
// fatal stop (crash.h), which every layer may call. Calls the threads and
// interrupts (hal/threads), the cartridge files (hal/cartridge), the memory
// helpers (hal/memory), the register layer and save memory (qvo), the game's
// system code (src/system), hosting and host/settings; everything it needs of the
// game's framework, the 3D set-up, online play and the second processor's far
// side through boot_services.h.
//
// The game's boot pieces and the system-layer services they start: the
// vertical-blank handler that paces the game's frame and applies its display
// registers, the 64-bit tick on timer 0, the alarm lists, and the game's fatal
// paths (trap, assert, the halt with its error screen and reset keys).
#pragma once

#include <cstdarg>

#include "hosting/p32.h"
#include "hosting/runtime/runtime_services.h"
#include "hosting/types.h"

// ---- Boot pieces (each ends with "[boot] ROM <name>") ----

// Pre-main OS initialisation: host arena, inter-processor and save layers, alarms.
void func_02019780();
// The head of the game's main: tick, alarms and the main thread's record.
void rom_main_head();
void port_boot_rom_game_init_head();
void port_boot_rom_game_init_tail();
// The boot worker's overlay-0 step: relink, handle table, dump.
void boot_worker_ov000();

namespace IRQ {
// Puts the handler into the game's interrupt table for every bit of the mask.
void SetIRQHandler(u32 mask, void (*handler)());
void VBlankHandler();
}  // namespace IRQ

// ---- Game words of the boot and the vertical blank ----

u32& data_0209d514();  // the vertical-blank count

// The frame's display registers as the game keeps them: the layer-enable bits
// (bits 0-4 = BG0..OBJ) of both engines and the background offsets, [engine][bg]
// = {horizontal, vertical}.
struct GameDisplayState {
    u8 layers[2];
    u16 pad;
    u16 offsets[2][4][2];
};
GameDisplayState& game_display_state();
// Applies them (the vertical blank does this on the frames it wakes the game).
void frame_display_registers_apply();
// The message flow's step: the message box, then engine A's layers and BG3's offset.
void display_layers_bg3_apply();

// The game's two scene-overlay hook words (load and commit).
Fn32<u32(u32)>& scene_overlay_load_hook();
Fn32<void(u32)>& scene_overlay_commit_hook();

// ---- Tick ----

// A record that carries a start time.
struct TickRecord {
    u64 start_time;
};
struct TickState {
    u64 overflows;
    u32 restart_pending;
    u32 services;  // bit 0 tick, bit 1 alarm
};
TickState& tick_state();
inline constexpr u32 kTickServiceTick = 1;
inline constexpr u32 kTickServiceAlarm = 2;

void tick_init();
void tick_overflow(void* argument);
namespace Tick {
void Stamp(TickRecord* record);
}  // namespace Tick
// The current tick converted (tick x 64 / 33,514 ms; tick x 64,000 / 33,514 us).
u64 ticks_to_ms();
u64 ticks_to_us();
// The boot record the init head and tail stamp, and the boot time in microseconds.
TickRecord& boot_tick_record();
u64& boot_time_us();

// ---- Alarms ----

struct OsAlarm;
using OsAlarmHandler = void(void* argument);
struct OsAlarm {
    Fn32<OsAlarmHandler> handler;
    u32 argument;
    P32<OsAlarm> prev;
    P32<OsAlarm> next;
    u64 period;
    u64 period_start;
    u64 fire;
};
static_assert(sizeof(OsAlarm) == 40);
struct OsDeadlineAlarm {
    OsAlarm alarm;
    u64 start;
    u64 duration;
};
struct OsAlarmList {
    P32<OsAlarm> head;
    P32<OsAlarm> tail;
};
OsAlarmList& alarm_list();
OsAlarmList& line_alarm_list();
// The game's status word; bit 0x2000 excuses a passed deadline.
u32& game_status_word();

void alarm_init();
void valarm_init();
// A one-shot alarm at now + delta; nothing while the alarm service is not
// initialised; an alarm that already has a handler stops the game.
void alarm_set(OsAlarm* alarm, u64 delta, OsAlarmHandler* handler, void* argument);
// A periodic alarm: first at `start` (or the next multiple of the period after
// now when that has passed), then every `period` ticks.
void OS_SetPeriodicAlarm(OsAlarm* alarm, u64 start, u64 period, OsAlarmHandler* handler, void* argument);
void alarm_cancel(OsAlarm* alarm);
void deadline_alarm(void* record);

// The alarm list on timer 1 (os_alarm.cpp). Insertion puts the alarm before the
// first listed alarm that fires later (a periodic one at its next due time) and
// programs the timer when it becomes the head.
void OS_AlarmInsert(OsAlarm* alarm, u64 fire);
// Timer 1 counts to the alarm's fire tick: the reload is 0xFFFE for a time
// already passed, 0 (the longest wait) beyond 0xFFFF ticks, else 65535 - d.
void OS_AlarmProgramTimer(OsAlarm* alarm);
// Timer 1's handler: every due alarm fires (one-shot alarms lose their handler
// first, periodic ones are inserted again), then the timer is programmed for
// the new head.
void OS_AlarmTimerInterrupt(void* argument);
// Stores a timer's handler and argument in its callback row, marks the row
// used and enables the timer's interrupt bit (3 + timer).
void OS_SetTimerHandler(u32 timer, OsAlarmHandler* handler, void* argument);
// The alarm service's initialised half-word.
u16 OS_AlarmsReady();

// ---- Fatal paths ----

[[noreturn]] void fatal_halt();
[[noreturn]] void fatal_halt_with(u32 word);
void reset_key_watch();
void error_screen_setup();
void error_screen_text();
namespace Scene {
void ResetHardwareRegisters();
}  // namespace Scene
[[noreturn]] void rom_trap();
void rom_assert(const char* file, int line, const char* expression, bool fatal);
// The game's formatted debug print: its library formatter is not carried.
void rom_debug_vprint(const char* format, va_list args);
void rom_debug_print(const char* format, ...);

// The halt's words: the word for the error screen, the reset-key state and the
// keys of the previous call; the game's halt callback and its data word.
struct HaltState {
    u32 error_word;
    u32 key_state;
    u32 previous_keys;
    Fn32<void(u32)> callback;
    u32 callback_data;
};
HaltState& halt_state();
// The last assertion text, shown on the error screen.
const char* last_assertion_text();

// What one reset_key_watch call decides from the state and the keys (pressed
// bits set): the next state and the action.
enum class HaltAction { None, SetupScreen, Redraw, Reset, DebugLeft, DebugRight, DebugUp };
struct HaltStep {
    u32 state;
    HaltAction action;
    HaltAction extra;  // with Redraw: Reset or a debug object, else None
};
HaltStep reset_key_step(u32 state, u32 keys, u32 previous_keys);
// Called once per emulated frame while the game sits in the halt (the host's
// window and input can be kept alive there); none by default.
void fatal_halt_set_frame_hook(void (*hook)());

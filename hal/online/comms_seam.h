// The comms transport seam: the one table of operations through which the
// game's wireless code reaches a network transport. With no table installed
// the process plays solo and every question gets a solo answer. Beside it the
// game-facing exchange with its counters, the status snapshot and lines, and
// the small process-wide hooks the online code shares with the console system
// layer (the thread-sleep pump seat, the vertical-blank pump counters).
#pragma once

#include "hosting/types.h"

// The transport's table, entries in this order.
struct CommsTransport {
    const char* name;                                    // may be null
    void (*open)(unsigned mode);
    void (*close)();
    void (*become_parent)();
    void (*become_child)();
    int (*state)();                                      // 0..4; 3 and 4 are linked
    int (*own_slot)();                                   // 0 unless linked
    int (*player_count)();                               // live slots, at least 1
    int (*exchange_round)(const u8* record, u16* out);   // 1 when a round came back
    const u8* (*peer_record)(int slot);                  // 32 bytes of the last round, or null
    void (*poll)();
    void (*abandon_round)();
    int (*aux_send)(const void* buffer, int length);     // the length sent, or 0
    int (*aux_recv)(void* buffer, int capacity);         // the length taken, or 0
    u32 version;
};
inline constexpr u32 kCommsTransportVersion = 2;
inline constexpr int kCommsRecordBytes = 32;
inline constexpr int kCommsSlots = 16;

// Link states.
enum : int { kLinkIdle = 0, kLinkJoining = 2, kLinkParent = 3, kLinkChild = 4 };

struct CommsStatus {
    const char* transport;
    int link;
    int slot;
    int players;
    int role;  // the game's session role: 0 solo, 1 parent, 2 child, 3 download play
    u8 connected;
    u16 boot;
    u64 exchanges;
    u64 rounds;
};

// Null installs solo. A table with a null required entry (open to
// abandon_round) is refused with one line and the previous installation stays.
bool comms_install_transport(const CommsTransport* table);
CommsTransport* comms_get_transport();
// The open and poll of a table the caller cannot see into.
void comms_transport_open(CommsTransport* transport, u32 mode_word);
void comms_transport_poll(CommsTransport* transport);

// The game's multiplayer step's exchange: 1 when a complete round came back.
int comms_exchange(const u8* record, u16* out);
// The transport's own slot into the game's aid global.
void comms_publish_slot();
void comms_counters_get(u64* exchanges, u64* rounds);
void comms_counters_set(u64 exchanges, u64 rounds);
u64 comms_rx_events();
void comms_count_rx_event();
// The game asked for download play: refused (once with a line), role 0.
void comms_refuse_download_play();
void comms_status_get(CommsStatus* out);
void comms_status_print(const char* tag);
// Whether the game's port notice record lies 20 bytes after the variable
// before it; a constant of the build.
bool comms_work_layout_ok();
// One pass of the firmware replacement's message pump.
void comms_pump_firmware();

// ---- Thread-sleep pump seat ----
// The hook the game's thread sleep runs once per turn with the turn count; a
// non-zero answer wakes the sleeper.
using CommsSleepPump = int (*)(u32 turn);
void comms_sleep_pump_set(CommsSleepPump hook);
CommsSleepPump comms_sleep_pump_get();
// The sleep turns the idle wait grants while a hook is installed.
u32 comms_sleep_turn_bound();

// ---- Vertical-blank pump counters ----
struct VblankPumpHooks {
    void (*before)();
    void (*dispatch)();
    int (*pending_flag)();  // the thread manager's pending flag
};
void vblank_pump_hooks_set(void (*before)(), void (*dispatch)(), int (*pending_flag)());
// Runs one dispatch through the hooks, counting it and whether the pending
// flag went from 0 to 1 during it; nothing without a dispatch hook.
void vblank_pump_dispatch();
void vblank_pump_counters_get(u64* dispatches, u64* raised);
// The exit line of the two counters, printed always.
void vblank_pump_report();
// Registers the report with the exit functions, once.
void vblank_pump_report_register();

// What the status lines read of the game's multiplayer words.
struct CommsInputWords {
    int frame;
    unsigned stylus_x, stylus_y, stylus_touch;
    u16 flag, key, head;
};
struct CommsSlotWords {
    CommsInputWords record;
    unsigned touch_now, touch_changed, touch_x, touch_y;
    u16 pad_held, pad_pressed;
};
// The game's local input words, and a slot's receive record with its
// fanned-out touch and pad words (the multiplayer step and the fan-out own them).
void comms_local_input_words(CommsInputWords* out);
void comms_slot_words(int slot, CommsSlotWords* out);

// Tests only: the seam as at process start.
void comms_reset_for_tests();

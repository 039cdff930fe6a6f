// The game's wireless session driver and its data sharing: the driver takes
// the radio from off to a running parent or child and back, each command with
// its own completion; the MP unit shares one fixed-size record per player on
// port 12.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/wireless/wm_library.h"

// Target roles and reached statuses.
enum : u32 { kWlTargetOff = 0, kWlTargetParent = 3, kWlTargetChild = 4 };
enum : u32 { kWlIdle = 0, kWlError = 1, kWlStarting = 2, kWlParentRunning = 3, kWlChildRunning = 4 };

inline constexpr u16 kWlSharePort = 12;
inline constexpr u16 kWlShareStride = 32;
inline constexpr u16 kWlShareBitmap = 0x000F;
inline constexpr u32 kWlReceiveBytes = 256;
inline constexpr u32 kWlMpSendBytes = 544;
inline constexpr u32 kWlMpReceiveBytes = 1152;
inline constexpr u32 kWlConnectTargetBytes = 192;

// The MP unit: four data sets of 256 bytes, each a u16 pending bitmap (aids
// still to be stored), a u16 done bitmap, then the group's records in
// ascending aid order, stride bytes each.
struct WmMpUnit {
    u8 sets[4][256];   // +0x000
    u16 sequence[4];   // +0x400
    u16 current;       // +0x408: parent: the set being filled; child: the next to receive into
    u16 send_index;    // +0x40A
    u16 read_index;    // +0x40C
    u16 group;         // +0x40E
    u16 stride;        // +0x410
    u16 aids;          // +0x412
    u16 set_length;    // +0x414
    u16 port;          // +0x416
    u16 double_mode;   // +0x418
    u16 unused_41a;
    u16 state;         // +0x41C: 1 running, 2 retry pending, 3 failed
    u16 unused_41e;
};
static_assert(sizeof(WmMpUnit) == 1056);
static_assert(offsetof(WmMpUnit, sequence) == 0x400);
static_assert(offsetof(WmMpUnit, current) == 0x408);
static_assert(offsetof(WmMpUnit, group) == 0x40E);
static_assert(offsetof(WmMpUnit, stride) == 0x410);
static_assert(offsetof(WmMpUnit, set_length) == 0x414);
static_assert(offsetof(WmMpUnit, port) == 0x416);
static_assert(offsetof(WmMpUnit, double_mode) == 0x418);
static_assert(offsetof(WmMpUnit, state) == 0x41C);
enum : u16 { kMpUnitRunning = 1, kMpUnitRetry = 2, kMpUnitFailed = 3 };

inline u16& set_pending(u8* set) { return *reinterpret_cast<u16*>(set); }
inline u16& set_done(u8* set) { return *reinterpret_cast<u16*>(set + 2); }

// The session driver's words.
struct WlSessionData {
    u32 target;            // wl_session_target
    u32 status;            // wl_session_status
    u32 mode;              // data_020a0f14
    u16 aid;               // the aid global
    u8 role;               // data_020a0f04: 0 solo, 1 parent, 2 child, 3 download play
    u8 unused_0f;
    u16 param_counter;     // stamped into the parent parameters at every refresh
    u16 unused_12;
    P32<WmParentParam> parent_param;
    P32<u8> scratch;
    P32<u8> connect_target;
    P32<WmMpUnit> mp_unit;     // data_020a0f74
    P32<u8> receive;           // data_020a0f80
    P32<u8> mp_send;
    P32<u8> mp_receive;
    WmParentParam param_template;  // what every refresh copies into the parent parameters
    u8 lobby_expected[3][6];       // the expected station addresses
    u8 lobby_valid[3];             // data_020a0f9d
    u8 lobby_accepted[16][6];      // data_020a0fa0 + 6 x aid
    u8 unused_tail[1];
};
WlSessionData& wl_session();
// The accepted addresses begin this many bytes after the valid flags.
inline constexpr std::ptrdiff_t wl_lobby_accepted_offset() {
    return std::ptrdiff_t(offsetof(WlSessionData, lobby_accepted)) - std::ptrdiff_t(offsetof(WlSessionData, lobby_valid));
}

// ---- Set-up ----

// Stores the mode word, clears the aid and the status, takes the session's
// records (work area, parent parameters, 32 bytes, connect target, MP unit,
// receive buffer, MP send and receive buffers) and, on a console started over
// the air, fills the connect target from the parent's description; answers
// WM_Init's result.
u16 func_020408b0(u32 mode);

// ---- Driver ----
void wl_go_parent();
void wl_go_child();
// 0 from status 2 (target off); from 3 or 4 the reset's report.
int wl_go_off();
u32 wl_session_status();
u32 wl_session_target();
u16& wl_aid_global();
u32 wl_mode_word();
// The same words by their console names: the mode word (data_020a0f14) and the
// game's session role byte (data_020a0f04: 0 solo, 1 parent, 2 child, 3
// download play).
u32 wireless_mode_word();
u8& session_role_byte();
// Stops the file system before a reset.
void wl_drop_layers();
// Start MP with the session's buffers.
u16 wl_start_mp();
// Data sharing for the session: port 12, bitmap 0x000F, stride 32.
u16 wl_start_sharing();

// ---- Data sharing ----
u16 func_020631dc(WmMpUnit* unit, u16 port, u16 bitmap, u16 stride, bool double_mode);
void wm_share_step(WmMpUnit* unit, u16 flag);
void func_02062990(WmMpUnit* unit, u16 aid, const u8* block);
u8* func_02062778(WmMpUnit* unit, u8* set, u16 aid);
u8* func_02062734(u8* set, u16 bitmap, u16 stride, u16 aid);

// Tests only: the driver as before its first set-up.
void wl_session_reset_for_tests();

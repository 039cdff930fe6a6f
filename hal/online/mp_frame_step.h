// The game's multiplayer frame step: once a frame the local keys and touch go
// into the local input block, and in a session the info-exchange step packs
// them into a 32-byte record, exchanges it with every console through the comms
// seam and unpacks every player's record into the per-slot receive records,
// waiting a vertical blank while no round comes back, up to a bound of turns
// after which the session drops to solo. The cartridge's step has four slots;
// a session of more than four players runs the same step over sixteen.
//
// Start: none (the words are zero in a fresh image). State: the game's
// multiplayer words, kept in the console image (`vornax_band_mp_step`) so that
// a savestate carries them. Main thread only.
#pragma once

#include <cstddef>

#include "hosting/types.h"
#include "src/wireless/wireless_services.h"

inline constexpr int kMpCartridgeSlots = 4;
inline constexpr int kMpSlots = 16;
inline constexpr int kMpInfoBlockBytes = 22;
inline constexpr int kMpInfoBytes = 17;
inline constexpr int kTouchRingEntries = 9;

// Local flags and S bits the step moves.
enum : u16 { kMpFresh = 0x8000, kMpHandshakeB = 0x4000, kMpHandshakeA = 0x2000, kMpPendingRequest = 0x1000, kMpInfoMode = 0x0001 };
enum : u16 {
    kStatusBoundExpired = 0x0001,
    kStatusFrameMismatch = 0x0002,
    kStatusInfoMismatch = 0x0008,
    kStatusRunning = 0x2000,
    kStatusRound = 0x4000,
    kStatusRoundSeen = 0x8000,
};

// The local block's flags word is the game's session flag halfword
// (mp_local_flags): the game asks a sync round and shows its loading there,
// and the step answers in it.
struct MpLocalBlock {
    u32 frame;
    u16 stylus_x, stylus_y, touch, invalid;
    u16 keys, heading;
    u8 info[kMpInfoBytes];
    u8 unused;
};

struct MpReceiveRecord {
    u32 frame;
    u16 stylus_x, stylus_y, touch;
    u16 unused_0a;
    u16 flags, keys, heading;
    u8 info[kMpInfoBytes];
    u8 unused_23;
};
static_assert(sizeof(MpReceiveRecord) == 36);
static_assert(offsetof(MpReceiveRecord, flags) == 12);
static_assert(offsetof(MpReceiveRecord, info) == 18);

// The send record, byte-packed (little-endian), normal form: flags +0, frame
// +2, keys +6, stylus x +8, y +9, touch +10, heading +11, shared bytes A +13
// and B +14, information +15 (17 bytes). Information form: flags +0, block
// index +2, one information block +3.
enum : int {
    kSendFlags = 0, kSendFrame = 2, kSendKeys = 6, kSendX = 8, kSendY = 9, kSendTouch = 10,
    kSendHeading = 11, kSendSharedA = 13, kSendSharedB = 14, kSendInfo = 15,
    kSendBlockIndex = 2, kSendBlock = 3,
};
static_assert(kSendInfo + kMpInfoBytes == 32);
static_assert(kSendBlock + kMpInfoBlockBytes <= 32);

struct MpInfoArea {
    u8 blocks[8][kMpInfoBlockBytes];
    u8 identifiers[2][3][6];
    u8 countdown;
    u8 ack_countdown;
    u8 short_bound;
    u8 open_oneshot;  // data_02099e1c: the step re-initialises the wireless library when set
};
static_assert(sizeof(MpInfoArea::blocks) == 176);

struct MpTouchSample {
    u16 x, y, touch, invalid;
};

struct MpGameData {
    u8 send[32];  // the send record (both forms)
    MpLocalBlock local;
    MpReceiveRecord receive[kMpSlots];
    MpInfoArea info;
    u32 previous_role;
    u8 comms_slot;  // data_020a0f10
    u8 fresh_peers;
    u8 shared_a, shared_b;
    u8 input_byte;
    u8 unused[3];
    u16 status;  // S
    u16 unused_s;
    u32 session_word;
    MpTouchSample ring[kTouchRingEntries];
    u32 ring_position;
    MpTouchSample point;  // the filtered point
};
MpGameData& mp_game_data();
// The local block's flags: the game's session flag halfword. The step's answer
// to a sync round is the game's sync-arrived byte.
u16& mp_local_flags();

// The per-frame entry of the game's main loop.
void wide_frame_input();
// The four-slot step when the session is of four players or fewer, else the
// sixteen-slot copy (which says so once).
void mp_info_exchange_dispatch();
void mp_info_exchange();
void mp_info_exchange_wide();
// The solo step: the local block into the receive records.
void mp_solo_step();

// The touch-sample ring and the filtered point.
const MpTouchSample& touch_read_filtered(MpTouchSample* out);
u32 touch_ring_position();
void touch_ring_advance();

bool info_block_empty(const u8* block);
bool info_block_equal(const u8* a, const u8* b);
// The game's wireless power-mode request: always under way here, which the
// step takes as done.
int wm_power_request(int mode);

// The file system's callbacks: the allocator (with no block, size bytes from
// the default heap's tail at alignment 32; with one, given back) and the ready
// word.
void* wfs_alloc(void* argument, u32 size, void* block);
u32 wfs_get_word();

// What the wide step counts (tests and the status lines).
struct MpWideCounters {
    u64 expiries;
    u64 turns, rounds;
    bool conductor_line, info_line;
};
MpWideCounters mp_wide_counters();

// ---- What the step calls beyond its own folder ----
// The game's waiting thread woken (the console system's).
void os_wake_waiting_thread();
// The wireless file system's start (src/wireless/wireless_services.h).

// Tests only: the words and counters as in a fresh image.
void mp_frame_step_reset_for_tests();

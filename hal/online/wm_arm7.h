// The wireless firmware replacement: the second processor's wireless side as
// the host models it. It executes every wireless command the game sends
// against the game's status block and the installed transport, queues a reply
// for each and hands the replies back one per turn of the second processor in
// the game's reply-record format. Its receive side publishes every completed
// transport round into the game's receive buffer and posts it to the game's
// data-sharing unit on port 12 (the port-0x0c indication).
//
// Every record, buffer and parameter address it takes from game data is
// checked, with its whole length, against console main memory and the game's
// heaps before it is read or written; an address outside both is a hard fault. Hard faults print one
// line and end the process with exit code 24.
#pragma once

#include "hosting/types.h"

inline constexpr int kWm7ExitCode = 24;
inline constexpr int kWm7QueueDepth = 16;
inline constexpr int kWm7CensusApis = 48;
inline constexpr u32 kWm7WaitMs = 30000;

// For every tag-10 word from the game.
void wm7_command(u32 word);
// One turn: association, the pending indication, at most one reply.
void wm7_turn();
// The exit census.
void wm7_census_report();
// The name used in every log line ("UNKNOWN" for an apiid not answered).
const char* wm7_api_name(u32 apiid);
// Whether the game's MP unit and work area addresses are where a record may lie:
// [address, address + bytes) inside console main memory.
bool wm7_in_main_memory(u32 address, u32 bytes);
// Whether a game record or buffer lies whole where game data lives: console
// main memory, or the host arena that holds the game's heaps.
bool wm7_in_game_memory(u32 address, u32 bytes);
// The record at a game address, checked: outside main memory and the game's
// heaps is a hard fault naming what it is and the apiid in hand.
u8* wm7_game_record(u32 address, u32 bytes, const char* what, u32 apiid);
// A hard fault in the generic form (printed once), and one with its own line;
// both end the process with exit code 24.
[[noreturn]] void wm7_hard_fault(const char* reason, u32 apiid);
[[noreturn]] void wm7_hard_fault_line(const char* line);

// ---- Receive publication and the port-0x0c indication ----
void port_wm_publish_mp_recv();
void wm10_post_port_recv();
void wm10_stage_port_recv(const u8* data, u16 length, u16 aid, u16 sequence);
// One aid's record in the published buffer, or null when it is not in its mask.
u8* wm_shared_data_address(u16 aid);
void wm10_report();

// ---- The wireless file system's context object ----
// The 0x854-byte object at console 0x020A94D4 that the file system's two
// accessors name: the game's own accessors (cartridge code, not hosted here)
// answer a console address, and the host versions move it to the object's
// host copy in the console image.
inline constexpr u32 kWm8ContextAddress = 0x020A94D4;
inline constexpr u32 kWm8ContextSize = 0x854;
namespace cartridge_code {
u32 func_02065b94();  // the context object
u32 func_02065b88();  // its request slot
}  // namespace cartridge_code
// An answer inside the object becomes the same byte of its host copy; any other
// answer says so once per accessor and gives the copy's base. Null when this
// build places no copy of the object.
void* wm8_translate_answer(const char* accessor, u32 answer);
void* func_02065b94();
void* func_02065b88();

// What the census and the tests read.
struct Wm7Census {
    u64 commands, replies_posted, replies_dispatched, unanswered;
    u64 turns, held, worst_wait, failed_waits;
    u64 per_api_commands[kWm7CensusApis];
    u64 per_api_replies[kWm7CensusApis];
    u64 per_api_worst[kWm7CensusApis];
    u16 association, association_peak;
    u64 association_changes;
    u32 max_children, parent_send, child_send;
    bool params_seen;
    unsigned queue_depth;
    u64 port_commands[16], port_bytes[16], port_empty[16];
    u16 port_last_length[16], port_last_destination[16], port_first_halfword[16];
    u16 ports_used;
    u64 ports_out_of_range;
};
const Wm7Census& wm7_census_counters();
struct Wm10Counters {
    u64 published, rounds, posts, banked, advanced, refused, tailskip, nounit;
    u16 last_mask;
    unsigned peak_live, stride_seen;
    bool wide;
    u16 set_index, pending, done, pack, length;
};
const Wm10Counters& wm10_counters();

// Tests only: the millisecond clock the wait for the transport reads (the
// monotonic clock for null).
void wm7_clock_for_tests(u64 (*now_ms)());
// Tests only: where the object's host copy is looked up (this build's game
// symbols for null).
void wm8_symbols_for_tests(const void* (*lookup)(const char* name));
// After a savestate restore: the replies the restored state still owes wait
// for the transport from now (their wait starts were another run's clock).
void wm7_after_restore();
// Tests only: the replacement as at process start.
void wm7_reset_for_tests();
void wm10_reset_for_tests();
void wm8_reset_for_tests();

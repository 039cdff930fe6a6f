// The wireless file system's message layer: the context both roles share,
// the eleven message types, how the next message is composed, how a received
// one is parsed, how requests are posted and completed, and how blocks of
// served files are cut. A parent serves its files to children over the MP
// exchange on port 1.
//
// Every length, offset, index and count in a received message is outside
// input: it is bounded against the message, the per-aid records and the
// transfer it names before use; a damaged message raises an error event.
// Main thread only (inside the wireless callbacks), the context changed with
// interrupts disabled.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"

inline constexpr int kWfsAids = 16;
inline constexpr u16 kWfsHeaderBytes = 4;
inline constexpr u16 kWfsPacketOverhead = 14;
inline constexpr u32 kWfsEntryIdLimit = 1000;
inline constexpr u8 kWfsEventKind = 12;
inline constexpr u8 kWfsErrorChannel = 15;

enum : u8 {
    kWfsEmpty = 1,
    kWfsInfo = 2,
    kWfsInfoAnswer = 3,
    kWfsRead = 4,
    kWfsReadAnswer = 5,
    kWfsReadInto = 6,
    kWfsReadIntoAnswer = 7,
    kWfsDone = 8,
    kWfsDoneAnswer = 9,
    kWfsCommand = 10,
    kWfsCommandAnswer = 11,
};

// Error reasons: a message shorter than its header, a type outside 1..11, a
// body shorter than its type, a data block outside its transfer.
enum : u8 { kWfsErrHeader = 3, kWfsErrType = 4, kWfsErrBody = 5, kWfsErrBlock = 6 };
enum : u8 { kWfsIdle = 1, kWfsReplyDue = 2 };
// The event a read answer raises for a block of a file served through its
// handler's cache: word the file id, payload[0..3] the block wanted,
// half[0] the block size. The handler answers value 1 with payload[0..3] the
// block it holds, payload[4..7] its address and half[1] its length.
inline constexpr u8 kWfsBlockEvent = 13;
enum : u8 { kWfsHandlerNone = 0, kWfsHandlerParent = 1, kWfsHandlerChild = 2 };

struct WfsEvent {
    u8 kind;      // 12
    u8 channel;   // the message type, or 15 for an error
    u16 aid_mask;
    u8 serial;
    u8 value;     // an error's reason
    u8 payload_length;
    u8 unused_07;
    u16 half[3];
    u16 unused_0e;
    u32 word;
    u8 payload[9];
    u8 unused_1d[3];
};
static_assert(sizeof(WfsEvent) == 32);

struct WfsTransfer {
    u32 total;        // bytes
    u32 block_count;  // at most kWfsTransferBlocks
    u32 last_block;
    u32 current_block;
    u32 received;     // blocks
    u32 bits[4];      // which blocks are in
    P32<u8> buffer;
};
inline constexpr u32 kWfsTransferBlocks = 128;

struct WfsAidRecord {
    u8 reply_state;
    u8 type;
    u8 serial;
    u8 answered_serial;
    u16 parent_size, child_size;
    u16 bitmap;
    u16 file_count;
    u32 word0, word1;  // the file id (or command word) and the block (or second word)
    u8 command[9];
    u8 command_length;
    u16 unused_1e;
    WfsTransfer transfer;
};

struct WfsRequest {
    u8 type;  // 0 none, 2, 4, 6 or 10
    u8 command_length;
    u16 bitmap;
    u32 id;
    u32 block;
    u8 command[9];
    u8 unused_15[3];
    P32<u8> buffer;  // a read's destination, length bytes
    u32 length;
};

struct WfsServedFile {
    u32 id;
    u32 size;
    char name[24];
    P32<WfsServedFile> next;
    P32<u8> data;  // null when served through the cache
    u8 from_memory;
    u8 unused[3];
};
static_assert(sizeof(WfsServedFile) == 44);

struct WfsContext {
    u8 up;
    u8 handler;          // kWfsHandler*
    u8 request_type;     // in progress: 0 none, 2, 4, 6 or 10
    u8 request_serial;
    u16 request_pending; // the aids still to answer
    s16 own_aid;         // 0 on the parent, -1 on a child until MP starts
    u32 request_id, request_length;
    u8 serial_counter;
    u8 last_served_aid;
    u16 unused_12;
    s32 parent_payload, child_payload;
    WfsEvent event;
    WfsAidRecord aids[kWfsAids];
    WfsRequest slot;  // the request waiting to be sent
    P32<WfsServedFile> served;
    u32 choice_file;
    s32 choice_blocks[2];
    u32 events_raised;
};
static_assert(sizeof(WfsContext) <= 0x854, "the context lies in the game's 0x854-byte object");

// Up as parent (own aid 0, payload sizes = packet sizes - 14) or as child (own
// aid -1, payload sizes 0 until the parent's information arrives); down.
void wfs_layer_up(WfsContext* c, u16 parent_packet, u16 child_packet, u8 handler);
void wfs_layer_up_child(WfsContext* c, u8 handler);
void wfs_layer_down(WfsContext* c);

// The next message into buffer; its length (0 when there is no room).
u32 wfs_compose_parent(WfsContext* c, u8* buffer, u32 room);
u32 wfs_compose_child(WfsContext* c, u8* buffer, u32 room);
// A received message from an aid.
void wfs_parse_message(WfsContext* c, u16 aid, const u8* data, u32 length);
// 1 when the request (type 2, 4, 6 or 10) is placed, 0 when down or busy.
int wfs_post_request(WfsContext* c, const WfsRequest& request);
void wfs_event(WfsContext* c);
void wfs_complete(WfsContext* c, u16 aid);

// Served files: an entry to the list (its record stays the caller's); a
// block of a file by id, null when it names nothing or the block lies past
// the file (the last block may be shorter: its length in *bytes).
void wfs_serve(WfsContext* c, WfsServedFile* file);
const u8* wfs_served_block(const WfsContext* c, u32 id, u32 block, u32* bytes);
// The block an answer sends for a requested block: ids below 1000 keep it; a
// served id moves past the two blocks chosen just before, at most three times.
s32 wfs_choose_block(WfsContext* c, u32 id, s32 block);

// The roles' handlers (src/wireless/wfs_server.h): every raised event goes
// to the context's handler, and a request every aid has answered is told to
// it by type.
void wfs_handler_parent(WfsContext* c, WfsEvent& event);
void wfs_handler_child(WfsContext* c, WfsEvent& event);
void wfs_handler_completed(WfsContext* c, u8 type);

// The handlers' events as they were raised (tests and the exit report).
const WfsEvent& wfs_last_event(const WfsContext* c);

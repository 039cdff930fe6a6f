// src/wireless: the game's own wireless code compiled for this host: the
// wireless library that asks the second processor to run the radio (commands
// out as inter-processor words of tag 10, replies back to the callback of
// their API id), the session driver that takes the radio from off to a
// running parent or child and back, and the data-sharing unit on port 12.
// Calls the game's inter-processor layer (src/system), the threads and
// interrupts (hal/threads), the FIFO record area (hal/ipc), the console words
// (hal/memory) and hosting; the wireless file system through
// wireless_services.h.
//
// The wireless library: its work area, status block, command path and reply
// dispatch. Every record whose address travels in a tag-10 word lies in the
// FIFO record area of console main memory (hal/ipc/boot2_ipc.h), since a
// word's payload holds 26 bits.
#pragma once

#include <cstddef>

#include "hal/threads/os_thread.h"
#include "hosting/p32.h"
#include "hosting/types.h"

inline constexpr u32 kWmTag = 10;
inline constexpr int kWmApiCount = 37;
inline constexpr int kWmPorts = 16;

// API ids.
enum : u16 {
    kWmApiReset = 0x01,
    kWmApiEnd = 0x02,
    kWmApiEnable = 0x03,
    kWmApiDisable = 0x04,
    kWmApiPowerOn = 0x05,
    kWmApiPowerOff = 0x06,
    kWmApiSetParentParam = 0x07,
    kWmApiStartParent = 0x08,
    kWmApiStartConnect = 0x0C,
    kWmApiDisconnect = 0x0D,
    kWmApiStartMp = 0x0E,
    kWmApiSetMpData = 0x0F,
    kWmApiIndication = 0x80,
    kWmApiPortSend = 0x81,
    kWmApiPortRecv = 0x82,
};

// Result and reply error codes.
enum : u16 {
    kWmOk = 0,
    kWmFailed = 1,
    kWmOperating = 2,
    kWmIllegalState = 3,
    kWmNoArm7 = 4,
    kWmInvalidParam = 6,
    kWmNoChild = 7,
    kWmFifoError = 8,
    kWmSendRefused = 10,
};

// Status block states.
enum : u16 {
    kWmStateReady = 0,   // initialised, radio disabled
    kWmStateStop = 1,    // enabled, powered off
    kWmStateIdle = 2,    // powered
    kWmStateParent = 7,
    kWmStateChild = 8,
    kWmStateMpParent = 9,
    kWmStateMpChild = 10,
    kWmStateDcf = 11,
};

// Notification state codes carried in replies.
enum : u16 {
    kWmCodeStarted = 0,
    kWmCodeConnected = 7,
    kWmCodeDisconnected = 9,
    kWmCodeMpStarted = 10,
    kWmCodeReceived = 21,
};

// The status block, written by the second processor's side.
struct WmStatus {
    u16 state;  // +0x000
    u8 unused_002[0x0E];
    u16 mp_active;  // +0x010
    u8 unused_012[0x046 - 0x012];
    u16 mp_recv_size;  // +0x046
    u8 unused_048[0x086 - 0x048];
    u16 children;  // +0x086: connected-children bitmap
    u8 unused_088[0x0F2 - 0x088];
    u16 max_children;  // +0x0F2
    u8 unused_0f4[0x17E - 0x0F4];
    u16 mp_ready;  // +0x17E: MP-ready bitmap
    u8 unused_180[0x184 - 0x180];
    u16 aid;  // +0x184
    u8 unused_186[0x18E - 0x186];
    u16 mp_send_size;       // +0x18E
    u16 mp_peer_send_size;  // +0x190
    u8 unused_192[2352 - 0x192];
};
static_assert(sizeof(WmStatus) == 2352);
static_assert(offsetof(WmStatus, mp_active) == 0x010);
static_assert(offsetof(WmStatus, mp_recv_size) == 0x046);
static_assert(offsetof(WmStatus, children) == 0x086);
static_assert(offsetof(WmStatus, max_children) == 0x0F2);
static_assert(offsetof(WmStatus, mp_ready) == 0x17E);
static_assert(offsetof(WmStatus, aid) == 0x184);
static_assert(offsetof(WmStatus, mp_send_size) == 0x18E);
static_assert(offsetof(WmStatus, mp_peer_send_size) == 0x190);

// A reply record as the second processor hands it back: API id, error, then
// fields by API id (the structs below).
struct WmReply {
    u16 apiid;
    u16 error;
    u8 body[252];
};
static_assert(sizeof(WmReply) == 256);

struct WmStartParentReply {
    u16 apiid;
    u16 error;
    u32 unused_04;
    u16 state;   // +8
    u8 mac[6];   // +10
    u16 aid;     // +16
};
static_assert(offsetof(WmStartParentReply, mac) == 10);
static_assert(offsetof(WmStartParentReply, aid) == 16);

struct WmStartConnectReply {
    u16 apiid;
    u16 error;
    u32 unused_04;
    u16 state;  // +8
    u16 aid;    // +10
};
static_assert(offsetof(WmStartConnectReply, aid) == 10);

struct WmStartMpReply {
    u16 apiid;
    u16 error;
    u16 state;  // +4
};
static_assert(offsetof(WmStartMpReply, state) == 4);

struct WmPortSendReply {
    u16 apiid;
    u16 error;
    u8 unused_04[6];
    u16 port;  // +10
    u8 unused_0c[8];
    u32 callback;  // +20
    u32 unused_18;
    u32 word;  // +28
};
static_assert(offsetof(WmPortSendReply, port) == 10);
static_assert(offsetof(WmPortSendReply, callback) == 20);
static_assert(offsetof(WmPortSendReply, word) == 28);

struct WmPortRecord {
    u16 apiid;     // 0x82
    u16 error;
    u16 state;     // +4: 7 connected, 9 disconnected, 21 received
    u16 port;      // +6
    P32<u8> recv_buffer;  // +8
    P32<u8> data;         // +12
    u16 length;    // +16
    u16 aid;       // +18
    u8 mac[6];     // +20
    u16 sequence;  // +26
    u32 argument;  // +28: the port's callback argument, filled in by the dispatcher
};
static_assert(sizeof(WmPortRecord) == 32);
static_assert(offsetof(WmPortRecord, sequence) == 26);
static_assert(offsetof(WmPortRecord, argument) == 28);

using WmCallback = void(void* reply);
using WmPortCallback = void(WmPortRecord* record);

// The work area handed to WM_Init: 4864 bytes, 32-byte aligned.
struct WmWork {
    P32<u8> arm7_scratch;      // +0x000: work + 0x600
    P32<WmStatus> status;      // +0x004: work + 0x700
    u32 unused_008;
    P32<u8> fixed_param;       // +0x00C: work + 0x1100
    P32<WmReply> reply;        // +0x010: work + 0x1200
    Fn32<WmCallback> callbacks[kWmApiCount];  // +0x014
    Fn32<WmCallback> indication;              // +0x0A8
    Fn32<WmPortCallback> port_callbacks[kWmPorts];  // +0x0AC
    u32 port_arguments[kWmPorts];                   // +0x0EC
    u8 unused_12c[0x13C - 0x12C];
    u32 cleared_13c;  // +0x13C
    u8 unused_140[0x560 - 0x140];
    u16 dma;  // +0x560
    u8 unused_562[0x600 - 0x562];
    u8 scratch[0x100];            // +0x600
    WmStatus status_block;        // +0x700
    u8 unused_1030[0x1100 - 0x1030];
    u8 fixed[256];                // +0x1100
    WmReply reply_buffer;         // +0x1200
};
static_assert(sizeof(WmWork) == 4864);
static_assert(offsetof(WmWork, callbacks) == 0x014);
static_assert(offsetof(WmWork, indication) == 0x0A8);
static_assert(offsetof(WmWork, port_callbacks) == 0x0AC);
static_assert(offsetof(WmWork, port_arguments) == 0x0EC);
static_assert(offsetof(WmWork, cleared_13c) == 0x13C);
static_assert(offsetof(WmWork, dma) == 0x560);
static_assert(offsetof(WmWork, scratch) == 0x600);
static_assert(offsetof(WmWork, status_block) == 0x700);
static_assert(offsetof(WmWork, fixed) == 0x1100);
static_assert(offsetof(WmWork, reply_buffer) == 0x1200);

// A command record: the API id, then the call's arguments.
struct WmCommand {
    u32 apiid;
    u32 arguments[63];
};
static_assert(sizeof(WmCommand) == 256);
inline constexpr int kWmCommandBuffers = 10;

// The queue of free command buffers (a message queue of their addresses).
struct WmCommandQueue {
    P32<u32> slots;  // kWmCommandBuffers words
    s32 capacity;
    s32 first;
    s32 used;
    OsThreadQueue waiting;
    u16 unused;
};
static_assert(sizeof(WmCommandQueue) == 20);

// The library's own words.
struct WmLibraryData {
    P32<WmWork> work;  // null while uninitialised
    u32 initialised;
    u32 queue_slots[kWmCommandBuffers];
    WmCommandQueue queue;
    // Where the connection and loss notices are built for the port layers,
    // directly behind the queue it follows.
    WmPortRecord port_notice;
    // The wireless state word the system layer's status display shows.
    u32 state_word;
};
WmLibraryData& wm_library_data();
// The work area the library was given (null before WM_Init), and its status
// block (null with it).
WmWork* wm_work();
WmStatus* wm_status();

// The parent parameters the library reads (the rest of the 64 bytes is the
// game's own).
struct WmParentParam {
    P32<u8> user_data;   // +0x00
    u16 user_length;     // +0x04
    u8 unused_06[4];
    u16 stamp;           // +0x0A: a counter, new at every refresh
    u8 unused_0c[2];
    u16 max_children;    // +0x0E
    u8 unused_10[2];
    u16 sizes_given;     // +0x12: the header sizes count toward the send sizes
    u16 no_key_sharing;  // +0x14
    u8 unused_16[0x30 - 0x16];
    u16 max_entry;       // +0x30
    u16 parent_send;     // +0x32
    u16 child_send;      // +0x34
    u8 unused_36[64 - 0x36];
};
static_assert(sizeof(WmParentParam) == 64);
static_assert(offsetof(WmParentParam, stamp) == 0x0A);
static_assert(offsetof(WmParentParam, max_children) == 0x0E);
static_assert(offsetof(WmParentParam, sizes_given) == 0x12);
static_assert(offsetof(WmParentParam, no_key_sharing) == 0x14);
static_assert(offsetof(WmParentParam, parent_send) == 0x32);

// ---- Set-up and channel ----

// 0 ready; 3 already initialised; 6 a null or misaligned work area or a DMA
// channel above 3; 4 when the second processor has not claimed tag 10.
u16 WM_Init(void* work, u16 dma);
// 8 when the send was refused, else 2.
u16 WM_SendCommand(u16 apiid, u16 count, ...);
// 3 when not initialised or when the state is none of the n given, else 0.
u16 wm_check_state(int n, ...);
// The reply dispatcher, registered for tag 10.
void wm_reply_callback(u32 tag, u32 data, bool error);

// ---- API calls (each answers 2 when sent) ----
u16 func_02062380(WmCallback* callback);  // enable
u16 func_02062338(WmCallback* callback);  // disable
u16 func_020622f0(WmCallback* callback);  // power on
u16 func_020622a8(WmCallback* callback);  // power off
u16 func_02062200(WmCallback* callback);  // reset
u16 func_020620b0(WmCallback* callback, WmParentParam* param);  // set parent parameters
u16 func_02061fdc(WmCallback* callback);  // start parent
u16 func_02061e38(WmCallback* callback, const void* target, const u8* ssid);  // start connect
u16 func_02061d30(WmCallback* callback, u16 aid);  // disconnect
u16 func_020625fc(WmCallback* callback, void* recv, u16 recv_size, void* send, u16 send_size, const u32 timing[6]);
u16 func_02062428(WmCallback* callback, const void* data, u16 length, u16 destination, u16 port, u16 priority,
                  u32 argument);
// The short form of set mp data (callback argument 0).
u16 wm_set_mp_data(WmCallback* callback, const void* data, u16 length, u16 destination, u16 port, u16 priority);

// ---- Queries ----
// States 7 and 8; 0 while MP runs or in other states.
u16 wm_mp_send_size();
u16 wm_mp_recv_size();
u16 wm_read_status(WmStatus* out);
u16 wm_set_ind_callback(WmCallback* callback);
u16 wm_set_port_callback(u16 port, WmPortCallback* callback, void* argument);

// The console's shared-block words the library uses.
inline constexpr u32 kWmReplyPendingHalfword = 0x027FFF96;  // bit 0: a reply is being handed over
inline constexpr u32 kBootTypeHalfword = 0x027FFC40;        // 2: started by another console over the air
inline constexpr u32 kBootParentInfo = 0x027FFC44;          // the parent's 60-byte description

// Tests only: the library as before its first WM_Init.
void wm_library_reset_for_tests();

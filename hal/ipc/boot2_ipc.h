// hal/ipc: the inter-processor FIFO and the modelled second processor, with
// its touch-controller driver and the backup-state query over channel 8. Calls
// the register layer (qvo/io), the game's inter-processor and touch code
// (src/system), the boot pieces' services (hal/boot/boot_services.h), the host
// arena and console words (hal/memory), hosting and host/settings.
//
// The inter-processor FIFO and the modelled second processor. The game talks to
// the console's second processor through a synchronisation register and a pair
// of 16-word FIFOs; the host models those registers (io_read and io_write hand
// them here, qvo/io/ipc_port.h) and puts a "host ARM7" on the far side that answers
// words by tag, hands touch and wireless words to their host drivers and returns
// what it does not model with the no-handler flag, which the game survives.
#pragma once

#include "hosting/init/init_services.h"
#include "hosting/types.h"
#include "qvo/io/ipc_port.h"

// One FIFO word: tag in bits 0-4, the no-handler flag in bit 5, 26 data bits.
using PxiWord = u32;
inline constexpr u32 kPxiTagMask = 0x1F;
inline constexpr u32 kPxiNoHandler = 0x20;
inline constexpr unsigned kPxiDataShift = 6;
inline constexpr u32 kPxiDataMask = 0x3FFFFFF;
inline constexpr u32 pxi_word_tag(PxiWord word) { return word & kPxiTagMask; }
inline constexpr u32 pxi_word_data(PxiWord word) { return word >> kPxiDataShift; }
inline constexpr PxiWord pxi_word(u32 tag, u32 data, bool no_handler) {
    return (data << kPxiDataShift) | (no_handler ? kPxiNoHandler : 0) | (tag & kPxiTagMask);
}

// The registers and the shared words of the two sides' claimed tags.
inline constexpr u32 kRegIpcSync = 0x04000180;
inline constexpr u32 kRegIpcFifoCnt = 0x04000184;
inline constexpr u32 kRegIpcFifoSend = 0x04000188;
inline constexpr u32 kRegIpcFifoRecv = 0x04100000;
inline constexpr u32 kArm9ClaimedTags = 0x027FFF88;
inline constexpr u32 kArm7ClaimedTags = 0x027FFF8C;

// IPCFIFOCNT bits.
inline constexpr u32 kFifoSendEmpty = 0x0001;
inline constexpr u32 kFifoSendFull = 0x0002;
inline constexpr u32 kFifoSendIrq = 0x0004;
inline constexpr u32 kFifoSendClear = 0x0008;
inline constexpr u32 kFifoRecvEmpty = 0x0100;
inline constexpr u32 kFifoRecvFull = 0x0200;
inline constexpr u32 kFifoRecvIrq = 0x0400;
inline constexpr u32 kFifoError = 0x4000;
inline constexpr u32 kFifoEnable = 0x8000;

inline constexpr unsigned kIpcQueueWords = 16;

// What sits on the far side of the FIFOs.
struct ProcessorModel {
    const char* name;
    void (*power_on)();
    void (*on_word)(PxiWord word);  // every word the ARM9 sends, at once
    void (*started)();              // may be null
};

// ipc_model_attach (accepted when the model has a power-on and a word
// function) and kHostArm7 are declared with the static initialisers that
// attach the host's model (hosting/init/init_services.h).
// The ARM7 puts a word into the ARM9's receive FIFO.
void arm7_push(PxiWord word);
// The game's FIFO interrupt handler, called when a word is due to it.
void ipc_set_delivery(void (*callback)());
// "[ipc:<label>] ..." with the counters.
void ipc_census(const char* label);
// "[ipc] <message>" when VORNAX_IPC_LOG is on.
void ipc_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool ipc_log_enabled();

struct IpcCounters {
    u64 sends, receives, pushes, deliveries, nak_pushes, errors;
    u64 sync_steps, sync_reads;
    bool sync_done;
};
IpcCounters ipc_counters();

// The host ARM7.
void arm7_power_on();
void arm7_on_word(PxiWord word);
// Run from the online play code: the wireless start, the wireless firmware's
// turn and the touch controller's turn; true when a word was posted.
bool arm7_turn();
void arm7_census_at_exit();
// The census at the game's pre-main, and the push test of VORNAX_IPC_SELFTEST.
void ipc_selftest();
// Refusals the ARM7 counted (words it could not place, words the ARM9 refused).
u64 arm7_refusals();


// Records whose console addresses travel in FIFO words must fit the 26 data
// bits: they live in this area at the top of main memory, each in the part the
// owner table gives it. The host ARM7's power-on checks the table and stops
// with a "FATAL:" line when two parts overlap or one runs past the area.
inline constexpr u32 kIpcRecordPage = 0x023FC000;
inline constexpr u32 kIpcRecordPageBytes = 0x4000;
enum class IpcRecord {
    Channel8Buffer,
    // The game's wireless library and session driver (src/wireless).
    WirelessWork,
    WirelessParentParam,
    WirelessScratch,
    WirelessConnectTarget,
    WirelessMpUnit,
    WirelessReceive,
    WirelessMpSend,
    WirelessMpReceive,
    WirelessCommands,
    // The wireless firmware replacement's staged records and its wide
    // receive buffer (hal/online).
    WirelessReplyStaging,
    WirelessPortStaging,
    WirelessWideReceive,
    Count
};
struct IpcRecordOwner {
    IpcRecord record;
    const char* name;
    u32 offset;
    u32 bytes;
};
// The owner table, one row per record in IpcRecord order.
const IpcRecordOwner* ipc_record_owners(int* count);
// True when every part lies in the page and no two overlap; otherwise one
// "[ipc] FIFO record page: ..." line per fault.
bool ipc_record_table_check(const IpcRecordOwner* owners, int count);
// The record's address in the page; stops with a "FATAL:" line when main
// memory does not hold its part.
void* ipc_record_place(IpcRecord record);

// After a savestate restore: the register block's backing store is set from
// the restored registers and FIFOs, as after every change.
void ipc_after_restore();
// Tests only: forget the model's state (as before power-on), attach `model`
// (none for null) and power on again.
void ipc_reset_for_tests(const ProcessorModel* model);
// Tests only: the host ARM7's counters as at process start.
void arm7_reset_for_tests();

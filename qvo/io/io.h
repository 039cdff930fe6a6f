// qvo/io: the console model's register layer: the fixed address ranges and their
// reservation, the I/O registers and their hooks, the maths units and the
// hardware image that savestates carry. Calls the platform layer, hosting,
// host/settings and the 3D engine's intake (render/gx), the block the geometry
// registers stand for; the second processor's ports and register audits through
// ipc_port.h and register_audit.h.
//
// The console's fixed address ranges and its I/O register layer.
#pragma once

#include <cstddef>
#include <string>

#include "hosting/init/init_services.h"
#include "hosting/io_ranges.h"
#include "hosting/types.h"

// The fixed-range table (IoRange, kIoRanges) is in hosting/io_ranges.h.

// What holds part of a range that could not be reserved: one stretch of the
// address space as the region query reported it.
struct IoHolderRecord {
    u32 range_base;
    u32 allocation_base;
    u32 region_base;
    u32 region_size;
    u32 state;       // MemState of platform/fixed_memory.h
    u32 type;        // MemKind of platform/fixed_memory.h
    u32 protection;  // bit 0 read, bit 1 write, bit 2 execute
};

// A piece of main memory obtained when the whole range could not be.
struct IoMemoryPiece {
    u32 start;
    u32 size;
};

// Process-start reservation (run before main, unless VORNAX_IO_LATE is set).
void io_tls_attach();
// Reserves every row not yet held; caller 1 is the process start, 2 is io_init.
void io_reserve_fixed_ranges(int caller);

// Brings the I/O layer up from main: true when every required range is held.
bool io_init();
// True once io_init has found the register block.
bool io_is_ready();
// The state of the reservation, for the start-up line and report.
unsigned io_attempt_count();
unsigned io_lost_mask();
int io_ready_stage();
// The diagnostic report (empty when nothing is lost) and the text for the
// start-up error file and box (empty when no required range is lost).
std::string io_failure_report();
std::string io_failure_user_text();
// Names what holds a region (module or mapped file, else the kind of memory);
// writes into the buffer and returns it.
const char* io_region_holder_name(const IoHolderRecord& record, char* buffer, std::size_t size);

// The host address of a row when it is held, else null.
void* io_range_held(int row);
// Bytes of main memory held (4 MiB when whole) and whether it came in pieces.
u32 io_main_memory_bytes();
bool io_main_memory_in_pieces();
// The main-memory pieces and the holder records of the latest lost reservation.
int io_main_memory_piece_count();
IoMemoryPiece io_main_memory_piece(int index);
int io_holder_count();
IoHolderRecord io_holder(int index);

// Register reads and writes of the emulated hardware (size 1, 2, 4 or 8; of a
// write's 64-bit value the low `size` bytes are meant).
u64 io_read(u32 address, unsigned size);
void io_write(u32 address, u64 value, unsigned size);

// A hook row: handlers for reads and writes of [begin, end). A read handler
// returns true when it produced the value. Either may be null.
using IoReadHandler = bool (*)(u32 address, unsigned size, u64* value);
using IoWriteHandler = void (*)(u32 address, u64 value, unsigned size);
struct IoHook {
    u32 begin;
    u32 end;  // exclusive
    IoReadHandler read;
    IoWriteHandler write;
};
bool io_hook_register(u32 begin, u32 end, IoReadHandler read, IoWriteHandler write);
// The first row with begin <= address < end, or null.
const IoHook* io_hook_find(u32 address);

// Brings the layer up when it is not ready, then recomputes GXSTAT (called by
// the 3D engine).
void io_gxstat_sync();

// io_span_is_backed, whether a span lies in held memory, is declared with the
// cartridge's constructor walk that calls it (hosting/init/init_services.h).

// Runs of the square-root unit so far.
u32 io_sqrt_run_count();

// The hardware snapshot image: palette, video memory and OAM in that order, with
// no header. The size is 0 when any of the three is not held.
inline constexpr std::size_t kIoHwImageBytes = 0x800 + 0x900000 + 0x800;
std::size_t io_hw_image_size();
void io_hw_image_save(void* buffer);
// Copies the image back and empties the 3D engine's texture cache, so textures
// are decoded again from the restored memory.
void io_hw_image_restore(const void* buffer);
// The write-tracked ranges: 0 palette, 1 video memory, 2 OAM. Gives base and
// size and returns 1 when that range is held; 0 otherwise.
int io_watched_region(int index, void** base, std::size_t* size);

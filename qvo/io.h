// The console's fixed address ranges and its I/O register layer.
#pragma once

#include <string>

#include "hosting/types.h"

// Brings the I/O layer up from main: true when every required range is held.
bool io_init();
// The state of the reservation, for the start-up line and report.
unsigned io_attempt_count();
unsigned io_lost_mask();
int io_ready_stage();
// The diagnostic report (empty when nothing is lost) and the text for the
// start-up error file and box (empty when no required range is lost).
std::string io_failure_report();
std::string io_failure_user_text();

// Register reads and writes of the emulated hardware (size 1, 2, 4 or 8; of a
// write's 64-bit value the low `size` bytes are meant).
u64 io_read(u32 address, unsigned size);
void io_write(u32 address, u64 value, unsigned size);

// A hook row: handlers for reads and writes of [begin, end). A read handler
// returns true when it produced the value. Either may be null.
using IoReadHandler = bool (*)(u32 address, unsigned size, u64* value);
using IoWriteHandler = void (*)(u32 address, u64 value, unsigned size);
bool io_hook_register(u32 begin, u32 end, IoReadHandler read, IoWriteHandler write);

// Brings the layer up when it is not ready, then recomputes GXSTAT (called by
// the 3D engine).
void io_gxstat_sync();

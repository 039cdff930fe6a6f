// The 2D register audit of the diagnostics, as the register layer, the copy
// routines and the engine-B scan-out report to it. Each entry returns at once
// while VORNAX_PPU_AUDIT is unset or empty.
#pragma once

#include "hosting/entries/entries_services.h"
#include "hosting/types.h"

// ppu_audit_enabled and ppu_audit_copy_half are declared with the C entries that
// call them (hosting/entries/entries_services.h).

// A word block copy (Memory::CopyWords), before it copies.
void ppu_audit_copy_words(const void* source, const void* destination, u32 bytes);
// An I/O proxy access (the low 32 bits of the value); io_read reports the value
// it read, io_write the value before it writes it.
void ppu_audit_io_hit(u32 address, u32 value, unsigned width, bool write);
// One sample of both engines, named by the caller's seam (the first name kept).
void ppu_audit_sample(const char* seam);
// Writes the report file; registered with atexit by the first sample.
void ppu_audit_report();
// The report's path: the switch's value, or null while the audit is off.
const char* ppu_audit_path();

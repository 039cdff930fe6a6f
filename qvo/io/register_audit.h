// The register audit of the diagnostics, as the register layer and the copy
// routines report to it.
#pragma once

#include "hosting/types.h"

// True when VORNAX_PPU_AUDIT is set non-empty (read once).
bool ppu_audit_enabled();
// One register access (direction 0 read, 1 write), shown while the audit is on.
void ppu_audit_record(u32 address, u64 value, unsigned size, int direction);
// A 2D-register copy made by Memory::CopyWords; returns the audit row, or -1.
int ppu_audit_note(u32 destination, u32 value, u32 length);

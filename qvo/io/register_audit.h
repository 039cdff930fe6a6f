// The register audit of the diagnostics, as the register layer and the copy
// routines report to it.
#pragma once

#include "hosting/entries/entries_services.h"
#include "hosting/types.h"

// ppu_audit_enabled and ppu_audit_note are declared with the C entries that
// call them (hosting/entries/entries_services.h).
// One register access (direction 0 read, 1 write), shown while the audit is on.
void ppu_audit_record(u32 address, u64 value, unsigned size, int direction);

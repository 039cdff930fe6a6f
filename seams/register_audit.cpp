// Stand-in until the register audit is built: the audit is off.

#include "qvo/io/register_audit.h"
#include "seams/weak.h"

WEAK bool ppu_audit_enabled() { return false; }
WEAK void ppu_audit_record(u32, u64, unsigned, int) {}
WEAK int ppu_audit_note(u32, u32, u32) { return -1; }

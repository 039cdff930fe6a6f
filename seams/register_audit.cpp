// Stand-in until the register audit is built: the audit is off.
#include "qvo/io/register_audit.h"

__attribute__((weak)) bool ppu_audit_enabled() { return false; }
__attribute__((weak)) void ppu_audit_record(u32, u64, unsigned, int) {}
__attribute__((weak)) int ppu_audit_note(u32, u32, u32) { return -1; }

// Stand-in until the fixed console ranges and registers are built: nothing is
// reserved and registers read as zero.
#include "qvo/io.h"

__attribute__((weak)) bool io_init() { return true; }
__attribute__((weak)) unsigned io_attempt_count() { return 0; }
__attribute__((weak)) unsigned io_lost_mask() { return 0; }
__attribute__((weak)) int io_ready_stage() { return 0; }
__attribute__((weak)) std::string io_failure_report() { return {}; }
__attribute__((weak)) std::string io_failure_user_text() { return {}; }
__attribute__((weak)) u64 io_read(u32, unsigned) { return 0; }
__attribute__((weak)) void io_write(u32, u64, unsigned) {}
__attribute__((weak)) bool io_hook_register(u32, u32, IoReadHandler, IoWriteHandler) { return false; }
__attribute__((weak)) void io_gxstat_sync() {}

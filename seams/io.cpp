// Stand-in until the fixed console ranges are built: nothing is reserved.
#include "qvo/io.h"

__attribute__((weak)) bool io_init() { return true; }
__attribute__((weak)) unsigned io_attempt_count() { return 0; }
__attribute__((weak)) unsigned io_lost_mask() { return 0; }
__attribute__((weak)) int io_ready_stage() { return 0; }
__attribute__((weak)) std::string io_failure_report() { return {}; }
__attribute__((weak)) std::string io_failure_user_text() { return {}; }

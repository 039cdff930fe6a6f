#include "hal/ipc/system_request.h"

#include "hal/ipc/backup_state.h"
#include "hal/threads/boot2_thread.h"
#include "src/system/pxi.h"

u32 OS_SystemRequest14() {
    u32 reply = 0;
    const u32 error = pxi_ch8_command14(&pxi_store_result, &reply);
    if (error != 0) return error;
    if (SpinWaitFlag()) return reply;
    // The reply word is this call's local: a late answer must not reach it.
    PxiCh8State& state = pxi_ch8_state();
    const u32 saved = irq_flag_disable();
    state.completion = nullptr;
    state.result = nullptr;
    state.request_lock = 0;
    irq_flag_restore(saved);
    return 0;
}

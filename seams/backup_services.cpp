// Stand-ins until the console threads, the game's mode byte and its save block
// exist: one host thread with no console threads, and adventure mode.

#include "platform/fatal.h"
#include "qvo/backup/backup_services.h"

namespace {
u32 g_irq_flag = 0;
}  // namespace

__attribute__((weak)) u32 irq_flag_disable() {
    u32 previous = g_irq_flag;
    g_irq_flag = 0x80;
    return previous;
}

__attribute__((weak)) u32 irq_flag_restore(u32 value) {
    u32 previous = g_irq_flag;
    g_irq_flag = value & 0x80;
    return previous;
}

// With no other console thread nothing could ever wake a sleeper.
__attribute__((weak)) void OS_SleepThread(OsThreadQueue* queue) {
    fatal("console threads are not running: a sleep on queue %p would never end", static_cast<void*>(queue));
}

__attribute__((weak)) void OS_WakeupThread(OsThreadQueue* queue) {
    if (queue) *queue = 0;
}

__attribute__((weak)) void OS_WakeupThreadDirect(OsThreadRecord*) {}
__attribute__((weak)) int func_02057f54() { return 0; }

// A thread manager with no threads.
__attribute__((weak)) OSThreadInfo& data_020a6134() {
    alignas(4) static u8 manager[0x54];
    return *reinterpret_cast<OSThreadInfo*>(manager);
}

__attribute__((weak)) u8 GetGameMode() { return 0; }

__attribute__((weak)) u32* data_0209caa0() {
    static u32 block[0x32C / 4];
    return block;
}

// Where the system layer's game words live. They belong to the game's static
// image; until the image is generated each is a host static of the same size
// (below 4 GiB in the non-PIE program), and each accessor is the one place that
// says where its word is.
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/os_thread.h"
#include "hal/threads/timer0.h"

namespace {

OSThreadInfo g_thread_manager;                 // data_020a6134
P32<P32<OsThreadRecord>> g_current_thread_word;
Fn32<OsSwitchCallback> g_switch_callback_word;
u8 g_frame_wait_flag;                          // data_0209d4f0
OsThreadQueue g_vblank_queue;                  // data_0209d4fc
OsThreadQueue g_sleep_queue;                   // data_0209d500
u32 g_frame_divider;
Fn32<IrqHandler> g_irq_table[kIrqTableEntries];
IrqCallbackRow g_callback_band[kIrqCallbackRows];  // data_020a60c4: DMA 0-3, then timers 0-3
const u16 g_row_bits[kIrqCallbackRows] = {8, 9, 10, 11, 3, 4, 5, 6};
u32 g_irq_check_word;
Timer0Record g_timer0_record;

}  // namespace

OSThreadInfo& data_020a6134() { return g_thread_manager; }
P32<P32<OsThreadRecord>>& os_current_thread_word() { return g_current_thread_word; }
Fn32<OsSwitchCallback>& os_switch_callback_word() { return g_switch_callback_word; }
u8& data_0209d4f0() { return g_frame_wait_flag; }
OsThreadQueue& data_0209d4fc() { return g_vblank_queue; }
OsThreadQueue& data_0209d500() { return g_sleep_queue; }
u32& game_frame_divider() { return g_frame_divider; }
Fn32<IrqHandler>* irq_table() { return g_irq_table; }
IrqCallbackRow* data_020a60c4() { return g_callback_band; }
IrqCallbackRow* data_020a60f4() { return g_callback_band + 4; }
const u16* irq_row_bits() { return g_row_bits; }
u32& irq_check_word() { return g_irq_check_word; }
Timer0Record& timer0_record() { return g_timer0_record; }

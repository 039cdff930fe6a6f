// Where the system layer's game words live: in a band of the console memory
// image (hosting/image_band.h), so that savestates carry them and their
// addresses are the same in every process. They belong to the game's static
// image; until the image is generated with them they keep this band, and each
// accessor is the one place that says where its word is.
#include <cstring>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "hal/threads/os_thread.h"
#include "hal/threads/timer0.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"

namespace {

struct SystemWords {
    OSThreadInfo thread_manager;                     // data_020a6134
    P32<P32<OsThreadRecord>> current_thread_word;
    Fn32<OsSwitchCallback> switch_callback_word;
    OsThreadQueue vblank_queue;                      // data_0209d4fc
    OsThreadQueue sleep_queue;                       // data_0209d500
    u8 frame_wait_flag;                              // data_0209d4f0
    u32 frame_divider;
    Fn32<IrqHandler> irq_table[kIrqTableEntries];
    IrqCallbackRow callback_band[kIrqCallbackRows];  // data_020a60c4: DMA 0-3, then timers 0-3
    u32 irq_check_word;
    Timer0Record timer0_record;
};

const u16 g_row_bits[kIrqCallbackRows] = {8, 9, 10, 11, 3, 4, 5, 6};

}  // namespace

VX_IMAGE_BAND_OBJECT(SystemWords, vornax_band_system_words, 512);

namespace {
SystemWords& w = vornax_band_system_words;
}  // namespace

OSThreadInfo& data_020a6134() { return w.thread_manager; }
const void* thread_manager_symbol_home(const char* name) {
    OSThreadInfo& manager = data_020a6134();
    if (std::strcmp(name, "data_020a6134") == 0) return &manager;
    if (std::strcmp(name, "data_020a613c") == 0) return &manager.current;
    if (std::strcmp(name, "data_020a6148") == 0) return &manager.table;
    return nullptr;
}
P32<P32<OsThreadRecord>>& os_current_thread_word() { return w.current_thread_word; }
Fn32<OsSwitchCallback>& os_switch_callback_word() { return w.switch_callback_word; }
u8& data_0209d4f0() { return w.frame_wait_flag; }
OsThreadQueue& data_0209d4fc() { return w.vblank_queue; }
OsThreadQueue& data_0209d500() { return w.sleep_queue; }
u32& game_frame_divider() { return w.frame_divider; }
Fn32<IrqHandler>* irq_table() { return w.irq_table; }
IrqCallbackRow* data_020a60c4() { return w.callback_band; }
IrqCallbackRow* data_020a60f4() { return w.callback_band + 4; }
const u16* irq_row_bits() { return g_row_bits; }
u32& irq_check_word() { return w.irq_check_word; }
Timer0Record& timer0_record() { return w.timer0_record; }

#include "hal/online/download_play_step.h"

#include "hal/memory/memory_helper_services.h"

void download_play_frame_step() {
    if (!download_play_bringup_done()) return;
    void* record = game_wireless_record();
    const u32 previous = func_0201a9ec(record);
    wide_frame_input();
    game_wireless_ready_word() = wireless_ready_byte();
    Tick::Stamp(wireless_record_start_tick());
    func_0201a96c(record, previous);
}

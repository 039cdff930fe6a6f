#include "hal/online/download_play_step.h"

#include "hal/boot/boot_services.h"
#include "hal/memory/memory_helper_services.h"

void download_play_frame_step() {
    if (!download_play_bringup_done()) {
        // The records' bring-up was refused (the build carries no tables to
        // check them by): the game still takes its keys and its stylus from
        // the frame input, and a seated session still exchanges its rounds
        // there. Without it a session would boot two worlds that each play
        // alone while both believe they are linked.
        wide_frame_input();
        return;
    }
    void* record = game_wireless_record();
    const u32 previous = func_0201a9ec(record);
    wide_frame_input();
    game_wireless_ready_word() = wireless_ready_byte();
    Tick::Stamp(wireless_record_start_tick());
    func_0201a96c(record, previous);
}
